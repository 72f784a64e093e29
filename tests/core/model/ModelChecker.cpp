/*
 * Swaps the process-wide Qt message handler while a checker lives and keeps the "qt.modeltest"
 * messages in a static list, which the destructor empties for the next checker.
 */
#include "ModelChecker.h"

#include <cstring>

QStringList ModelChecker::s_failures;

// m_previous is declared before m_tester, so the handler is in place before the tester is
// constructed and can report anything.
ModelChecker::ModelChecker(QAbstractItemModel *model)
    : m_previous(qInstallMessageHandler(&ModelChecker::handleMessage)),
      m_tester(model, QAbstractItemModelTester::FailureReportingMode::Warning)
{}

ModelChecker::~ModelChecker()
{
    qInstallMessageHandler(m_previous);
    s_failures.clear();
}

void ModelChecker::handleMessage(QtMsgType, const QMessageLogContext &context,
                                 const QString &message)
{
    if (context.category && std::strcmp(context.category, "qt.modeltest") == 0)
        s_failures.append(message);
}
