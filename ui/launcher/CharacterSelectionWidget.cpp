/*
 * Shows the launcher's character model as a table and keeps the launcher's current character in
 * step with the row that is clicked. Clicks, activated rows and list updates all go through
 * selectCharacter, which sets the current character first and the highlight second. Entering the
 * zone is only asked for, by a signal, and only while the launcher has a current character.
 */
#include "ui/launcher/CharacterSelectionWidget.h"

#include "network/launcher/Launcher.h"

#include <QHBoxLayout>
#include <QItemSelection>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The table and buttons are made without a parent; adding them to the layout of this widget makes
// them its children, which it then deletes.
CharacterSelectionWidget::CharacterSelectionWidget(Launcher *launcher, QWidget *parent)
    : QWidget(parent), m_launcher(launcher), m_characterView(new QTableView()),
      m_backButton(new QPushButton("Back")), m_playButton(new QPushButton("Enter Zone"))
{
    m_characterView->setModel(launcher->characters());
    m_characterView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_characterView->setSelectionBehavior(QAbstractItemView::SelectRows);

    QHBoxLayout *buttons = new QHBoxLayout();
    buttons->addWidget(m_backButton);
    buttons->addStretch();
    buttons->addWidget(m_playButton);

    QVBoxLayout *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_characterView);
    layout->addLayout(buttons);

    connect(m_characterView, &QTableView::clicked, this,
            &CharacterSelectionWidget::selectCharacter);
    connect(m_characterView, &QTableView::activated, this,
            &CharacterSelectionWidget::playCharacter);
    connect(m_backButton, &QPushButton::clicked, launcher, &Launcher::toServerSelection);
    connect(m_playButton, &QPushButton::clicked, this,
            &CharacterSelectionWidget::playSelectedCharacter);
    connect(launcher, &Launcher::characterListUpdated, this, &CharacterSelectionWidget::updateList);
}

void CharacterSelectionWidget::selectCharacter(QModelIndex index)
{
    m_launcher->characters()->setCurrentIndex(index.isValid() ? index.row() : -1);
    QItemSelectionModel *selection = m_characterView->selectionModel();
    if (!index.isValid()) {
        selection->clearSelection();
        return;
    }
    // Selecting through the selection model bypasses the view's whole-row behaviour, so the range
    // is spelled out from the first to the last column. With 4 columns, row 2 is selected from (2,
    // 0) to (2, 3).
    const QAbstractItemModel *model = m_characterView->model();
    const QModelIndex first = model->index(index.row(), 0);
    const QModelIndex last = model->index(index.row(), model->columnCount() - 1);
    selection->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
}

void CharacterSelectionWidget::playCharacter(QModelIndex index)
{
    selectCharacter(index);
    // An invalid index has just set the current row to -1, so the launcher is asked again before
    // the signal goes out.
    if (m_launcher->characters()->current())
        emit playRequested();
}

void CharacterSelectionWidget::playSelectedCharacter()
{
    if (m_launcher->characters()->current())
        emit playRequested();
}

void CharacterSelectionWidget::updateList()
{
    // Each update moves the choice back to the first row. For an empty list Qt's table models give
    // an invalid index here, which clears the choice.
    selectCharacter(m_characterView->model()->index(0, 0));
    m_characterView->resizeColumnsToContents();
}
