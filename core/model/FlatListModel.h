#ifndef TARVANE_CORE_MODEL_FLATLISTMODEL_H
#define TARVANE_CORE_MODEL_FLATLISTMODEL_H

#include <QAbstractItemModel>
#include <QStringList>

// Shared ground of the record list models: one row per record, fixed columns
// named by the headers, no hierarchy.
class FlatListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // Records are top-level only, so an item has no rows below it.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    FlatListModel(const QStringList &headers, QObject *parent);

    virtual int recordCount() const = 0;
    // Whether the index names a record of this model.
    bool isRecord(const QModelIndex &index) const;
    // Display and tool-tip texts are the same.
    static bool isTextRole(int role) { return role == Qt::DisplayRole || role == Qt::ToolTipRole; }

private:
    QStringList m_headers;
};

#endif
