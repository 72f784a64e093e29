/*
 * Builds a form of a zone box and three coordinate fields and converts between the widgets and
 * plain values. The box shows the game's zone list directly, so its row doubles as the index into
 * the list's items, which the lookups in both directions rely on. Accepting only closes the
 * dialog; going to the zone is left to whoever reads the values.
 */
#include "ui/zone/GotoZoneDialog.h"

#include "core/catalogue/ZoneInfo.h"
#include "core/model/ZoneList.h"
#include "game/core/Game.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The column of the zone list that names the zone for the user.
const int ZONE_NAME_COLUMN = 3;

} // namespace

GotoZoneDialog::GotoZoneDialog(Game *game, QWidget *parent) : QDialog(parent), m_game(game)
{
    setWindowTitle("Go to");
    m_zoneBox = new QComboBox();
    m_zoneBox->setModel(game->zones());
    m_zoneBox->setModelColumn(ZONE_NAME_COLUMN);

    auto *validator = new QDoubleValidator(-9999.0, 9999.0, 2, this);
    m_xEdit = new QLineEdit("0.0");
    m_yEdit = new QLineEdit("0.0");
    m_zEdit = new QLineEdit("0.0");
    auto *edits = new QHBoxLayout();
    for (QLineEdit *edit : {m_xEdit, m_yEdit, m_zEdit}) {
        edit->setValidator(validator);
        edits->addWidget(edit);
    }

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The box, fields and buttons are created without a parent; the layouts installed here make
    // the dialog their owner.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_zoneBox);
    layout->addWidget(new QLabel("Enter the destination:"));
    layout->addLayout(edits);
    layout->addWidget(m_buttons);
}

vec3 GotoZoneDialog::destPos() const
{
    return vec3(m_xEdit->text().toFloat(), m_yEdit->text().toFloat(), m_zEdit->text().toFloat());
}

// Writes six significant digits, so 1234.5678 shows, and is read back, as 1234.57.
void GotoZoneDialog::setDestPos(const vec3 &pos)
{
    m_xEdit->setText(QString("%1").arg(double(pos.x), 0, 'g'));
    m_yEdit->setText(QString("%1").arg(double(pos.y), 0, 'g'));
    m_zEdit->setText(QString("%1").arg(double(pos.z), 0, 'g'));
}

unsigned short GotoZoneDialog::destZoneID() const
{
    const int index = m_zoneBox->currentIndex();
    const QVector<ZoneInfo> &zones = m_game->zones()->items();
    // The box reports -1 when nothing is selected.
    if (index < 0 || index >= zones.size())
        return 0;
    return zones[index].zoneID;
}

void GotoZoneDialog::setDestZoneID(unsigned short id)
{
    const QVector<ZoneInfo> &zones = m_game->zones()->items();
    for (int i = 0; i < zones.size(); i++) {
        if (zones[i].zoneID == id) {
            m_zoneBox->setCurrentIndex(i);
            return;
        }
    }
}

bool GotoZoneDialog::selectFirstZone()
{
    const QVector<ZoneInfo> &zones = m_game->zones()->items();
    for (int i = 0; i < zones.size(); i++) {
        // Entries with ID 0 are passed over, the value destZoneID uses for no zone; on false the
        // selection stays as it was.
        if (zones[i].zoneID != 0) {
            m_zoneBox->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}
