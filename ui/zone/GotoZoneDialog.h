#ifndef TARVANE_UI_ZONE_GOTOZONEDIALOG_H
#define TARVANE_UI_ZONE_GOTOZONEDIALOG_H

#include "core/math/Vectors.h"

#include <QDialog>

class Game;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;

// Asks for a zone of the game's zone list, by long and short name, and a position in it.
class GotoZoneDialog : public QDialog
{
    Q_OBJECT

public:
    GotoZoneDialog(Game *game, QWidget *parent = nullptr);

    QComboBox *zoneBox() const { return m_zoneBox; }
    QLineEdit *xEdit() const { return m_xEdit; }
    QLineEdit *yEdit() const { return m_yEdit; }
    QLineEdit *zEdit() const { return m_zEdit; }
    QDialogButtonBox *buttons() const { return m_buttons; }

    // A field that does not read as a number counts as 0.
    vec3 destPos() const;
    void setDestPos(const vec3 &pos);
    // 0 when no zone is selected.
    unsigned short destZoneID() const;
    // Keeps the selection when no zone has the identifier.
    void setDestZoneID(unsigned short id);
    // The first zone of the list found in the asset directory; false when there is none.
    bool selectFirstZone();

private:
    QComboBox *m_zoneBox;
    QLineEdit *m_xEdit;
    QLineEdit *m_yEdit;
    QLineEdit *m_zEdit;
    QDialogButtonBox *m_buttons;
};

#endif
