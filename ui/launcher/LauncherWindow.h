#ifndef TARVANE_UI_LAUNCHER_LAUNCHERWINDOW_H
#define TARVANE_UI_LAUNCHER_LAUNCHERWINDOW_H

#include <QMainWindow>
#include <QString>

class CharacterSelectionWidget;
class Game;
class Launcher;
class LoginWidget;
class QLabel;
class QStackedWidget;
class QTextEdit;
class ServerSelectionWidget;

// The first window of the online client: the login, server and character pages above the
// log. The launcher's stage picks the page, greys it out while the launcher works and hides
// the window while the player is in a zone.
class LauncherWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The game must have a client.
    explicit LauncherWindow(Game *game, QWidget *parent = nullptr);

    Game *game() const { return m_game; }
    Launcher *launcher() const { return m_launcher; }
    QTextEdit *logView() const { return m_logView; }
    QStackedWidget *pages() const { return m_pages; }
    LoginWidget *loginPage() const { return m_loginPage; }
    ServerSelectionWidget *serverPage() const { return m_serverPage; }
    CharacterSelectionWidget *characterPage() const { return m_characterPage; }
    // Why the launcher last went back; hidden while there is nothing to say.
    QLabel *noticeLabel() const { return m_noticeLabel; }

    // Asset directory choice: needs no window. The chosen directory is kept in the game's
    // settings, so it survives restarts.
    // Asks the user for the directory; returns the game's asset path, unchanged when cancelled.
    static QString selectAssetDirectory(Game *game);
    // The stored asset path; asks for one only when none is stored.
    static QString loadAssetDirectory(Game *game);
    // The stored asset path when it holds a zone archive; otherwise asks for one, since no zone
    // could be entered.
    static QString ensureAssetDirectory(Game *game);

public slots:
    void updateLaunchStage();
    void updateNotice();

private:
    QTextEdit *m_logView;
    QLabel *m_noticeLabel;
    LoginWidget *m_loginPage;
    ServerSelectionWidget *m_serverPage;
    CharacterSelectionWidget *m_characterPage;
    QStackedWidget *m_pages;
    Game *m_game;
    Launcher *m_launcher;
};

#endif
