#ifndef TARVANE_PROGRAMS_TARVANE_ASSETS_COMMANDOUTPUT_H
#define TARVANE_PROGRAMS_TARVANE_ASSETS_COMMANDOUTPUT_H

#include <QByteArray>
#include <QString>

class CommandLine;
class QIODevice;

// Where the commands of tarvane-assets write: their results to out, each failure as one line
// "tarvane-assets: PROBLEM" to err, and their progress to err while it is a terminal.
class CommandOutput
{
public:
    static const char *const PROGRAM;
    static const int RESULT_OK = 0;
    static const int RESULT_FAILURE = 1;
    static const int RESULT_USAGE = 2;

    CommandOutput(QIODevice *out, QIODevice *err);

    // A name as the lines show it: 'name'.
    static QString quoted(const QString &text);
    // "problem: detail", or the problem alone without a detail.
    static QString withDetail(const QString &problem, const QString &detail);

    void write(const QString &text);
    // The bytes as they are; false when they do not all go out.
    bool writeData(const QByteArray &data);
    // One failure line; the result is RESULT_FAILURE.
    int fail(const QString &problem);
    // One failure line for a command that goes on.
    void report(const QString &problem);
    // What a parse of the command line left to say (help, version, a usage problem), and its
    // exit code.
    int finish(const CommandLine &line);

    // By default only while standard error is a terminal.
    void setProgress(bool progress) { m_progress = progress; }
    bool progress() const { return m_progress; }
    // The share of a long command done so far, rewritten in place; never cancels.
    bool showShare(int done, int total);
    // A line rewritten in place; an empty one clears it.
    void showStatus(const QString &line);

private:
    QIODevice *m_out;
    QIODevice *m_err;
    bool m_progress;
    int m_shown = -1;
};

#endif
