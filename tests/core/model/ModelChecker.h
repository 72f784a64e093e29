#ifndef TARVANE_TESTS_CORE_MODEL_MODELCHECKER_H
#define TARVANE_TESTS_CORE_MODEL_MODELCHECKER_H

#include <QAbstractItemModelTester>
#include <QStringList>

// Runs Qt's model tester over a model for the checker's lifetime and collects
// every violation it reports, so that a test can expect none.
class ModelChecker
{
public:
    explicit ModelChecker(QAbstractItemModel *model);
    ~ModelChecker();

    QStringList failures() const { return s_failures; }

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext &context,
                              const QString &message);

    static QStringList s_failures;
    QtMessageHandler m_previous;
    QAbstractItemModelTester m_tester;
};

#endif
