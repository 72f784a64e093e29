#ifndef TARVANE_PROGRAMS_TARVANE_ASSETS_STDERRCAPTURE_H
#define TARVANE_PROGRAMS_TARVANE_ASSETS_STDERRCAPTURE_H

#include <QString>

#include <cstdio>

// Collects what the loaders print to standard error while it lives, so that
// their messages (which end without a newline) become part of one line of
// ours instead of running into it.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();

    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Ends the capture and returns the text, trimmed, with line breaks
    // turned into spaces; later calls return the same text.
    QString finish();

private:
    int m_saved;
    std::FILE *m_file;
    bool m_finished;
    QString m_text;
};

#endif
