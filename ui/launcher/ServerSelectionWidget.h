#ifndef TARVANE_UI_LAUNCHER_SERVERSELECTIONWIDGET_H
#define TARVANE_UI_LAUNCHER_SERVERSELECTIONWIDGET_H

#include <QModelIndex>
#include <QWidget>

class Launcher;
class QPushButton;
class QTableView;

// The table of world servers offered after the login.
class ServerSelectionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ServerSelectionWidget(Launcher *launcher, QWidget *parent = nullptr);

    QTableView *serverView() const { return m_serverView; }
    QPushButton *logoutButton() const { return m_logoutButton; }
    QPushButton *playButton() const { return m_playButton; }

signals:
    void playRequested();
    // Declared for symmetry with the character page; the Logout button calls the launcher.
    void logoutRequested();

public slots:
    void updateServerList();
    // Makes the row of the index the current server; an invalid index clears it.
    void selectServer(QModelIndex index);
    void playOnServer(QModelIndex index);
    void playOnSelectedServer();

private:
    Launcher *m_launcher;
    QTableView *m_serverView;
    QPushButton *m_logoutButton;
    QPushButton *m_playButton;
};

#endif
