#include "network/transport/FragmentState.h"

#include "tests/network/QtPrinters.h"

#include "tests/network/DebugCapture.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

QByteArray be32(uint32_t value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(value >> shift));
    return bytes;
}

// A borrowed view of bytes as a fragment packet.
struct Fragment
{
    explicit Fragment(const QByteArray &bytes) : data(bytes)
    {
        packet.setType(ePacketFragment);
        packet.setData(reinterpret_cast<unsigned char *>(data.data()), uint32_t(data.size()),
                       false);
    }
    QByteArray data;
    Packet packet;
};

} // namespace

TEST(FragmentStateTest, ReassemblesWhenTheAnnouncedTotalArrived)
{
    FragmentState state;
    Packet out;
    const QByteArray parts[] = {be32(10) + "\x12\x34"
                                           "ab",
                                "cdef", "gh"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(state.complete());
        EXPECT_FALSE(state.assemble(out));
        EXPECT_TRUE(state.addFragment(Fragment(parts[i]).packet));
    }
    ASSERT_TRUE(state.complete());
    ASSERT_TRUE(state.assemble(out));
    EXPECT_EQ(out.type(), ePacketApplication);
    EXPECT_EQ(out.flags() & Packet::eOwnsBuffer, Packet::eOwnsBuffer);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out.data()), int(out.size())),
              QByteArray("\x12\x34"
                         "abcdefgh"));
    EXPECT_FALSE(state.assembling());
    EXPECT_EQ(state.total(), 0u);
    EXPECT_EQ(state.received(), 0u);
}

TEST(FragmentStateTest, RefusesWhatWouldOverrunOrOverAllocate)
{
    const struct
    {
        const char *name;
        QByteArray first;
        bool accepted;
        const char *debug;
    } cases[] = {
        {"largest total", be32(FragmentState::MAX_TOTAL) + "x", true, nullptr},
        {"total above 1 MiB", be32(FragmentState::MAX_TOTAL + 1) + "x", false,
         "refusing fragmented message of 1048577 bytes"},
        {"huge total", be32(0xffffffffu), false, "refusing fragmented message"},
        {"no room for the total", QByteArray("\0\0\0", 3), false, "cannot start a message"},
        {"first fragment beyond its total", be32(2) + "abc", false, "overruns message of 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DebugCapture capture;
        FragmentState state;
        EXPECT_EQ(state.addFragment(Fragment(c.first).packet), c.accepted);
        EXPECT_EQ(state.assembling(), c.accepted);
        if (c.debug) {
            ASSERT_EQ(DebugCapture::messages().size(), 1);
            EXPECT_TRUE(DebugCapture::messages().first().contains(c.debug))
                << DebugCapture::messages().first().toStdString();
        }
    }
}

TEST(FragmentStateTest, LaterFragmentBeyondTheTotalDiscardsTheMessage)
{
    DebugCapture capture;
    FragmentState state;
    ASSERT_TRUE(state.addFragment(Fragment(be32(5) + "abc").packet));
    EXPECT_FALSE(state.addFragment(Fragment("def").packet));
    EXPECT_FALSE(state.assembling());
    // The next fragment starts a new message.
    ASSERT_TRUE(state.addFragment(Fragment(be32(2) + "xy").packet));
    Packet out;
    ASSERT_TRUE(state.assemble(out));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out.data()), int(out.size())), "xy");
}

TEST(FragmentStateTest, ResetDiscardsAPartialMessage)
{
    FragmentState state;
    ASSERT_TRUE(state.addFragment(Fragment(be32(6) + "abc").packet));
    state.reset();
    EXPECT_FALSE(state.assembling());
    ASSERT_TRUE(state.addFragment(Fragment(be32(3) + "def").packet));
    EXPECT_TRUE(state.complete());
}
