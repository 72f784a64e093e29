/*
 * Parses each input as a WLD file from memory, then reads every fragment that came out, first
 * through the plain list and then through the table by kind. An input that does not load ends the
 * run quietly and is no finding.
 */
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentTable.h"
#include "fuzz/support/FuzzLoad.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Wraps the fuzzer's bytes without copying them, so they must outlive the buffer, which is
    // opened for reading only.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    FuzzLoad::begin();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<WLDData> wld(WLDData::fromStream(&buffer));
    if (!wld) {
        return 0;
    }
    // Volatile, so that the compiler cannot drop the reads below as unused.
    volatile size_t sink = 0;
    for (const WLDFragment *fragment : wld->fragments()) {
        if (fragment) {
            sink = sink + size_t(fragment->name().size()) + fragment->kind() + fragment->ID();
        }
    }
    const WLDFragmentTable *table = wld->table();
    for (unsigned int kind = 0; kind < WLDData::MAX_FRAGMENT_KINDS; ++kind) {
        for (unsigned int i = 0; i < table->count(kind); ++i) {
            sink = sink + size_t(table->fragment(kind, i)->name().size());
        }
    }
    return 0;
}
