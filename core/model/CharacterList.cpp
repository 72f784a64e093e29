/*
 * Shows the account's characters as table rows and remembers which one is current. Views ask data
 * for texts, which come from the record, while the row bookkeeping is left to FlatListModel. The
 * current character is kept as a row number, so it can point past the end after the list changes.
 */
#include "core/model/CharacterList.h"

#include "core/catalogue/ZoneInfo.h"

#include <limits>

namespace {

// Falls back to the number when the lookup fails, so an unknown zone 9999 shows as "Zone #9999".
QString zoneName(unsigned int zoneID)
{
    ZoneInfo zone;
    // Zone IDs are 16 bits wide; a wider one must not wrap onto a known zone.
    if (zoneID <= std::numeric_limits<unsigned short>::max() &&
        zone.findByID(static_cast<unsigned short>(zoneID)))
        return zone.longName;
    return QStringLiteral("Zone #%1").arg(zoneID);
}

} // namespace

CharacterList::CharacterList(QObject *parent)
    : FlatListModel({QStringLiteral("Name"), QStringLiteral("Class"), QStringLiteral("Race"),
                     QStringLiteral("Level"), QStringLiteral("Zone")},
                    parent)
{}

QVariant CharacterList::data(const QModelIndex &index, int role) const
{
    const CharacterInfo *character = toObject(index);
    // An invalid or foreign index gives a null record, so this check must come before the column
    // switch.
    if (!character || !isTextRole(role))
        return QVariant();
    switch (index.column()) {
    case 0:
        return character->name;
    case 1:
        return character->className();
    case 2:
        return character->raceName();
    case 3:
        return int(character->level);
    case 4:
        return zoneName(character->zone);
    default:
        return QVariant();
    }
}

void CharacterList::append(const CharacterInfo &character)
{
    // The new row's number is the size before the append: with three characters, first and last
    // are both 3. Views rely on the change lying between the two calls.
    beginInsertRows(QModelIndex(), m_items.size(), m_items.size());
    m_items.append(character);
    endInsertRows();
}

void CharacterList::clear()
{
    beginResetModel();
    m_items.clear();
    endResetModel();
}

const CharacterInfo *CharacterList::current() const
{
    // Covers both no choice (-1) and a row that no longer exists after clear.
    if (m_current < 0 || m_current >= m_items.size())
        return nullptr;
    // Points into the list, so do not keep it across an append or a clear.
    return &m_items.at(m_current);
}

bool CharacterList::setCurrentName(const QString &name)
{
    for (int i = 0; i < m_items.size(); i++) {
        if (m_items.at(i).name == name) {
            m_current = i;
            return true;
        }
    }
    return false;
}

const CharacterInfo *CharacterList::toObject(const QModelIndex &index) const
{
    return isRecord(index) ? &m_items.at(index.row()) : nullptr;
}
