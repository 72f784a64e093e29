#ifndef TARVANE_TESTS_SUPPORT_TESTHOME_H
#define TARVANE_TESTS_SUPPORT_TESTHOME_H

#include <QString>
#include <QTemporaryDir>

// A home folder of the test process's own, with its configuration, data, cache and runtime
// folders inside: made before the application object, so that neither the test nor any
// program it starts reads or writes the user's files. Removed when it goes.
class TestHome
{
public:
    TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    // False when no folder could be made; the environment is then unchanged.
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

#endif
