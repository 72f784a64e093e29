/*
 * Puts one table of archive names through two layers. The first test asks SafeFileName::resolve
 * for each path directly; the second packs the names into a real archive and unpacks it with the
 * extract-all command. It then compares the files on disk, the refusals on the error stream and
 * the result code with the table. A row added to the table therefore reaches both tests, and a
 * safe one also changes the file count at the end.
 */
#include "core/pfs/SafeFileName.h"
#include "programs/tarvane-assets/AssetTool.h"
#include "tools/assetkit/PfsWriter.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Names an archive may carry, hostile ones among them; nullptr where the name is refused,
// else where it lands below the folder.
const struct
{
    const char *name;
    const char *landsAt;
} NAMES[] = {
    {"plain.txt", "plain.txt"},
    {"sub/dir/deep.txt", "sub/dir/deep.txt"},
    {"win\\style\\part.txt", "win/style/part.txt"},
    {"./here//twice.txt", "here/twice.txt"},
    {"..dots..txt", "..dots..txt"},
    {"console.txt", "console.txt"},
    {"../up.txt", nullptr},
    {"sub/../../up2.txt", nullptr},
    {"..\\up3.txt", nullptr},
    {"/absolute.txt", nullptr},
    {"\\\\server\\share.txt", nullptr},
    {"C:drive.txt", nullptr},
    {"d:\\drive2.txt", nullptr},
    {"CON", nullptr},
    {"nul.txt", nullptr},
    {"sub/Com1.bmp", nullptr},
    {"LPT9", nullptr},
    {"tab\there.txt", nullptr},
    {"..", nullptr},
    {"", nullptr},
};

TEST(SafeFileNameTest, RefusesNamesThatLeaveTheFolderOrNameDevices)
{
    for (const auto &n : NAMES) {
        QString why;
        const QString path = SafeFileName::resolve("/base", QString::fromUtf8(n.name), &why);
        // Path and reason exclude each other: a safe name leaves the reason empty, and a refused
        // one gives an empty path with a reason.
        if (n.landsAt) {
            EXPECT_EQ(path, QString("/base/") + n.landsAt) << n.name;
            EXPECT_TRUE(why.isEmpty()) << n.name << ": " << why.toStdString();
        } else {
            EXPECT_TRUE(path.isEmpty()) << n.name << " -> " << path.toStdString();
            EXPECT_FALSE(why.isEmpty()) << n.name;
        }
    }
}

TEST(ExtractAllTest, WritesTheSafeNamesAndRefusesTheOthers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PfsWriter pfs;
    int index = 0;
    for (const auto &n : NAMES) {
        // The empty name is left out of the archive, but index still moves on, so each number
        // matches its row: "../up.txt" carries "file 6".
        if (*n.name)
            pfs.addFile(QString::fromUtf8(n.name), QByteArray("file ") + QByteArray::number(index));
        index++;
    }
    const QString archive = dir.filePath("mixed.s3d");
    ASSERT_TRUE(pfs.writeFile(archive));

    // The target lies two levels down, so that a name climbing out would show above it.
    const QString target = dir.filePath("a/b");
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    AssetTool tool(&out, &err);
    // Refused names make the whole run a failure, yet the safe files checked below must have been
    // written all the same.
    EXPECT_EQ(tool.run({"extract-all", archive, target}), int(AssetTool::RESULT_FAILURE));
    EXPECT_TRUE(out.data().isEmpty());

    const QString errors = QString::fromUtf8(err.data());
    index = 0;
    for (const auto &n : NAMES) {
        // Counts before the skip below, to keep the numbering used when packing.
        const QByteArray expected = QByteArray("file ") + QByteArray::number(index++);
        if (!*n.name)
            continue;
        if (n.landsAt) {
            QFile file(QDir(target).filePath(n.landsAt));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << n.name;
            EXPECT_EQ(file.readAll(), expected) << n.name;
        } else {
            // Names print with backslashes and control characters escaped, as in every line of the
            // tool.
            const QString shown =
                QString::fromUtf8(n.name).replace('\\', "\\\\").replace('\t', "\\x09");
            // The backslash is doubled before the tab is replaced; the other order would double
            // the one in \x09 too.
            EXPECT_TRUE(errors.contains("refused '" + shown + "'")) << n.name;
        }
    }
    // Nothing but the safe files, all below the target.
    int files = 0;
    // Starts at the temporary folder, not the target, to see files that climbed out. On Unix
    // "..dots..txt" counts as hidden and would be missed without QDir::Hidden.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == archive)
            continue;
        // The added slash keeps a sibling such as "a/bc" from passing as the target.
        EXPECT_TRUE(path.startsWith(target + "/")) << path.toStdString();
        files++;
    }
    // One for each table row that has a landing place.
    EXPECT_EQ(files, 6);

    // Only safe names: success.
    PfsWriter clean;
    clean.addFile("one.txt", "1");
    const QString cleanArchive = dir.filePath("clean.s3d");
    ASSERT_TRUE(clean.writeFile(cleanArchive));
    QBuffer err2;
    err2.open(QIODevice::WriteOnly);
    AssetTool again(&out, &err2);
    EXPECT_EQ(again.run({"extract-all", cleanArchive, dir.filePath("clean")}),
              int(AssetTool::RESULT_OK));
    EXPECT_TRUE(err2.data().isEmpty()) << err2.data().constData();
    EXPECT_TRUE(QFile::exists(dir.filePath("clean/one.txt")));
    // The target folder has no default; leaving it out is a usage error.
    EXPECT_EQ(again.run({"extract-all", cleanArchive}), int(AssetTool::RESULT_USAGE));
}

} // namespace
