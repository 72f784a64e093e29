#ifndef TARVANE_FUZZ_SUPPORT_MEMORYFILE_H
#define TARVANE_FUZZ_SUPPORT_MEMORYFILE_H

#include <QString>

#include <cstddef>
#include <cstdint>

// A file that lives only in memory, reachable by a path, so that readers that open paths can
// be fed each input without anything being left on disk, even when the process dies.
class MemoryFile
{
public:
    explicit MemoryFile(const char *name);
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    bool isValid() const { return m_fd >= 0; }
    // Replaces the whole contents.
    bool write(const void *data, size_t size);
    // Opened afresh by each reader, with its own offset.
    const QString &path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

#endif
