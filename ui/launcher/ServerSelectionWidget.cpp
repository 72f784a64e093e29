/*
 * Shows the launcher's server list and turns clicks, activations and list updates into the
 * launcher's current server, all through selectServer. Both ways of entering the world then ask
 * the launcher for its current server and emit playRequested only if there is one. Logout bypasses
 * this widget and goes straight to the launcher.
 */
#include "ui/launcher/ServerSelectionWidget.h"

#include "network/launcher/Launcher.h"

#include <QHBoxLayout>
#include <QItemSelection>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ServerSelectionWidget::ServerSelectionWidget(Launcher *launcher, QWidget *parent)
    : QWidget(parent), m_launcher(launcher), m_serverView(new QTableView()),
      m_logoutButton(new QPushButton("Logout")), m_playButton(new QPushButton("Enter World"))
{
    // Setting the model also creates the selection model that selectServer uses.
    m_serverView->setModel(launcher->servers());
    m_serverView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_serverView->setSelectionBehavior(QAbstractItemView::SelectRows);

    QHBoxLayout *buttons = new QHBoxLayout();
    buttons->addWidget(m_logoutButton);
    buttons->addStretch();
    buttons->addWidget(m_playButton);

    QVBoxLayout *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_serverView);
    layout->addLayout(buttons);

    connect(m_serverView, &QTableView::clicked, this, &ServerSelectionWidget::selectServer);
    connect(m_serverView, &QTableView::activated, this, &ServerSelectionWidget::playOnServer);
    connect(m_logoutButton, &QPushButton::clicked, launcher, &Launcher::toLoginEntry);
    connect(m_playButton, &QPushButton::clicked, this,
            &ServerSelectionWidget::playOnSelectedServer);
    connect(launcher, &Launcher::serverListUpdated, this, &ServerSelectionWidget::updateServerList);
}

void ServerSelectionWidget::selectServer(QModelIndex index)
{
    // The view's row number serves directly as the server index, so a sorting or filtering proxy
    // between them would pick the wrong server.
    m_launcher->servers()->setCurrentServerIndex(index.isValid() ? index.row() : -1);
    QItemSelectionModel *selection = m_serverView->selectionModel();
    if (!index.isValid()) {
        selection->clearSelection();
        return;
    }
    const QAbstractItemModel *model = m_serverView->model();
    // The selection model ignores the view's row behaviour, so the range is spelt out: row 2 of a
    // four-column table runs from (2, 0) to (2, 3).
    const QModelIndex first = model->index(index.row(), 0);
    const QModelIndex last = model->index(index.row(), model->columnCount() - 1);
    selection->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
}

void ServerSelectionWidget::playOnServer(QModelIndex index)
{
    // Selecting first makes the check below apply to the activated row.
    selectServer(index);
    if (m_launcher->servers()->currentServer())
        emit playRequested();
}

void ServerSelectionWidget::playOnSelectedServer()
{
    if (m_launcher->servers()->currentServer())
        emit playRequested();
}

void ServerSelectionWidget::updateServerList()
{
    // Every update moves the selection back to the first row; an invalid index, as from an empty
    // table, clears it.
    selectServer(m_serverView->model()->index(0, 0));
    m_serverView->resizeColumnsToContents();
}
