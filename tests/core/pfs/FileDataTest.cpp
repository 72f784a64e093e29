/*
 * Checks how a named file is loaded into memory: from disk first, then from the Qt resource of the
 * same name, and otherwise null with a message. The buffer comes back with a NUL after its
 * contents, and each test hands it to freeFileData().
 */
#include "core/pfs/FileData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

TEST(FileDataTest, LooseFileComesBackNulTerminated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shader.glsl");
    // The length is given because of the embedded NUL: 14 characters, the NUL and "tail" make 19
    // bytes.
    writeFile(path, QByteArray("void main() {}\0tail", 19));
    char *data = loadFileData(path.toStdString());
    ASSERT_NE(data, nullptr);
    // The twentieth byte compared is the terminator added by the loader.
    EXPECT_EQ(std::memcmp(data, "void main() {}\0tail\0", 20), 0);
    freeFileData(data);
}

TEST(FileDataTest, FallsBackToTheResourceOfTheSameName)
{
    char *data = loadFileData("resource_only.txt");
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, "built-in text");
    freeFileData(data);
}

TEST(FileDataTest, LooseFileTakesPrecedenceOverTheResource)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The name is relative, so the current directory decides whether a loose file is found.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    writeFile("resource_only.txt", "from disk");
    char *data = loadFileData("resource_only.txt");
    // Restored before the assertions, since a failing ASSERT leaves the test at once.
    QDir::setCurrent(previous);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, "from disk");
    freeFileData(data);
}

TEST(FileDataTest, MissingEverywhereIsNullWithAMessage)
{
    testing::internal::CaptureStderr();
    char *data = loadFileData("no_such_file.glsl");
    // The message names the resource path because that is the last place tried.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not open file ':/no_such_file.glsl' for reading.\n");
    EXPECT_EQ(data, nullptr);
}

} // namespace
