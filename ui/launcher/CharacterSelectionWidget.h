#ifndef TARVANE_UI_LAUNCHER_CHARACTERSELECTIONWIDGET_H
#define TARVANE_UI_LAUNCHER_CHARACTERSELECTIONWIDGET_H

#include <QModelIndex>
#include <QWidget>

class Launcher;
class QPushButton;
class QTableView;

// The table of the account's characters on the chosen world server.
class CharacterSelectionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CharacterSelectionWidget(Launcher *launcher, QWidget *parent = nullptr);

    QTableView *characterView() const { return m_characterView; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *playButton() const { return m_playButton; }

signals:
    void playRequested();
    // Declared for symmetry with the server page; the Back button calls the launcher.
    void logoutRequested();

public slots:
    void updateList();
    // Makes the row of the index the current character; an invalid index clears it.
    void selectCharacter(QModelIndex index);
    void playCharacter(QModelIndex index);
    void playSelectedCharacter();

private:
    Launcher *m_launcher;
    QTableView *m_characterView;
    QPushButton *m_backButton;
    QPushButton *m_playButton;
};

#endif
