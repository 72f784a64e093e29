/*
 * Seeds the edit fields from the launcher and, on a Login click or Enter in the password field,
 * checks the address and port. Input that passes is written back to the launcher before
 * loginEntered is emitted, so a slot run by the signal finds the new values there. Input that
 * fails ends the attempt silently, with no signal.
 */
#include "ui/launcher/LoginWidget.h"

#include "network/launcher/Launcher.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const int LABEL_COLUMN_WIDTH = 200;
const int PORT_EDIT_WIDTH = 100;
const int MAX_PORT = 65535;

} // namespace

// The initialisers already read from the launcher, so it must not be null. The child widgets start
// without a parent and get this one through the layouts.
LoginWidget::LoginWidget(Launcher *launcher, QWidget *parent)
    : QWidget(parent), m_launcher(launcher), m_userLabel(new QLabel("User name:")),
      m_passwordLabel(new QLabel("Password:")), m_hostLabel(new QLabel("Login server:")),
      m_userEdit(new QLineEdit(launcher->userName())),
      m_passwordEdit(new QLineEdit(launcher->password())),
      m_hostEdit(new QLineEdit(launcher->loginHost().toString())),
      m_portEdit(new QLineEdit(QString::number(launcher->loginPort()))),
      m_loginButton(new QPushButton("Login"))
{
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_portEdit->setMaximumWidth(PORT_EDIT_WIDTH);

    QGridLayout *grid = new QGridLayout();
    grid->addWidget(m_userLabel, 0, 0);
    // Spans columns 1 and 2, which the server row splits between host and port.
    grid->addWidget(m_userEdit, 0, 1, 1, 2);
    grid->addWidget(m_passwordLabel, 1, 0);
    grid->addWidget(m_passwordEdit, 1, 1, 1, 2);
    grid->addWidget(m_hostLabel, 2, 0);
    grid->addWidget(m_hostEdit, 2, 1);
    grid->addWidget(m_portEdit, 2, 2);
    grid->setColumnMinimumWidth(0, LABEL_COLUMN_WIDTH);
    grid->setColumnStretch(1, 1);

    QHBoxLayout *buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_loginButton);

    QVBoxLayout *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The size hint comes from the layout, so this has to follow the adding of all rows.
    setFixedHeight(sizeHint().height());

    connect(m_loginButton, &QPushButton::clicked, this, &LoginWidget::validateLogin);
    // The password is typed last: Enter there logs in.
    connect(m_passwordEdit, &QLineEdit::returnPressed, this, &LoginWidget::validateLogin);
}

void LoginWidget::validateLogin()
{
    QHostAddress address;
    if (!address.setAddress(m_hostEdit->text().trimmed()))
        return;
    bool ok = false;
    // Base 10 is fixed, so "0x50" is refused rather than read as 80.
    const int port = m_portEdit->text().trimmed().toInt(&ok, 10);
    // A port beyond 16 bits would be cut to another one.
    if (!ok || port <= 0 || port > MAX_PORT)
        return;
    // Nothing is stored until both checks have passed, so a refused form leaves the launcher
    // unchanged.
    m_launcher->setUserName(m_userEdit->text());
    m_launcher->setPassword(m_passwordEdit->text());
    m_launcher->setLoginHost(address);
    m_launcher->setLoginPort(port);
    emit loginEntered();
}
