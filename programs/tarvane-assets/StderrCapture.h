#ifndef TARVANE_PROGRAMS_TARVANE_ASSETS_STDERRCAPTURE_H
#define TARVANE_PROGRAMS_TARVANE_ASSETS_STDERRCAPTURE_H

#include <QString>
#include <QStringList>

#include <cstdio>
#include <sys/types.h>

// Collects what is printed to standard error while it lives, so that the loaders' messages
// (which end without a newline) can become part of the lines of ours.
class StderrCapture
{
public:
    enum Mode
    {
        // Only collected: they show in our line instead.
        Hold,
        // Nothing is held back: a helper process passes every byte on to standard error as
        // it comes, and since it outlives us, an abort or a sanitizer report still reaches
        // the terminal.
        PassOn
    };

    explicit StderrCapture(Mode mode = Hold);
    ~StderrCapture();

    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Ends the capture and returns the text, trimmed, with line breaks
    // turned into spaces; later calls return the same text.
    QString finish();
    // The lines of the text, each trimmed, without empty ones; ends the capture.
    QStringList lines();

private:
    int m_saved;
    std::FILE *m_file;
    pid_t m_passer;
    bool m_finished;
    QString m_raw;
    QString m_text;
};

#endif
