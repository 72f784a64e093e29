/*
 * Checks the dialog that asks for a zone and a position: what it offers, how its widgets are laid
 * out, and how its setters and getters turn zone identifiers and coordinates into widget contents
 * and back. The fixture fills the game's zone list from a generated asset directory before a test
 * builds its dialog, and the expected entries are derived from that same list. One test goes
 * without the fixture to show the dialog with no zones.
 */
#include "ui/zone/GotoZoneDialog.h"
#include "ZoneAssets.h"
#include "core/model/ZoneList.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class GotoZoneDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_assets.isValid());
        ASSERT_TRUE(ZoneAssets::write(m_assets.path()));
        m_game.setAssetPath(m_assets.path());
        ASSERT_EQ(m_game.zones()->size(), 3);
    }

    QTemporaryDir m_assets;
    Game m_game{nullptr, nullptr, new MemoryCredentialStore()};
};

TEST_F(GotoZoneDialogTest, FieldsLayoutAndValidator)
{
    GotoZoneDialog dialog(&m_game);
    EXPECT_EQ(dialog.windowTitle(), "Go to");
    // The real zones only, without the list's blank entry, long name first.
    QStringList offered;
    for (int i = 0; i < dialog.zoneBox()->count(); i++)
        offered << dialog.zoneBox()->itemText(i);
    QStringList zones;
    // mid(1) drops the blank entry, so row i of the box matches item i + 1 of the game's list.
    for (const ZoneInfo &zone : m_game.zones()->items().mid(1))
        zones << QString("%1 (%2)").arg(zone.longName, zone.shortName);
    EXPECT_EQ(offered, zones);

    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 4);
    QLabel *destination = nullptr;
    for (QLabel *l : labels) {
        // Three of the four labels have an edit as their buddy; the one without a buddy is the
        // destination caption.
        if (!l->buddy())
            destination = l;
    }
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(destination->text(), "Enter the destination:");
    QLineEdit *const edits[] = {dialog.xEdit(), dialog.yEdit(), dialog.zEdit()};
    const char *const names[] = {"&X:", "&Y:", "&Z:"};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(names[i]);
        QLabel *label = nullptr;
        for (QLabel *l : labels) {
            if (l->buddy() == edits[i])
                label = l;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), names[i]);
    }

    const QValidator *shared = dialog.xEdit()->validator();
    for (QLineEdit *edit : edits) {
        EXPECT_EQ(edit->text(), "0.0");
        // Comparing pointers shows that the three edits share one validator object, so checking
        // its range once below covers them all.
        EXPECT_EQ(edit->validator(), shared);
    }
    const auto *validator = qobject_cast<const QDoubleValidator *>(shared);
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->bottom(), -9999.0);
    EXPECT_EQ(validator->top(), 9999.0);
    EXPECT_EQ(validator->decimals(), 2);

    // Top to bottom: zone, label, the three labelled edits side by side, buttons.
    dialog.adjustSize();
    EXPECT_LT(dialog.zoneBox()->geometry().top(), destination->geometry().top());
    EXPECT_LT(destination->geometry().top(), dialog.xEdit()->geometry().top());
    EXPECT_EQ(dialog.xEdit()->geometry().top(), dialog.zEdit()->geometry().top());
    for (const QLabel *label : labels) {
        if (label->buddy()) {
            EXPECT_LT(label->geometry().right(), label->buddy()->geometry().left());
        }
    }
    EXPECT_LT(dialog.xEdit()->geometry().left(), dialog.yEdit()->geometry().left());
    EXPECT_LT(dialog.yEdit()->geometry().left(), dialog.zEdit()->geometry().left());
    EXPECT_LT(dialog.xEdit()->geometry().top(), dialog.buttons()->geometry().top());

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // click() does nothing on a disabled button, so the count for Ok also shows that it is enabled
    // when there are zones. Cancel is clicked on the same dialog after it was accepted, and must
    // still emit rejected once.
    dialog.buttons()->button(QDialogButtonBox::Ok)->click();
    dialog.buttons()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(rejected.count(), 1);
}

TEST(GotoZoneDialogWithoutZones, OffersNothingToAccept)
{
    Game game(nullptr, nullptr, new MemoryCredentialStore());
    game.setAssetPath(QString());
    GotoZoneDialog dialog(&game);
    // With the path empty the list has just its blank entry, which the box leaves out.
    EXPECT_EQ(dialog.zoneBox()->count(), 0);
    EXPECT_FALSE(dialog.zoneBox()->placeholderText().isEmpty());
    EXPECT_FALSE(dialog.buttons()->button(QDialogButtonBox::Ok)->isEnabled());
    EXPECT_FALSE(dialog.selectFirstZone());
    EXPECT_EQ(dialog.destZoneID(), 0);
}

TEST_F(GotoZoneDialogTest, PositionTexts)
{
    GotoZoneDialog dialog(&m_game);
    // The texts take the short form that drops trailing zeros and turns to an exponent for large
    // values. The validator limits what is typed, not what code sets, so 1e7 gets in although it
    // is above the top of 9999.
    dialog.setDestPos(vec3(1.5f, -250.0f, 1e7f));
    EXPECT_EQ(dialog.xEdit()->text(), "1.5");
    EXPECT_EQ(dialog.yEdit()->text(), "-250");
    EXPECT_EQ(dialog.zEdit()->text(), "1e+07");

    dialog.xEdit()->setText("12.25");
    // A lone minus sign is a state the validator lets a user pass through while typing, and like
    // an empty field it is no number; both must read as 0.
    dialog.yEdit()->setText("-");
    dialog.zEdit()->setText("");
    const vec3 pos = dialog.destPos();
    EXPECT_FLOAT_EQ(pos.x, 12.25f);
    EXPECT_EQ(pos.y, 0.0f);
    EXPECT_EQ(pos.z, 0.0f);
}

TEST_F(GotoZoneDialogTest, ZoneSelection)
{
    GotoZoneDialog dialog(&m_game);
    const unsigned short second = ZoneAssets::zone(1).zoneID;
    dialog.setDestZoneID(second);
    EXPECT_EQ(dialog.destZoneID(), second);
    const ZoneInfo &shown = m_game.zones()->items()[dialog.zoneBox()->currentIndex() + 1];
    EXPECT_EQ(dialog.zoneBox()->currentText(),
              QString("%1 (%2)").arg(shown.longName, shown.shortName));

    // An identifier no entry has keeps the selection.
    dialog.setDestZoneID(0xFFFF);
    EXPECT_EQ(dialog.destZoneID(), second);

    // No entry stands for no zone.
    dialog.setDestZoneID(0);
    EXPECT_EQ(dialog.destZoneID(), second);
    // Index -1 clears a combo box's selection, which setDestZoneID(0) above did not do.
    dialog.zoneBox()->setCurrentIndex(-1);
    EXPECT_EQ(dialog.destZoneID(), 0);
    EXPECT_TRUE(dialog.selectFirstZone());
    // Item 1, as item 0 is the blank entry.
    EXPECT_EQ(dialog.destZoneID(), m_game.zones()->items()[1].zoneID);
}

} // namespace
