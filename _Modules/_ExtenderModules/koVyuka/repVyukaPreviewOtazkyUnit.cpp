/*
 * Creates the question-preview report and loads its template from the Qt resource path. A template
 * that cannot be loaded throws a koException naming the report and the loader's error, so a form
 * never exists without its template.
 */
#include "repVyukaPreviewOtazkyUnit.h"

#include "frmVyukaVMRes.h"
#include "koVyukaVariaceRes.h"

#include <koException.h>
#include <koReport.h>

TrepVyukaPreviewOtazky::TrepVyukaPreviewOtazky(QObject *aOwner)
    : QObject(aOwner), repPreviewOtazky(new TkoReport(this))
{
    setObjectName(QStringLiteral("repVyukaPreviewOtazky"));
    repPreviewOtazky->setObjectName(QStringLiteral("repPreviewOtazky"));
    QString error;
    // The resource path is fixed and compiled into the package.
    if (!repPreviewOtazky->LoadFromFile(QStringLiteral(":/koVyuka/reports/repVyukaPreviewOtazky.rtm"), &error))
        throw koException(QString::fromUtf8(_STR_VAR_ReportNotLoaded).arg(QString::fromUtf8(_STR_VM_PreviewReportName), error));
}

TrepVyukaPreviewOtazky::~TrepVyukaPreviewOtazky() = default;
