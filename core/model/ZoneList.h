/*
 * Declares a read-only table model that holds its zones by value and supplies the flat-list base
 * with the record count.
 */
#ifndef TARVANE_CORE_MODEL_ZONELIST_H
#define TARVANE_CORE_MODEL_ZONELIST_H

#include "core/catalogue/ZoneInfo.h"
#include "core/model/FlatListModel.h"

#include <QVector>

// Zones to choose from, in the order they were added.
class ZoneList : public FlatListModel
{
    Q_OBJECT

public:
    explicit ZoneList(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    int size() const { return m_items.size(); }
    // Edits made through this reference send no model signals, unlike append and clear.
    QVector<ZoneInfo> &items() { return m_items; }
    const QVector<ZoneInfo> &items() const { return m_items; }

    void append(const ZoneInfo &zone);
    void clear();

protected:
    int recordCount() const override { return m_items.size(); }

private:
    // The pointer goes into m_items, so a later append or clear can invalidate it.
    const ZoneInfo *toObject(const QModelIndex &index) const;

    QVector<ZoneInfo> m_items;
};

#endif
