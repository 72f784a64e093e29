#ifndef TARVANE_FUZZ_SUPPORT_SEEDDIRECTORY_H
#define TARVANE_FUZZ_SUPPORT_SEEDDIRECTORY_H

#include <QByteArray>
#include <QString>

#include <functional>

// The output folder of a seed-corpus maker, from its one argument OUTDIR; made when missing.
// Anything else, an option included, is a wrong call. Problems are printed as one line on
// standard error.
class SeedDirectory
{
public:
    static const int RESULT_OK = 0;
    static const int RESULT_FAILURE = 1;
    static const int RESULT_USAGE = 2;

    SeedDirectory(int argc, char **argv);

    // The whole of a maker's main(): a Qt application object, the folder from the arguments,
    // then seeds(), which says whether every seed was saved. Returns the exit code.
    static int run(int argc, char **argv, const std::function<bool(const SeedDirectory &)> &seeds);

    // RESULT_OK, or the exit code for a wrong call or a folder that cannot be made.
    int status() const { return m_status; }
    // False, with the reason printed, when the file cannot be written.
    bool save(const QString &name, const QByteArray &data) const;

private:
    QString m_path;
    int m_status = RESULT_OK;
};

#endif
