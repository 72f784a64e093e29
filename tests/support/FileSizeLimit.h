#ifndef TARVANE_TESTS_SUPPORT_FILESIZELIMIT_H
#define TARVANE_TESTS_SUPPORT_FILESIZELIMIT_H

#include <csignal>

#include <sys/resource.h>

// A full disk for the files this process writes while it lives: a write that would make a
// file larger than the limit fails (EFBIG) instead of stopping the process, as on a full file
// system. The old limit and signal handling come back when it goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False when the system refused the limit.
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
    bool m_active = false;
};

#endif
