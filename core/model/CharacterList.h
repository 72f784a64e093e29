#ifndef TARVANE_CORE_MODEL_CHARACTERLIST_H
#define TARVANE_CORE_MODEL_CHARACTERLIST_H

#include "core/catalogue/CharacterInfo.h"
#include "core/model/FlatListModel.h"

#include <QVector>

// The account's characters from the world server, with the one the user picked.
class CharacterList : public FlatListModel
{
    Q_OBJECT

public:
    explicit CharacterList(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    int size() const { return m_items.size(); }
    QVector<CharacterInfo> &items() { return m_items; }
    const QVector<CharacterInfo> &items() const { return m_items; }

    void append(const CharacterInfo &character);
    // Keeps the current index, so that a refilled list selects the same row again.
    void clear();

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index) { m_current = index; }
    // Null while the current index names no record.
    const CharacterInfo *current() const;
    // Makes the first character of exactly that name current; false, changing
    // nothing, when there is none.
    bool setCurrentName(const QString &name);

protected:
    int recordCount() const override { return m_items.size(); }

private:
    const CharacterInfo *toObject(const QModelIndex &index) const;

    QVector<CharacterInfo> m_items;
    int m_current = -1;
};

#endif
