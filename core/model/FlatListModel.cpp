/*
 * Implements the parts of a Qt item model that a flat table needs. Subclasses supply the record
 * count and the data; the header list fixes the number of columns. Indexes are made only for
 * existing cells and have no parent.
 */
#include "core/model/FlatListModel.h"

FlatListModel::FlatListModel(const QStringList &headers, QObject *parent)
    : QAbstractItemModel(parent), m_headers(headers)
{}

int FlatListModel::rowCount(const QModelIndex &parent) const
{
    // Without the 0 for a valid parent, tree views would find the whole list again beneath every
    // item.
    return parent.isValid() ? 0 : recordCount();
}

int FlatListModel::columnCount(const QModelIndex &) const
{
    return m_headers.size();
}

QModelIndex FlatListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= recordCount() || column < 0 ||
        column >= m_headers.size())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex FlatListModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

Qt::ItemFlags FlatListModel::flags(const QModelIndex &index) const
{
    // The invalid index is the root, not an item, and views expect no flags for it.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant FlatListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and roles other than display get no value.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_headers.size())
        return QVariant();
    return m_headers.at(section);
}

bool FlatListModel::isRecord(const QModelIndex &index) const
{
    // The row is compared with the present count because an index kept from before a clear may
    // name a row that is gone.
    return index.isValid() && index.model() == this && index.row() >= 0 &&
           index.row() < recordCount();
}
