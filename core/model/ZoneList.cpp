/*
 * Presents the stored zones as a four-column table for Qt views. data() finds its record through
 * toObject, which screens the index first, while append and clear wrap their changes in the base
 * model's begin and end calls.
 */
#include "core/model/ZoneList.h"

ZoneList::ZoneList(QObject *parent)
    : FlatListModel({QStringLiteral("ID"), QStringLiteral("File"), QStringLiteral("Name"),
                     QStringLiteral("Display")},
                    parent)
{}

QVariant ZoneList::data(const QModelIndex &index, int role) const
{
    const ZoneInfo *zone = toObject(index);
    if (!zone || !isTextRole(role))
        return QVariant();
    switch (index.column()) {
    case 0:
        return int(zone->zoneID);
    case 1:
        return zone->shortName;
    case 2:
        return zone->longName;
    case 3:
        // Zone 0 gets a placeholder in this column only; the first three columns still show its
        // stored values.
        if (zone->zoneID == 0)
            return QStringLiteral("<Invalid zone>");
        return QStringLiteral("%1 (%2)").arg(zone->longName, zone->shortName);
    default:
        return QVariant();
    }
}

void ZoneList::append(const ZoneInfo &zone)
{
    // The new row's number is the size before the append.
    beginInsertRows(QModelIndex(), m_items.size(), m_items.size());
    m_items.append(zone);
    endInsertRows();
}

void ZoneList::clear()
{
    beginResetModel();
    m_items.clear();
    endResetModel();
}

const ZoneInfo *ZoneList::toObject(const QModelIndex &index) const
{
    return isRecord(index) ? &m_items.at(index.row()) : nullptr;
}
