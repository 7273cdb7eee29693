#pragma once

#include <QStringList>

class QJSValue;
class QObject;
class ReportScript;

// What of a report script runs in the script engine (QJSEngine and what it needs: Qt Qml, Qt Network). It lives
// in a library of its own (libkoReportScript.so beside libkoReport.so), loaded at the first report that runs a
// script, so that the programs do not load the script engine with the report engine at their start.
// ReportScript (ReportScript.h) is what the callers use; it makes its runtime when its script first needs one.
class ReportScriptRuntime
{
public:
    virtual ~ReportScriptRuntime() = default;

    virtual void addFunctions(QObject *provider, const QStringList &names) = 0;
    virtual void throwError(const QString &message) = 0;
    virtual void start() = 0;
    virtual void finish() = 0;
    virtual void runEvent(const QString &function) = 0;
    virtual QString getText(const QString &function, const QString &text) = 0;
    virtual QJSValue evaluate(const QString &program) = 0;
    // The time limit's clock stands still between pauseClock and resumeClock (they nest).
    virtual void pauseClock() = 0;
    virtual void resumeClock() = 0;
};

// The library's entry points, found by these names; they raise EReportError as the script's methods do.
// The runtime of a script (owned by the caller).
using ReportScriptRuntimeFunction = ReportScriptRuntime *(*)(ReportScript &script);
// Whether `program` compiles, without running any of it; else its error's line and message.
using ReportScriptCompilesFunction = bool (*)(const QString &program, int &line, QString &message);
inline constexpr const char ReportScriptLibrary[] = "libkoReportScript.so";
inline constexpr const char ReportScriptRuntimeEntry[] = "koReportScriptRuntime";
inline constexpr const char ReportScriptCompilesEntry[] = "koReportScriptCompiles";
