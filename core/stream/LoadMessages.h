#ifndef TARVANE_CORE_STREAM_LOADMESSAGES_H
#define TARVANE_CORE_STREAM_LOADMESSAGES_H

#include <QString>
#include <QStringList>

// The lines that loaders write about what they cannot read: an archive that does not open, a
// texture that does not decode, a model that is missing, a claim the load budget refuses.
// Each goes to standard error, and to every LoadMessages open at the time (on any thread, as
// loads hand work to other threads), so that a caller that loads something gets the lines back
// as values beside its result. One that holds them keeps them off standard error while open.
class LoadMessages
{
public:
    enum Mode
    {
        // Kept, and still written to standard error as they come.
        PassOn,
        // Kept only: the caller makes them part of a line of its own.
        Hold
    };

    explicit LoadMessages(Mode mode = PassOn);
    ~LoadMessages();
    LoadMessages(const LoadMessages &) = delete;
    LoadMessages &operator=(const LoadMessages &) = delete;

    // What a loader calls for each of its lines, without a line break.
    static void write(const QString &line);

    QStringList lines() const;
    // The lines joined by spaces; empty without any.
    QString text() const;

private:
    Mode m_mode;
    QStringList m_lines;
};

#endif
