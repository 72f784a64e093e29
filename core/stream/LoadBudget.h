#ifndef TARVANE_CORE_STREAM_LOADBUDGET_H
#define TARVANE_CORE_STREAM_LOADBUDGET_H

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

// What one load (a zone, a pack, an export) may allocate for data whose size a file states.
// Every such allocation is claimed first: it must not be larger than the bytes of the file
// that describe it could honestly grow into (their count times the kind's expansion), nor
// take the load past its limit. A refused claim prints one line naming the file, the part
// of it and the size asked for, and the caller fails that part instead of allocating.
//
// Claims add up until the next reset(); threads may claim at the same time.
class LoadBudget
{
public:
    enum Kind
    {
        // Uncompressed archive entries, from the compressed bytes of the archive.
        ArchiveEntries,
        // A world file's string table and encoded names, from their own bytes.
        Strings,
        // Fragment objects, from the world file's fragment area.
        Fragments,
        // Lists of a fragment body (vertices, indices, colours...), from the body.
        FragmentLists,
        // Decoded region visibility, from the coded lists.
        Visibility,
        // Per-vertex colours of placed objects, from the objects' world file.
        ObjectColors,
        // Decoded texture pixels, from the image file.
        TexturePixels,
        // A texture array's layers with their mipmaps, from the images' pixels.
        TextureLayers,
        // Buffers of an export, from the loaded data they are built from.
        ExportBuffers
    };

    static constexpr quint64 DEFAULT_LIMIT = quint64(1) << 30;

    // Bytes that one stored byte of a kind may honestly become.
    static quint64 expansion(Kind kind);
    static const char *kindName(Kind kind);

    // The budget of the process's loads.
    static LoadBudget &instance();

    LoadBudget();
    LoadBudget(const LoadBudget &) = delete;
    LoadBudget &operator=(const LoadBudget &) = delete;

    // The limit set with setLimit, or else the default one.
    quint64 limit() const;
    // A limit given for this run (a command-line option); it wins over the default, and 0
    // goes back to the default.
    void setLimit(quint64 bytes) { m_limit.store(bytes); }
    // The limit when none was set for the run (from the settings; DEFAULT_LIMIT unless set).
    void setDefaultLimit(quint64 bytes) { m_defaultLimit.store(bytes); }
    quint64 used() const { return m_used.load(); }
    // The claims refused since the last reset, and the line of the first.
    int refusals() const { return m_refusals.load(); }
    QString firstRefusal() const;

    // A new load begins: nothing is claimed.
    void reset();

    // True when bytes of that kind may be allocated for what of file, described by stored
    // bytes of it; they then count against the limit. Otherwise one line on standard
    // error, and false.
    bool claim(Kind kind, quint64 bytes, quint64 stored, const QString &file, const QString &what);
    // The same, for a description that is worth making only for the line of a refusal.
    bool claim(Kind kind, quint64 bytes, quint64 stored, const QString &file,
               const std::function<QString()> &what);

    // A size as "1073741824", "512M", "2G" (K, M, G: powers of 1024); false for anything
    // else or 0.
    static bool parseSize(const QString &text, quint64 *bytes);

private:
    void refuse(const QString &line);

    mutable QMutex m_mutex;
    QString m_firstRefusal;
    // 0 while none was set.
    std::atomic<quint64> m_limit;
    std::atomic<quint64> m_defaultLimit;
    std::atomic<quint64> m_used;
    std::atomic<int> m_refusals;
};

#endif
