/*
 * Reads the launcher's options on top of the general viewer options and later carries them over to
 * the game and the window. Parsing checks each value and resolves the host, so that a bad one ends
 * the program with a message before the login page is filled. The steps have an order: parse
 * first, then useAssets before an asset directory is needed, then apply on the finished window.
 */
#include "ui/launcher/LauncherOptions.h"

#include "core/cli/CommandLine.h"
#include "game/core/Game.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/launcher/LoginWidget.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

const char *const LauncherOptions::PROGRAM = "TarvaneLauncher";

namespace {

const int MAX_HOST_NAME = 253;

} // namespace

bool LauncherOptions::parse(const QStringList &arguments, CommandLine &line)
{
    ViewerOptions::addTo(line);
    line.addOption({QStringLiteral("host"),
                    QStringLiteral("Login server, by name (localhost) or address (127.0.0.1)."),
                    QStringLiteral("HOST")});
    line.addOption(
        {QStringLiteral("port"), QStringLiteral("Port of the login server."), QStringLiteral("N")});
    line.addOption({QStringLiteral("user"),
                    QStringLiteral("User name; the password is only typed in the window."),
                    QStringLiteral("NAME")});
    // The options must all be declared before the line is parsed, and the shared ones are read
    // only after that succeeds.
    if (!line.parse(arguments) || !read(line))
        return false;
    if (line.isSet(QStringLiteral("host"))) {
        QString problem;
        host = resolveHost(line.value(QStringLiteral("host")), &problem);
        if (host.isEmpty())
            return line.fail(QStringLiteral("--host: %1").arg(problem));
    }
    if (line.isSet(QStringLiteral("port"))) {
        bool ok = false;
        port = line.value(QStringLiteral("port")).toInt(&ok);
        // Text such as "80x" fails the conversion, and 0 and 65536 fall outside the range.
        // Refusing 0 keeps that value free to mean that no port was given.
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

QString LauncherOptions::resolveHost(const QString &name, QString *problem)
{
    // A literal address needs no lookup and is returned as it was typed.
    if (!QHostAddress(name).isNull())
        return name;
    // The first label starts with a letter or digit and has up to 63 characters; further labels
    // have 1 to 63, and one closing dot is allowed. So "localhost" passes, while "my_host" and
    // "a..b" are refused before any lookup.
    static const QRegularExpression hostName(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9-]{1,63})*\\.?$"));
    if (name.size() > MAX_HOST_NAME || !hostName.match(name).hasMatch()) {
        *problem = QStringLiteral("'%1' is neither a host name nor an address").arg(name);
        return QString();
    }
    // This lookup blocks until it has an answer, which holds up the start of the program but no
    // window.
    const QHostInfo info = QHostInfo::fromName(name);
    // The login page takes one address; IPv4 first, as local servers listen there.
    QHostAddress chosen;
    for (const QHostAddress &address : info.addresses()) {
        if (chosen.isNull() || (address.protocol() == QAbstractSocket::IPv4Protocol &&
                                chosen.protocol() != QAbstractSocket::IPv4Protocol))
            chosen = address;
    }
    if (chosen.isNull()) {
        *problem = QStringLiteral("cannot find the host '%1': %2").arg(name, info.errorString());
        return QString();
    }
    return chosen.toString();
}

void LauncherOptions::useAssets(Game *game) const
{
    if (!assets.isEmpty())
        game->useAssetPathForThisRun(assets);
}

void LauncherOptions::apply(LauncherWindow *window) const
{
    LoginWidget *login = window->loginPage();
    // Options that were not given leave the page's own values alone.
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
    // The path is captured by value because the timer fires after this method has returned. The
    // window is the timer's context, so nothing runs if it is destroyed first.
    QTimer::singleShot(0, window, [window, file] {
        const bool saved = window->grab().save(file, "PNG", 0);
        if (!saved)
            std::fprintf(stderr, "%s: screenshot not written: cannot write '%s'\n", PROGRAM,
                         qPrintable(file));
        // The exit code tells a calling script whether the picture was written: 0 if so, 1 if not.
        QCoreApplication::exit(saved ? 0 : 1);
    });
}
