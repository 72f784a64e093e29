/*
 * Shows the servers as table rows, with texts and a text colour taken from each record. toObject
 * turns an index into a record or null, and the current server is a row number that is checked on
 * each use.
 */
#include "core/model/ServerList.h"

ServerList::ServerList(QObject *parent)
    : FlatListModel({QStringLiteral("Name"), QStringLiteral("Host"), QStringLiteral("Players"),
                     QStringLiteral("Status")},
                    parent)
{}

QVariant ServerList::data(const QModelIndex &index, int role) const
{
    const ServerInfo *server = toObject(index);
    if (!server)
        return QVariant();
    // Must come before the text role check, which would turn this role away. The column is not
    // looked at, so the whole row gets one colour.
    if (role == Qt::ForegroundRole)
        return server->statusColor();
    if (!isTextRole(role))
        return QVariant();
    switch (index.column()) {
    case 0:
        return server->name;
    case 1:
        return server->host;
    case 2:
        return server->playerCount;
    case 3:
        return server->statusText();
    default:
        return QVariant();
    }
}

void ServerList::append(const ServerInfo &server)
{
    beginInsertRows(QModelIndex(), m_items.size(), m_items.size());
    m_items.append(server);
    endInsertRows();
}

void ServerList::clear()
{
    // The reset tells views to drop their old rows; m_current is left as it was.
    beginResetModel();
    m_items.clear();
    endResetModel();
}

const ServerInfo *ServerList::currentServer() const
{
    if (m_current < 0 || m_current >= m_items.size())
        return nullptr;
    // The pointer is good only until the list next changes.
    return &m_items.at(m_current);
}

const ServerInfo *ServerList::toObject(const QModelIndex &index) const
{
    return isRecord(index) ? &m_items.at(index.row()) : nullptr;
}
