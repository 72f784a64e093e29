#ifndef TARVANE_TOOLS_TESTSERVER_TESTBODYREADER_H
#define TARVANE_TOOLS_TESTSERVER_TESTBODYREADER_H

#include <QByteArray>

// Reads a message body from the client. Every read is bounded by the body;
// a read past its end or a text without NUL clears ok() and yields zero or an
// empty text, so a handler checks ok() once after reading all its fields.
class TestBodyReader
{
public:
    explicit TestBodyReader(const QByteArray &body) : m_body(body) {}

    bool ok() const { return m_ok; }
    int left() const { return m_body.size() - m_pos; }

    void seek(int offset);
    quint8 u8();
    quint16 u16();
    quint32 u32();
    float f32();
    // fieldLength 0: text up to and including its NUL; otherwise a field of
    // that many bytes whose NUL must lie within it.
    QByteArray text(int fieldLength = 0);

private:
    bool need(int count);

    QByteArray m_body;
    int m_pos = 0;
    bool m_ok = true;
};

#endif
