/*
 * Builds the dialog from the game's zone list and converts between its widgets and a zone ID with
 * a position. The constructor fills the box once, so later changes to the zone list do not show in
 * an open dialog. Callers may preset zone and position through the setters and read them back
 * through the getters.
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
#include <QPushButton>
#include <QVBoxLayout>

GotoZoneDialog::GotoZoneDialog(Game *game, QWidget *parent) : QDialog(parent)
{
    setWindowTitle("Go to");
    m_zoneBox = new QComboBox();
    // The zone list's blank entry stands for no zone: there is nowhere to go with it.
    for (const ZoneInfo &zone : game->zones()->items()) {
        // The ID is stored as the item's data, so the accessors below work by ID and do not depend
        // on the order of the rows.
        if (zone.zoneID != 0)
            m_zoneBox->addItem(QString("%1 (%2)").arg(zone.longName, zone.shortName), zone.zoneID);
    }
    m_zoneBox->setPlaceholderText("No zone archive in the asset directory");

    auto *validator = new QDoubleValidator(-9999.0, 9999.0, 2, this);
    m_xEdit = new QLineEdit("0.0");
    m_yEdit = new QLineEdit("0.0");
    m_zEdit = new QLineEdit("0.0");
    auto *edits = new QHBoxLayout();
    const char *const names[] = {"&X:", "&Y:", "&Z:"};
    QLineEdit *const fields[] = {m_xEdit, m_yEdit, m_zEdit};
    for (int i = 0; i < 3; i++) {
        auto *label = new QLabel(names[i]);
        label->setBuddy(fields[i]);
        fields[i]->setValidator(validator);
        edits->addWidget(label);
        edits->addWidget(fields[i], 1);
    }

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // With no zone to choose, Cancel is the only button left enabled.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_zoneBox->count() > 0);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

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

void GotoZoneDialog::setDestPos(const vec3 &pos)
{
    // The 'g' format keeps six significant digits: 1234.567 is shown, and read back by destPos, as
    // 1234.57.
    m_xEdit->setText(QString("%1").arg(double(pos.x), 0, 'g'));
    m_yEdit->setText(QString("%1").arg(double(pos.y), 0, 'g'));
    m_zEdit->setText(QString("%1").arg(double(pos.z), 0, 'g'));
}

unsigned short GotoZoneDialog::destZoneID() const
{
    const QVariant id = m_zoneBox->currentData();
    // Without a current item the data is invalid. The 0 returned then is unambiguous, as the
    // constructor leaves out the entry with that ID.
    return id.isValid() ? static_cast<unsigned short>(id.toUInt()) : 0;
}

void GotoZoneDialog::setDestZoneID(unsigned short id)
{
    const int index = m_zoneBox->findData(id);
    if (index >= 0)
        m_zoneBox->setCurrentIndex(index);
}

bool GotoZoneDialog::selectFirstZone()
{
    if (m_zoneBox->count() == 0)
        return false;
    m_zoneBox->setCurrentIndex(0);
    return true;
}
