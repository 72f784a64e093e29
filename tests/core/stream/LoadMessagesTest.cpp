/*
 * Checks where a written line goes: to standard error when nothing is open, and otherwise into the
 * open LoadMessages objects, where a holding one also keeps it from being printed. The objects
 * nest by scope, and lines written by another thread are collected too.
 */
#include "core/stream/LoadMessages.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(LoadMessagesTest, OpenMessagesKeepTheLinesAndOnlyHoldingOnesKeepThemOffStandardError)
{
    testing::internal::CaptureStderr();
    LoadMessages::write(QStringLiteral("before any"));
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "before any\n");

    LoadMessages outer;
    testing::internal::CaptureStderr();
    // Spaces at both ends are trimmed before the line is kept or printed.
    LoadMessages::write(QStringLiteral("  passed on  "));
    {
        LoadMessages inner(LoadMessages::Hold);
        LoadMessages::write(QStringLiteral("held"));
        // An empty message adds no line to either object.
        LoadMessages::write(QString());
        EXPECT_EQ(inner.lines(), QStringList{QStringLiteral("held")});
    }
    LoadMessages::write(QStringLiteral("passed on again"));
    printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "passed on\npassed on again\n");
    EXPECT_EQ(outer.lines(), (QStringList{QStringLiteral("passed on"), QStringLiteral("held"),
                                          QStringLiteral("passed on again")}));
    EXPECT_EQ(outer.text(), QStringLiteral("passed on held passed on again"));
}

// Loads hand work to other threads: their lines count as well.
TEST(LoadMessagesTest, LinesOfOtherThreadsArriveToo)
{
    LoadMessages messages(LoadMessages::Hold);
    std::unique_ptr<QThread> thread(
        QThread::create([] { LoadMessages::write(QStringLiteral("from a worker")); }));
    thread->start();
    // Waiting first ensures that the worker has written before lines() is read.
    ASSERT_TRUE(thread->wait(10000));
    EXPECT_EQ(messages.lines(), QStringList{QStringLiteral("from a worker")});
}

} // namespace
