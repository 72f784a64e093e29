#ifndef TARVANE_UI_LAUNCHER_LOGINWIDGET_H
#define TARVANE_UI_LAUNCHER_LOGINWIDGET_H

#include <QWidget>

class Launcher;
class QLabel;
class QLineEdit;
class QPushButton;

// The login page: user name, password and the login server's numeric address and port.
class LoginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LoginWidget(Launcher *launcher, QWidget *parent = nullptr);

    QLineEdit *userEdit() const { return m_userEdit; }
    QLineEdit *passwordEdit() const { return m_passwordEdit; }
    QLineEdit *hostEdit() const { return m_hostEdit; }
    QLineEdit *portEdit() const { return m_portEdit; }
    QPushButton *loginButton() const { return m_loginButton; }

signals:
    void loginEntered();

public slots:
    // Hands the fields to the launcher and asks to log in, only for a numeric host address
    // and a port number; host names are never looked up.
    void validateLogin();

private:
    Launcher *m_launcher;
    QLabel *m_userLabel;
    QLabel *m_passwordLabel;
    QLabel *m_hostLabel;
    QLineEdit *m_userEdit;
    QLineEdit *m_passwordEdit;
    QLineEdit *m_hostEdit;
    QLineEdit *m_portEdit;
    QPushButton *m_loginButton;
};

#endif
