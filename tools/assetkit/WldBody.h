#ifndef TARVANE_TOOLS_ASSETKIT_WLDBODY_H
#define TARVANE_TOOLS_ASSETKIT_WLDBODY_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class WldWriter;

// Builds the body of one WLD fragment: values appended in file order,
// little-endian, with no padding. Every write returns the body, so fields
// chain in the order of the format they mirror:
//
//   body.u32(flags).u32(count).ref(paletteId).f32(x).f32(y).f32(z);
//
// Typed fragment writers are built on it: a free function (or a small Wld*
// class) that takes the WldWriter and the fragment's fields, fills a WldBody
// made for that writer in file order and hands it to
// WldWriter::addFragment, returning the new fragment's ID:
//
//   unsigned int addBitmapName(WldWriter &wld, const QString &name,
//                              const QByteArray &fileName)
//   {
//       const int length = fileName.size() + 1;
//       WldBody body(&wld);
//       body.u32(1).u16(quint16(length)).encodedString(fileName, length);
//       return wld.addFragment(0x03, name, body);
//   }
//
// Counts that are only known after the items are written can be patched in
// place: note position() before writing a placeholder, then putU32 there.
class WldBody
{
public:
    // A body that writes references by name needs the writer whose string
    // table holds the names; other bodies can do without one.
    explicit WldBody(WldWriter *writer = nullptr);

    WldBody &u8(quint8 value);
    WldBody &i8(qint8 value);
    WldBody &u16(quint16 value);
    WldBody &i16(qint16 value);
    WldBody &u32(quint32 value);
    WldBody &i32(qint32 value);
    WldBody &f32(float value);

    // A reference to the fragment with that ID: the stored number is ID + 1.
    WldBody &ref(unsigned int id);
    // The reference number 0: no fragment.
    WldBody &noRef();
    // A reference by name: the string is added to the writer's table and the
    // negated offset is stored. Without a writer, 0 is stored.
    WldBody &nameRef(const QString &name);

    // The text's Latin-1 bytes and a NUL, padded with NULs (or cut) to length
    // bytes, XOR-encoded from key position 0. A negative length means the
    // text's length plus one.
    WldBody &encodedString(const QString &text, int length = -1);
    WldBody &bytes(const QByteArray &raw);

    // Overwrites four bytes already written at offset; ignored past the end.
    WldBody &putU32(int offset, quint32 value);

    int position() const { return m_data.size(); }
    const QByteArray &data() const { return m_data; }

private:
    WldWriter *m_writer;
    QByteArray m_data;
};

#endif
