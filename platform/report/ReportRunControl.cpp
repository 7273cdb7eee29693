/*
 * Shows progress at most once every 100 ms, counted from the run's first step, then aborts the run
 * by raising once it has been cancelled.
 */
#include "ReportRunControl.h"

#include "ReportError.h"
#include "koReportResStr.h"

void ReportRunControl::step(const QString &stage, qint64 done)
{
    if (progress && (!m_shown.isValid() || m_shown.elapsed() >= 100)) {
        m_shown.start();
        progress(stage, done);
    }
    if (m_cancelled)
        reportRaise(QString::fromUtf8(_STR_ReportCancelled));
}
