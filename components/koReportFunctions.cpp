#include "koReportFunctions.h"

#include "koApplicationServices.h"
#include "koFunctions.h"
#include "koReport.h"
#include "koReportInfo.h"
#include "koResStrComp.h"
#include "koUtils.h"

#include "ReportScript.h"

#include <QGuiApplication>

namespace {

TkoArgs argumentsOf(const QString &aParams)
{
    TkoArgs arguments;
    for (const QString &item : StringToList(aParams))
        arguments << TkoArg::cString(item);
    return arguments;
}

// Runs a module call by name; any error gives the fallback: a module that is not loaded, a function it does not
// declare or of another kind (which the call by name answers silently with an empty value) or an exception. A
// dialog the called function shows does not count against the script's time limit.
template <typename Call>
QVariant guarded(const QString &aModuleName, const QString &aFunctionName, const QString &aKind,
                 const QVariant &aFallback, Call aCall)
{
    if (!koAppServices)
        return aFallback;
    if (aModuleName.isEmpty() && aFunctionName.isEmpty())
        return {};
    if (!koAppServices->FunctionExists(aModuleName, aFunctionName, aKind))
        return aFallback;
    // A script runs for whoever shows the report: it reaches only what the logged-in user may use.
    if (!koAppServices->FunctionIsAllowed(nullptr, aModuleName, aFunctionName)) {
        qWarning("Report script: %s.%s refused: the user has no right to it", qPrintable(aModuleName),
                 qPrintable(aFunctionName));
        return aFallback;
    }
    ReportScript::ClockPause pause(ReportScript::running());
    try {
        return aCall();
    } catch (...) {
        // the report goes on with the neutral result; the services have shown or logged the error
        return aFallback;
    }
}

// Registers the functions when koComp is loaded.
const struct Registration
{
    Registration() { TkoReportFunctions::RegisterAll(); }
} kRegistration;

} // namespace

const QList<QPair<QString, QString>> &TkoReportFunctions::Signatures()
{
    static const QList<QPair<QString, QString>> signatures = {
        {"ExecuteProcedure", "procedure ExecuteProcedure(aModuleName: string; aFunctionName: string; aParams: string);"},
        {"ExecuteIntegerFunction", "function ExecuteIntegerFunction(aModuleName: string; aFunctionName: string; aParams: string): integer;"},
        {"ExecuteStringFunction", "function ExecuteStringFunction(aModuleName: string; aFunctionName: string; aParams: string): string;"},
        {"ExecuteBooleanFunction", "function ExecuteBooleanFunction(aModuleName: string; aFunctionName: string; aParams: string): boolean;"},
        {"PrintRecord", "function PrintRecord(aID: integer): boolean;"},
        {"GetReportParam", "function GetReportParam(aParamIndex: integer): string;"},
        {"UpdateQueryCriteria", "procedure UpdateQueryCriteria(aMainQueryName: string);"},
    };
    return signatures;
}

void TkoReportFunctions::RegisterAll()
{
    static TkoReportFunctions provider;
    for (const auto &[name, signature] : Signatures())
        ReportScript::registerFunction({QStringLiteral("Kolmar"), name, signature, &provider});
}

void TkoReportFunctions::ExecuteProcedure(const QString &aModuleName, const QString &aFunctionName, const QString &aParams)
{
    guarded(aModuleName, aFunctionName, TkoProcedure::StaticClassName(), {}, [&] {
        koAppServices->CallProcedure(nullptr, aModuleName, aFunctionName, argumentsOf(aParams));
        return QVariant();
    });
}

QVariant TkoReportFunctions::ExecuteIntegerFunction(const QString &aModuleName, const QString &aFunctionName, const QString &aParams)
{
    return guarded(aModuleName, aFunctionName, TkoIntegerFunction::StaticClassName(), -1, [&] {
        return QVariant(koAppServices->CallIntegerFunction(nullptr, aModuleName, aFunctionName, argumentsOf(aParams)));
    });
}

QVariant TkoReportFunctions::ExecuteStringFunction(const QString &aModuleName, const QString &aFunctionName, const QString &aParams)
{
    return guarded(aModuleName, aFunctionName, TkoStringFunction::StaticClassName(), QString(), [&] {
        return QVariant(koAppServices->CallStringFunction(nullptr, aModuleName, aFunctionName, argumentsOf(aParams)));
    });
}

QVariant TkoReportFunctions::ExecuteBooleanFunction(const QString &aModuleName, const QString &aFunctionName, const QString &aParams)
{
    return guarded(aModuleName, aFunctionName, TkoBooleanFunction::StaticClassName(), false, [&] {
        return QVariant(koAppServices->CallBooleanFunction(nullptr, aModuleName, aFunctionName, argumentsOf(aParams)));
    });
}

bool TkoReportFunctions::PrintRecord(int aID)
{
    const auto &records = gReportInfo.Records();
    return !records || records->contains(QString::number(aID));
}

QString TkoReportFunctions::GetReportParam(int aParamIndex)
{
    const auto &params = gReportInfo.Params();
    if (!params)
        return {};
    if (aParamIndex < 0 || aParamIndex >= params->size()) {
        if (ReportScript *script = ReportScript::running())
            script->throwError(QString::fromUtf8(_STR_ReportParamIndex).arg(aParamIndex).arg(params->size()));
        return {};
    }
    return params->at(aParamIndex);
}

void TkoReportFunctions::UpdateQueryCriteria(const QString &aMainQueryName)
{
    TkoReport *report = gReportInfo.Report;
    if (aMainQueryName.isEmpty() || !report)
        return;
    bool hasView = false;
    for (const ReportView &view : report->Template().views)
        hasView = hasView || view.pipeline.compare(aMainQueryName, Qt::CaseInsensitive) == 0;
    if (!hasView)
        return;
    report->Data().setCriteria(aMainQueryName, std::nullopt);
    const auto &records = gReportInfo.Records();
    if (!records || records->isEmpty())
        return; // the query selects all its rows
    if (!report->Data().viewHasIdField(report->Template(), aMainQueryName, report->DatabaseMapper()))
        return;
    // IDs are parsed as integers before they reach the statement, as bound values
    QList<qint64> ids;
    for (const QString &record : *records) {
        bool ok = false;
        const qint64 id = record.trimmed().toLongLong(&ok);
        if (ok)
            ids << id;
    }
    if (ids.isEmpty()) {
        // A list of records that names no record prints none, rather than every row.
        report->Data().setNoRows(aMainQueryName);
        ShowMsg(QGuiApplication::applicationDisplayName(), QString::fromUtf8(_STR_ReportRecordsNotNumbers).arg(records->join(QLatin1Char(';'))));
        return;
    }
    report->Data().setCriteria(aMainQueryName, ids);
}
