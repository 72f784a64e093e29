#ifndef TARVANE_TOOLS_TESTSERVER_TESTPAYLOAD_H
#define TARVANE_TOOLS_TESTSERVER_TESTPAYLOAD_H

#include <QByteArray>
#include <QString>

// An application payload under construction: the little-endian opcode, then a
// zero-filled body written at fixed offsets or appended field by field. Out
// of range writes grow the body, so a layout mistake shows as a wrong size
// rather than as memory damage.
class TestPayload
{
public:
    TestPayload(quint16 opcode, int bodySize);

    int bodySize() const { return m_bytes.size() - 2; }
    const QByteArray &bytes() const { return m_bytes; }

    void setU8(int offset, quint8 value);
    void setU16(int offset, quint16 value);
    void setU32(int offset, quint32 value);
    void setFloat(int offset, float value);
    // Latin-1 text in a field of fieldLength bytes, cut so its NUL fits.
    void setText(int offset, const QString &text, int fieldLength);
    void setBytes(int offset, const QByteArray &bytes);

    void appendU32(quint32 value);
    // Latin-1 text and its NUL.
    void appendText(const QString &text);
    void appendBytes(const QByteArray &bytes);

private:
    void reserve(int end);

    QByteArray m_bytes;
};

#endif
