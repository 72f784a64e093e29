/*
 * Adds the login server's address, port and user name to the shared viewer options, checks them
 * and later puts them into the launcher window. parse() comes first, since apply() only reads the
 * fields. An option that was not given leaves its field empty or 0, and apply() then keeps what
 * the login page already shows.
 */
#include "ui/launcher/LauncherOptions.h"

#include "core/cli/CommandLine.h"
#include "game/core/Game.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/launcher/LoginWidget.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

const char *const LauncherOptions::PROGRAM = "TarvaneLauncher";

bool LauncherOptions::parse(const QStringList &arguments, CommandLine &line)
{
    ViewerOptions::addTo(line);
    line.addOption({QStringLiteral("host"), QStringLiteral("Numeric address of the login server."),
                    QStringLiteral("ADDRESS")});
    line.addOption(
        {QStringLiteral("port"), QStringLiteral("Port of the login server."), QStringLiteral("N")});
    line.addOption({QStringLiteral("user"),
                    QStringLiteral("User name; the password is only typed in the window."),
                    QStringLiteral("NAME")});
    if (!line.parse(arguments) || !read(line))
        return false;
    if (line.isSet(QStringLiteral("host"))) {
        host = line.value(QStringLiteral("host"));
        // The text is parsed without a name lookup, so a host name such as localhost is refused,
        // and so is an empty value.
        if (QHostAddress(host).isNull())
            return line.fail(QStringLiteral("--host takes a numeric address, not '%1'").arg(host));
    }
    if (line.isSet(QStringLiteral("port"))) {
        bool ok = false;
        port = line.value(QStringLiteral("port")).toInt(&ok);
        // 0 has to be refused here: apply() takes it for a port that was not given and would drop
        // it silently.
        if (!ok || port < 1 || port > 65535)
            return line.fail(QStringLiteral("--port takes a number from 1 to 65535"));
    }
    if (line.isSet(QStringLiteral("user"))) {
        user = line.value(QStringLiteral("user"));
        if (user.isEmpty())
            return line.fail(QStringLiteral("--user needs a name"));
    }
    return true;
}

void LauncherOptions::apply(Game *game, LauncherWindow *window) const
{
    if (!assets.isEmpty())
        game->useAssetPathForThisRun(assets);
    LoginWidget *login = window->loginPage();
    if (!host.isEmpty())
        login->hostEdit()->setText(host);
    if (port != 0)
        login->portEdit()->setText(QString::number(port));
    if (!user.isEmpty())
        login->userEdit()->setText(user);
    if (size.isValid())
        window->resize(size);
    if (screenshot.isEmpty())
        return;
    // The pages are plain widgets: once the window is shown, the next round of events has
    // painted it.
    const QString file = screenshot;
    // The lambda holds its own copy of the file name, as it runs later from the event loop. With
    // the window as context, it is not called once the window is gone.
    QTimer::singleShot(0, window, [window, file] {
        const bool saved = window->grab().save(file, "PNG", 0);
        if (!saved)
            std::fprintf(stderr, "screenshot not written: cannot write '%s'\n", qPrintable(file));
        // exit() needs a running event loop, one more reason to do this from the timer.
        QCoreApplication::exit(saved ? 0 : 1);
    });
}
