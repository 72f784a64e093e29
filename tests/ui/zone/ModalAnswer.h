#ifndef TARVANE_TESTS_UI_ZONE_MODALANSWER_H
#define TARVANE_TESTS_UI_ZONE_MODALANSWER_H

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>

#include <functional>

// Picks a file or folder as typing its name would. A file dialog ignores selectFile() while
// its name field has the focus, which on a busy display it may get before the answer comes.
inline void chooseFile(QFileDialog *dialog, const QString &path)
{
    if (QWidget *focused = dialog->focusWidget())
        focused->clearFocus();
    dialog->selectFile(path);
}

// Answers every modal dialog of type T that opens while it lives, so that code which runs a
// dialog's exec() can be driven without blocking. Counts the dialogs it answered.
template <class T>
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(T *)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!dialog || dialog == m_last)
                return;
            m_last = dialog;
            m_count++;
            m_answer(dialog);
        });
        m_timer.start(10);
    }

    int count() const { return m_count; }

private:
    std::function<void(T *)> m_answer;
    QTimer m_timer;
    T *m_last = nullptr;
    int m_count = 0;
};

#endif
