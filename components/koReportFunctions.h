#pragma once

#include "koCompExport.h"

#include <QObject>
#include <QVariant>

// The report-script functions of the category "Kolmar": module calls by name, the record and parameter lists
// of the print call (gReportInfo) and the criteria of the main query. They are registered with the report
// scripts when the component library is loaded.
//
// Module calls never raise into the report: without application services, or on any error of the call, the
// result is -1, an empty text or false. With both names empty nothing is called and the result is undefined
// in the script (no result is set). A function the module does not declare is an error of the call by name,
// so the script gets -1 (where the call by name itself would leave its preset result). A function the
// logged-in user holds no right to is not called: the script gets the neutral result, and a log line says why.
class KOCOMP_EXPORT TkoReportFunctions : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The names and the signature texts the script editor shows.
    static const QList<QPair<QString, QString>> &Signatures();
    // Registers the functions with the report scripts (done once when koComp is loaded).
    static void RegisterAll();

    Q_INVOKABLE void ExecuteProcedure(const QString &aModuleName, const QString &aFunctionName, const QString &aParams);
    Q_INVOKABLE QVariant ExecuteIntegerFunction(const QString &aModuleName, const QString &aFunctionName, const QString &aParams);
    Q_INVOKABLE QVariant ExecuteStringFunction(const QString &aModuleName, const QString &aFunctionName, const QString &aParams);
    Q_INVOKABLE QVariant ExecuteBooleanFunction(const QString &aModuleName, const QString &aFunctionName, const QString &aParams);
    Q_INVOKABLE bool PrintRecord(int aID);
    // An index outside the list is an error inside the script, which reports it.
    Q_INVOKABLE QString GetReportParam(int aParamIndex);
    Q_INVOKABLE void UpdateQueryCriteria(const QString &aMainQueryName);
};
