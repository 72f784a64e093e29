/*
 * Builds the launcher's pages, notice and log view and ties them to the launcher. Control runs in
 * a circle: a page's signal calls a launcher slot, the launcher reports a new stage, and
 * updateLaunchStage chooses the page and its state from that. The window keeps no stage of its own
 * and reads it from the launcher each time. The static functions at the end choose the asset
 * directory and work without a window.
 */
#include "ui/launcher/LauncherWindow.h"

#include "core/log/Log.h"
#include "core/model/ZoneList.h"
#include "game/client/GameClient.h"
#include "game/core/Game.h"
#include "network/launcher/Launcher.h"
#include "ui/launcher/CharacterSelectionWidget.h"
#include "ui/launcher/LoginWidget.h"
#include "ui/launcher/ServerSelectionWidget.h"

#include <QAction>
#include <QFileDialog>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStringList>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const int MIN_WINDOW_SIZE = 600;

} // namespace

LauncherWindow::LauncherWindow(Game *game, QWidget *parent)
    : QMainWindow(parent), m_game(game), m_launcher(game->client()->launcher())
{
    m_loginPage = new LoginWidget(m_launcher);
    m_serverPage = new ServerSelectionWidget(m_launcher);
    m_characterPage = new CharacterSelectionWidget(m_launcher);
    m_pages = new QStackedWidget();
    // A stacked widget shows the first page added to it, so the login page is up until a stage
    // change picks another.
    m_pages->addWidget(m_loginPage);
    m_pages->addWidget(m_serverPage);
    m_pages->addWidget(m_characterPage);

    m_noticeLabel = new QLabel();
    m_noticeLabel->setWordWrap(true);
    // Plain text keeps markup in a notice from being interpreted; it is shown as typed.
    m_noticeLabel->setTextFormat(Qt::PlainText);
    m_noticeLabel->hide();

    m_logView = new QTextEdit();
    m_logView->setReadOnly(true);
    m_logView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QFrame *frame = new QFrame();
    QVBoxLayout *layout = new QVBoxLayout(frame);
    layout->addWidget(m_noticeLabel);
    layout->addWidget(m_pages);
    layout->addWidget(m_logView);
    setCentralWidget(frame);
    setMinimumSize(MIN_WINDOW_SIZE, MIN_WINDOW_SIZE);
    setWindowTitle("Tarvane Launcher");

    QMenu *fileMenu = menuBar()->addMenu("&File");
    QAction *assetAction = fileMenu->addAction("Select Asset Directory...");
    connect(assetAction, &QAction::triggered, this, [this] { selectAssetDirectory(m_game); });
    QAction *quitAction = fileMenu->addAction("&Quit");
    quitAction->setShortcut(QKeySequence::Quit);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);

    // A game may have no log, in which case only the login message below reaches the view.
    if (Log *log = game->log())
        connect(log, &Log::logEntryAdded, m_logView, &QTextEdit::append);
    // Said on the launcher's page only: the zone shows the game's log.
    connect(game->client(), &GameClient::loginNotRemembered, m_logView, &QTextEdit::append);
    connect(m_launcher, &Launcher::launchStageChanged, this, &LauncherWindow::updateLaunchStage);
    connect(m_launcher, &Launcher::noticeChanged, this, &LauncherWindow::updateNotice);
    connect(m_loginPage, &LoginWidget::loginEntered, m_launcher, &Launcher::connectToLoginServer);
    connect(m_serverPage, &ServerSelectionWidget::playRequested, m_launcher, &Launcher::play);
    connect(m_characterPage, &CharacterSelectionWidget::playRequested, m_launcher,
            &Launcher::enterWorld);
}

void LauncherWindow::updateLaunchStage()
{
    const LaunchStage stage = m_launcher->stage();
    // Maps the stage to the one whose page belongs to it. When both are equal the launcher is
    // waiting for the user; otherwise it is working, and the page on show stays but is disabled.
    const LaunchStage pageStage = Launcher::interactiveStageFor(stage);
    const bool interactive = stage == pageStage;
    if (interactive) {
        if (stage == eLaunchSelectServer)
            m_pages->setCurrentWidget(m_serverPage);
        else if (stage == eLaunchSelectCharacter)
            m_pages->setCurrentWidget(m_characterPage);
        else
            m_pages->setCurrentWidget(m_loginPage);
    }
    // This comes after the page switch so that it acts on the new page. A page disabled while the
    // launcher worked is enabled again here when it is next shown for input.
    m_pages->currentWidget()->setEnabled(interactive);
    // The comparison relies on the order of the stages: those after eLaunchSelectCharacter hide
    // the window. A zone change hides it too, whatever the stage.
    setVisible(stage <= eLaunchSelectCharacter && !m_launcher->isChangingZones());
}

void LauncherWindow::updateNotice()
{
    const QString notice = m_launcher->notice();
    m_noticeLabel->setText(notice);
    m_noticeLabel->setVisible(!notice.isEmpty());
}

// Asset directory choice.

QString LauncherWindow::selectAssetDirectory(Game *game)
{
    // The dialog has no parent because this function is static and may run before there is a
    // window.
    QFileDialog dialog(nullptr, "Select an asset directory", game->assetPath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() == QDialog::Accepted) {
        const QStringList selected = dialog.selectedFiles();
        if (!selected.isEmpty())
            game->setAssetPath(selected.first());
    }
    // The path is read back from the game, so a cancelled dialog gives the earlier one, which may
    // be empty.
    return game->assetPath();
}

QString LauncherWindow::loadAssetDirectory(Game *game)
{
    // Only an empty path leads to the question; whether the stored directory holds usable files is
    // not tested here, unlike in ensureAssetDirectory.
    const QString path = game->assetPath();
    if (!path.isEmpty())
        return path;
    return selectAssetDirectory(game);
}

// Judges the directory by the zone list instead of the path. A size of 1 means only the blank
// entry is there, so the user is asked even if a path is stored; from 2 on, the stored path is
// returned without a question.
QString LauncherWindow::ensureAssetDirectory(Game *game)
{
    // The zone list always holds its blank first entry.
    if (game->zones()->size() > 1)
        return game->assetPath();
    return selectAssetDirectory(game);
}
