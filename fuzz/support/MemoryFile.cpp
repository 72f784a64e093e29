/*
 * Keeps one memfd open for the object's lifetime and exposes it as a /proc/self/fd path.
 */
#include "fuzz/support/MemoryFile.h"

#include <sys/mman.h>
#include <unistd.h>

MemoryFile::MemoryFile(const char *name)
{
    m_fd = memfd_create(name, MFD_CLOEXEC);
    if (m_fd >= 0)
        m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

MemoryFile::~MemoryFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool MemoryFile::write(const void *data, size_t size)
{
    // Emptying the file first drops the tail of a longer earlier input.
    if (m_fd < 0 || ftruncate(m_fd, 0) != 0)
        return false;
    const auto *bytes = static_cast<const char *>(data);
    size_t done = 0;
    // pwrite may store fewer bytes than asked, so the loop resumes at done.
    while (done < size) {
        const ssize_t n = pwrite(m_fd, bytes + done, size - done, off_t(done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}
