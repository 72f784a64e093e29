#ifndef TARVANE_CORE_MODEL_SERVERLIST_H
#define TARVANE_CORE_MODEL_SERVERLIST_H

#include "core/catalogue/ServerInfo.h"
#include "core/model/FlatListModel.h"

#include <QVector>

// World servers offered by the login server, with the one the user picked.
class ServerList : public FlatListModel
{
    Q_OBJECT

public:
    explicit ServerList(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    int size() const { return m_items.size(); }
    QVector<ServerInfo> &items() { return m_items; }
    const QVector<ServerInfo> &items() const { return m_items; }

    void append(const ServerInfo &server);
    // Keeps the current index, so that a refilled list selects the same row again.
    void clear();

    int currentServerIndex() const { return m_current; }
    void setCurrentServerIndex(int index) { m_current = index; }
    // Null while the current index names no record.
    const ServerInfo *currentServer() const;

protected:
    int recordCount() const override { return m_items.size(); }

private:
    const ServerInfo *toObject(const QModelIndex &index) const;

    QVector<ServerInfo> m_items;
    int m_current = -1;
};

#endif
