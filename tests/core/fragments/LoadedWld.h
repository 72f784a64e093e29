#ifndef TARVANE_TESTS_CORE_FRAGMENTS_LOADEDWLD_H
#define TARVANE_TESTS_CORE_FRAGMENTS_LOADEDWLD_H

#include "core/wld/WLDData.h"
#include "core/wld/WLDFragment.h"
#include "tools/assetkit/WldWriter.h"

#include <QBuffer>
#include <QByteArray>

#include <memory>

// A WLD file written by the kit and loaded back, with typed access to its
// fragments by ID.
class LoadedWld
{
public:
    explicit LoadedWld(const WldWriter &writer) : LoadedWld(writer.toByteArray()) {}
    explicit LoadedWld(const QByteArray &bytes) : m_bytes(bytes)
    {
        QBuffer buffer(&m_bytes);
        buffer.open(QIODevice::ReadOnly);
        m_wld.reset(WLDData::fromStream(&buffer));
    }

    WLDData *wld() const { return m_wld.get(); }
    bool loaded() const { return m_wld != nullptr; }

    // The fragment with that ID as its class, or null when it has another kind.
    template <typename T>
    T *get(unsigned int id) const
    {
        if (!m_wld || int(id) >= m_wld->fragments().size()) {
            return nullptr;
        }
        WLDFragment *f = m_wld->fragments()[int(id)];
        return f && f->kind() == T::KIND ? static_cast<T *>(f) : nullptr;
    }
    WLDFragment *fragment(unsigned int id) const
    {
        return m_wld && int(id) < m_wld->fragments().size() ? m_wld->fragments()[int(id)] : nullptr;
    }

private:
    QByteArray m_bytes;
    std::unique_ptr<WLDData> m_wld;
};

#endif
