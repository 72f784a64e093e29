#ifndef TARVANE_TESTS_NETWORK_QTPRINTERS_H
#define TARVANE_TESTS_NETWORK_QTPRINTERS_H

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << "0x" << bytes.toHex().toStdString();
}

#endif
