/*
 * Turns a maker's command line into an output folder and an exit code. The constructor cannot
 * return a result, so it leaves one in m_status; run() checks that before it calls seeds(), and
 * save() does not check it again.
 */
#include "fuzz/support/SeedDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

SeedDirectory::SeedDirectory(int argc, char **argv)
{
    // An option such as --help is no folder to fill.
    if (argc != 2 || argv[1][0] == '-') {
        const QString program = QFileInfo(QFile::decodeName(argc > 0 ? argv[0] : "")).fileName();
        std::fprintf(stderr, "usage: %s OUTDIR\n", qPrintable(program));
        m_status = RESULT_USAGE;
        return;
    }
    m_path = QFile::decodeName(argv[1]);
    if (!QDir().mkpath(m_path)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        m_status = RESULT_FAILURE;
    }
}

int SeedDirectory::run(int argc, char **argv,
                       const std::function<bool(const SeedDirectory &)> &seeds)
{
    // Comes first because Qt takes argc by reference and may remove options of its own from the
    // arguments.
    QCoreApplication app(argc, argv);
    const SeedDirectory out(argc, argv);
    if (out.status() != RESULT_OK)
        return out.status();
    return seeds(out) ? RESULT_OK : RESULT_FAILURE;
}

bool SeedDirectory::save(const QString &name, const QByteArray &data) const
{
    QFile file(QDir(m_path).filePath(name));
    // QFile buffers its writes, so a full disk may show only at flush(); a short write fails too.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size() &&
        file.flush())
        return true;
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file.fileName()),
                 qPrintable(file.errorString()));
    return false;
}
