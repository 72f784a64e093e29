/*
 * Runs the same checks over three list models through the plain QAbstractItemModel interface, so
 * that they agree on headers, flags and index bounds. A table supplies the expected headers and a
 * factory for each model, and every test builds its own instances from it. A further model is
 * covered by adding one entry to the table.
 */
#include "core/model/CharacterList.h"
#include "core/model/ServerList.h"
#include "core/model/ZoneList.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One model under test. The number of headers doubles as the expected column count, so no separate
// count has to be kept in step.
struct ModelCase
{
    const char *name;
    QStringList headers;
    // Returns a newly built model owned by the caller, so nothing one test does to a model reaches
    // another.
    std::function<std::unique_ptr<QAbstractItemModel>()> make;
};

// Each model with two records.
std::vector<ModelCase> modelCases()
{
    return {
        {"ZoneList",
         {"ID", "File", "Name", "Display"},
         [] {
             auto list = std::make_unique<ZoneList>();
             list->append(ZoneInfo());
             list->append(ZoneInfo());
             // The pointer is converted to the base class here because make must return the same
             // type for every model.
             return std::unique_ptr<QAbstractItemModel>(std::move(list));
         }},
        {"ServerList",
         {"Name", "Host", "Players", "Status"},
         [] {
             auto list = std::make_unique<ServerList>();
             list->append(ServerInfo());
             list->append(ServerInfo());
             return std::unique_ptr<QAbstractItemModel>(std::move(list));
         }},
        {"CharacterList",
         {"Name", "Class", "Race", "Level", "Zone"},
         [] {
             auto list = std::make_unique<CharacterList>();
             list->append(CharacterInfo());
             list->append(CharacterInfo());
             return std::unique_ptr<QAbstractItemModel>(std::move(list));
         }},
    };
}

} // namespace

TEST(FlatListModelTest, Headers)
{
    for (const ModelCase &c : modelCases()) {
        SCOPED_TRACE(c.name);
        const auto model = c.make();
        // Stops the test on a mismatch, since the loop below takes its section numbers from the
        // expected headers.
        ASSERT_EQ(model->columnCount(), c.headers.size());
        for (int section = 0; section < c.headers.size(); section++) {
            EXPECT_EQ(model->headerData(section, Qt::Horizontal), c.headers.at(section));
            EXPECT_FALSE(model->headerData(section, Qt::Vertical).isValid());
            EXPECT_FALSE(model->headerData(section, Qt::Horizontal, Qt::DecorationRole).isValid());
        }
        // The first section past the end and the one before the start: with four headers, 0 to 3
        // have text while 4 and -1 have none.
        EXPECT_FALSE(model->headerData(c.headers.size(), Qt::Horizontal).isValid());
        EXPECT_FALSE(model->headerData(-1, Qt::Horizontal).isValid());
    }
}

TEST(FlatListModelTest, OnlyTopLevelRecordsHaveIndexes)
{
    for (const ModelCase &c : modelCases()) {
        SCOPED_TRACE(c.name);
        const auto model = c.make();
        const int columns = c.headers.size();
        const QModelIndex first = model->index(0, 0);
        ASSERT_TRUE(first.isValid());
        EXPECT_TRUE(model->index(1, columns - 1).isValid());
        EXPECT_FALSE(model->parent(first).isValid());
        EXPECT_EQ(model->flags(first), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        EXPECT_EQ(model->flags(model->index(1, columns - 1)),
                  Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        EXPECT_EQ(model->flags(QModelIndex()), Qt::NoItemFlags);
        EXPECT_EQ(model->rowCount(), 2);
        // A record has no children. Reporting the two top-level rows here as well would make a
        // view see an endless tree.
        EXPECT_EQ(model->rowCount(first), 0);

        // With two rows, row 2 is the first one past the end. The last index asks for a child of a
        // record, which a flat list must refuse even though row 0 and column 0 are in range.
        const QModelIndex outside[] = {model->index(2, 0), model->index(-1, 0),
                                       model->index(0, columns), model->index(0, -1),
                                       model->index(0, 0, first)};
        for (const QModelIndex &index : outside) {
            EXPECT_FALSE(index.isValid());
            EXPECT_FALSE(model->data(index).isValid());
        }
    }
}
