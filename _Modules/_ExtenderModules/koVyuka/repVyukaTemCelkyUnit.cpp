/*
 * Keeps one lazily created report form for thematic units and prints through the print-reports
 * module. The form is created on first use and can be destroyed and made again later.
 * PrintTemCelekDetail turns every failure into a message box.
 */
#include "repVyukaTemCelkyUnit.h"

#include "koVyukaResourcesUnit.h"
#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koPrintReportsIntfUnit.h>
#include <koReport.h>

#include <QDebug>

#include <memory>

namespace {

std::unique_ptr<TrepVyukaTemCelky> &instance()
{
    // A function-local static, so it is created on first call; a form that was not destroyed
    // earlier goes at program exit.
    static std::unique_ptr<TrepVyukaTemCelky> form;
    return form;
}

} // namespace

TrepVyukaTemCelky::TrepVyukaTemCelky(QObject *aOwner)
    : QObject(aOwner), repTemCelek(new TkoReport(this))
{
    setObjectName(QStringLiteral("repVyukaTemCelky"));
    repTemCelek->setObjectName(QStringLiteral("repTemCelek"));
    QString error;
    if (!repTemCelek->LoadFromFile(QStringLiteral(":/koVyuka/reports/repVyukaTemCelky.rtm"), &error))
        throw koException(QString::fromUtf8(_STR_ReportNotLoaded).arg(error));
}

TrepVyukaTemCelky::~TrepVyukaTemCelky() = default;

TrepVyukaTemCelky *repVyukaTemCelky()
{
    // After repVyukaTemCelkyDestroy the next call builds and loads the form again; a failed load
    // throws and leaves no form.
    if (!instance())
        instance() = std::make_unique<TrepVyukaTemCelky>();
    return instance().get();
}

void repVyukaTemCelkyDestroy()
{
    instance().reset();
}

void PrintTemCelekDetail(const QString &aIDs)
{
    try {
        // Without application services the call returns silently.
        if (!koAppServices)
            return;
        if (!koPrintReportsIntf->IsInstalled()) {
            ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_PrintReportsMissing), mtWarning, {mbOK});
            return;
        }
        TrepVyukaTemCelky *form = repVyukaTemCelky();
        // The ID list is passed through unchanged, together with the form's Params.
        koPrintReportsIntf->PrintReport(koVyuka, form->repTemCelek, aIDs, form->Params);
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    } catch (...) {
        qWarning() << "PrintTemCelekDetail: an unknown error";
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_PrintFailed), mtError, {mbOK});
    }
}
