/*
 * Checks how SoundTrigger::fromFile turns a file of packed 84-byte little-endian records into
 * triggers on the heap. record() builds the bytes of one record, the fixture's write() puts them
 * into a file in a temporary directory, and the tests load that file and compare entries, bounds
 * and counts. Loading appends to the caller's vector, and the caller has to delete the triggers,
 * which the fixture does in TearDown.
 */
#include "core/sound/SoundTrigger.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

void appendU32(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void appendU16(QByteArray &bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

// Goes through the float's bit pattern so that it gets the same byte order as the integer fields.
// memcpy avoids the undefined behaviour of reading a float through an integer pointer.
void appendFloat(QByteArray &bytes, float value)
{
    quint32 raw;
    std::memcpy(&raw, &value, 4);
    appendU32(bytes, raw);
}

// One record with every uninterpreted field set to base + its offset, so a field read from
// the wrong place shows.
QByteArray record(quint32 base, quint32 triggerId, vec3 pos, float range, quint32 sound1,
                  quint32 sound2)
{
    QByteArray bytes;
    appendU32(bytes, base + 0);
    appendU32(bytes, base + 4);
    appendU32(bytes, base + 8);
    appendU32(bytes, triggerId);
    appendFloat(bytes, pos.x);
    appendFloat(bytes, pos.y);
    appendFloat(bytes, pos.z);
    appendFloat(bytes, range);
    // With base 1000 these four words hold 1032, 1036, 1040 and 1044.
    for (quint32 offset = 32; offset < 48; offset += 4)
        appendU32(bytes, base + offset);
    appendU32(bytes, sound1);
    appendU32(bytes, sound2);
    // Only 16 bits are stored here, so base + 58 has to stay below 65536 or the value wraps.
    appendU16(bytes, quint16(base + 56));
    appendU16(bytes, quint16(base + 58));
    for (quint32 offset = 60; offset < 84; offset += 4)
        appendU32(bytes, base + offset);
    return bytes;
}

class SoundTriggerFile : public testing::Test
{
protected:
    // WriteOnly truncates, so each call replaces the content of the same file. The QFile
    // destructor flushes and closes it before the caller gets the path.
    QString write(const QByteArray &bytes)
    {
        QString path = m_dir.filePath("zone_sounds.eff");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Runs even when a failed ASSERT leaves the test early. Whatever is still in m_triggers must
    // be on the heap and owned by nobody else.
    void TearDown() override { qDeleteAll(m_triggers); }

    QTemporaryDir m_dir;
    QVector<SoundTrigger *> m_triggers;
};

} // namespace

TEST_F(SoundTriggerFile, TwoRecordsInFileOrderWithEveryField)
{
    QByteArray bytes =
        record(1000, 7, vec3(1, 2, 3), 4, 21, 22) + record(2000, 8, vec3(-5, 6.5f, 0), 10, 31, 32);
    ASSERT_EQ(bytes.size(), 168);
    ASSERT_TRUE(SoundTrigger::fromFile(m_triggers, write(bytes)));
    ASSERT_EQ(m_triggers.size(), 2);

    const SoundEntry &first = m_triggers[0]->entry();
    EXPECT_EQ(first.value0, 1000u);
    EXPECT_EQ(first.value1, 1004u);
    EXPECT_EQ(first.value2, 1008u);
    EXPECT_EQ(first.triggerId, 7u);
    EXPECT_FLOAT_EQ(first.pos.x, 1);
    EXPECT_FLOAT_EQ(first.pos.y, 2);
    EXPECT_FLOAT_EQ(first.pos.z, 3);
    EXPECT_FLOAT_EQ(first.range, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(first.values3[i], 1032u + 4 * i) << i;
    EXPECT_EQ(first.soundId1, 21u);
    EXPECT_EQ(first.soundId2, 22u);
    EXPECT_EQ(first.value56, 1056u);
    EXPECT_EQ(first.value58, 1058u);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(first.values4[i], 1060u + 4 * i) << i;

    const SoundEntry &second = m_triggers[1]->entry();
    EXPECT_EQ(second.triggerId, 8u);
    EXPECT_EQ(second.value0, 2000u);
    EXPECT_EQ(second.soundId2, 32u);
    EXPECT_EQ(second.values4[5], 2080u);
}

// The range is the full edge length, so each face lies half of it from the position: on x, 10 - 8
// / 2 = 6 and 10 + 8 / 2 = 14.
TEST_F(SoundTriggerFile, BoundsAreACubeOfEdgeRange)
{
    ASSERT_TRUE(SoundTrigger::fromFile(m_triggers, write(record(0, 1, vec3(10, 20, 30), 8, 0, 0))));
    ASSERT_EQ(m_triggers.size(), 1);
    const AABox &box = m_triggers[0]->bounds();
    EXPECT_FLOAT_EQ(box.low.x, 6);
    EXPECT_FLOAT_EQ(box.low.y, 16);
    EXPECT_FLOAT_EQ(box.low.z, 26);
    EXPECT_FLOAT_EQ(box.high.x, 14);
    EXPECT_FLOAT_EQ(box.high.y, 24);
    EXPECT_FLOAT_EQ(box.high.z, 34);
}

// An incomplete record at the end is dropped without failing the load: 83 bytes give no trigger,
// 84 + 42 bytes give one.
TEST_F(SoundTriggerFile, RecordCountFollowsCompleteRecords)
{
    QByteArray one = record(0, 1, vec3(), 1, 0, 0);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int triggers;
    } cases[] = {
        {"empty", QByteArray(), 0},
        {"short of one record", one.left(83), 0},
        {"one and a half", one + one.left(42), 1},
        {"one and one byte", one + one.left(1), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVector<SoundTrigger *> triggers;
        EXPECT_TRUE(SoundTrigger::fromFile(triggers, write(c.bytes)));
        EXPECT_EQ(triggers.size(), c.triggers);
        qDeleteAll(triggers);
    }
}

TEST_F(SoundTriggerFile, MissingFileFailsAndKeepsTheVector)
{
    // Ownership stays with this pointer; the vector only borrows the trigger.
    std::unique_ptr<SoundTrigger> existing(new SoundTrigger(SoundEntry()));
    m_triggers.append(existing.get());
    EXPECT_FALSE(SoundTrigger::fromFile(m_triggers, m_dir.filePath("missing.eff")));
    ASSERT_EQ(m_triggers.size(), 1);
    EXPECT_EQ(m_triggers[0], existing.get());
    // Without this, TearDown would delete a trigger that existing deletes as well.
    m_triggers.clear();
}

TEST_F(SoundTriggerFile, TriggersAreAppended)
{
    QString path = write(record(0, 1, vec3(), 1, 0, 0));
    ASSERT_TRUE(SoundTrigger::fromFile(m_triggers, path));
    // The second load neither clears the vector nor drops a record whose trigger id is already
    // there: 1 + 1 = 2.
    ASSERT_TRUE(SoundTrigger::fromFile(m_triggers, path));
    EXPECT_EQ(m_triggers.size(), 2);
}
