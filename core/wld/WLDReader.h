#ifndef TARVANE_CORE_WLD_WLDREADER_H
#define TARVANE_CORE_WLD_WLDREADER_H

#include "core/stream/LoadBudget.h"
#include "core/stream/StreamReader.h"

#include <QtGlobal>

class QByteArray;
class QIODevice;
class QString;
class WLDData;
class WLDFragment;
class WLDFragmentRef;

// The reader that WLD files and fragment bodies are read with. On top of the
// StreamReader format characters it knows:
//   "R"  a WLDFragmentRef, resolved from a signed 32-bit reference number;
//   "r"  a bare WLDFragment pointer from the same, null unless the number
//        names a fragment.
// Both read 4 bytes and need an attached WLDData. Their
// fieldSize is the size of what they store (sizeof(WLDFragmentRef) and
// sizeof(WLDFragment *)), so that unpackStruct and unpackArray place the
// fields they follow correctly; it is not the 4 bytes they consume. Records
// mixing these with 32-bit fields may need padding, so read references with
// unpackFields or unpackField rather than into packed structs.
class WLDReader : public StreamReader
{
public:
    WLDReader(QIODevice *device, WLDData *wld);
    // A reader over the size bytes at data, which must outlive it.
    WLDReader(const char *data, unsigned int size, WLDData *wld);

    WLDData *wld() const { return m_wld; }
    void setWld(WLDData *wld) { m_wld = wld; }
    // The fragment whose body is being read, for the lines that name it; may be null.
    void setFragment(WLDFragment *fragment) { m_fragment = fragment; }
    // Claims bytes of a kind for the fragment being read, described by stored bytes of its
    // body (LoadBudget::claim); true without a WLDData to name the file.
    bool claim(LoadBudget::Kind kind, quint64 bytes, quint64 stored) const;

    bool unpackField(char type, void *destination) override;

    bool readReference(WLDFragmentRef *reference);
    bool readFragmentReference(WLDFragment **fragment);

    // Reads length bytes and XOR-decodes them. Fails, before allocating,
    // when the device holds fewer bytes.
    bool readEncodedData(unsigned int length, QByteArray *data);
    // readEncodedData, then the text before the first NUL, as 8-bit text.
    bool readEncodedString(unsigned int length, QString *text);

protected:
    unsigned int fieldSize(char type) const override;

private:
    WLDData *m_wld;
    WLDFragment *m_fragment = nullptr;
};

#endif
