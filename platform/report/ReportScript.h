#pragma once

#include "koReportExport.h"

#include "ReportEngine.h"

#include <QObject>

#include <QHash>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QJSValue;
class ReportData;
class ReportRunControl;
class ReportScriptRuntime;

// The report's JavaScript, run by QJSEngine. The template's script defines functions; the events of bands,
// groups and components name them; GlobalOnCreate runs once before the data opens (it may restrict the views
// through criteria) and GlobalOnDestroy once at the end. Global variables and arrays keep their values across
// events and both passes.
//
// What a script sees:
//   - every named component as a global object: Visible, Caption, Left, Top, Width, Height (mm), DataField,
//     FontSize, FontBold, FontItalic, FontUnderline, Value (variables); every named band: Visible, Height, RepeatCount;
//   - every pipeline as a global object whose properties are its fields' values (sznGVZad.Typ), with
//     RecordNo and RecordCount;
//   - CurrentPage(), CurrentRepetition(), Pass();
//   - functions another layer adds with addFunctions (the system's own report functions).
// The engine has no file, network or module loading: QJSEngine offers none unless it is given them.
//
// What a script assigns to components and bands takes effect in the order assigned, at the latest when the
// script next reads a component's or band's property, calls a function another layer added or returns to the
// engine: the assignments are handed over together, which costs far less than a call into the host for each.
// (CurrentPage, CurrentRepetition and Pass answer what no assignment changes: they hand nothing over.)
//
// The function an event names is looked up the first time it runs in a run (after start), and that function
// serves the event for the rest of the run: a script that later assigns another function to the name
// changes nothing until the next run (or evaluate).
//
// Script engines are costly to make and to tear down: the engine a script leaves clean serves the next print
// of the same template (the same script and names) in the process. Before it is kept, every global the
// script and its bindings added is emptied (the same template declares and binds them again; they are not
// taken off, which the engine does not do reliably); an engine whose built-in objects a script changed (or
// whose globals cannot be emptied, or that was stopped) is torn down instead. The objects bound for the
// components and bands hold nothing of their own: the kept engine gives them to the next print again, now
// answered by its script, unless a script added to them; the pipelines' objects are made anew. The template's script is run
// as global code; a script that may be strict or leave promises to settle later, code given to evaluate
// and functions added from outside may leave more: their engines are not kept.
//
// A call that runs longer than the time limit is interrupted and reported, and so is the call that uses up
// the script time of the whole run (ReportLimits::scriptSeconds, counted from start) or makes the process
// grow by more than ReportLimits::scriptMegabytes; time the clock is paused (a dialog a function opened)
// does not count.
//
// The engine lives in libkoReportScript.so beside libkoReport.so (ReportScriptRuntime.h), loaded when a script
// first needs it: a report without a script runs without it. When it cannot be loaded, running a script fails
// with a message.
class KOREPORT_EXPORT ReportScript : public QObject, public ReportEventSink
{
    Q_OBJECT

public:
    ReportScript(Report &report, ReportData &data, QObject *parent = nullptr);
    ~ReportScript() override;

    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    // The generating engine, for the page number and repetition (set by whoever generates).
    void setEngine(ReportEngine *engine)
    {
        m_engine = engine;
        m_components.clear();
    }
    // The bounds of the run (not owned; null: the default bounds).
    void setControl(ReportRunControl *control) { m_control = control; }
    ReportEngine *engine() const { return m_engine; }
    Report &report() const { return m_report; }
    ReportData &data() const { return m_data; }

    // Makes the provider's invokable methods of these names global functions of the script.
    void addFunctions(QObject *provider, const QStringList &names);

    // Functions every report script gets, registered once by the layer that offers them (with the category
    // and signature the script editor lists); never unregistered while the process runs.
    struct Function
    {
        QString category;
        QString name;
        QString signature;
        QObject *provider;
    };
    static void registerFunction(const Function &function);
    static QList<Function> registeredFunctions();
    // Raises an error inside the running script (a function called with a bad argument); the script's
    // caller reports it.
    void throwError(const QString &message);

    // Compiles the template's script and runs GlobalOnCreate when defined; throws EReportError.
    void start();
    // Runs GlobalOnDestroy when defined.
    void finish();

    void runEvent(const QString &function) override;
    QString getText(const QString &function, const QString &text) override;
    // Evaluates a piece of script (tests, the designer's check); throws EReportError. The caller needs Qt Qml
    // for the value.
    QJSValue evaluate(const QString &program);
    // Whether a program compiles, without running any of it; else its error's line and message (line 0 with
    // the reason when the script engine cannot be loaded).
    static bool compiles(const QString &program, int &line, QString &message);

    // While a guard lives the time limit's clock stands still (a dialog waits for a person).
    class KOREPORT_EXPORT ClockPause
    {
    public:
        explicit ClockPause(ReportScript *script);
        ~ClockPause();

    private:
        ReportScript *m_script;
    };
    // The script that runs at the moment (functions it calls find it here); null outside calls.
    static ReportScript *running();

    Q_INVOKABLE int CurrentPage() const;
    Q_INVOKABLE int CurrentRepetition() const;
    Q_INVOKABLE int Pass() const;
    Q_INVOKABLE QVariant componentProperty(const QString &name, const QString &property) const;
    Q_INVOKABLE void setComponentProperty(const QString &name, const QString &property, const QVariant &value);
    Q_INVOKABLE QVariant bandProperty(const QString &name, const QString &property) const;
    Q_INVOKABLE void setBandProperty(const QString &name, const QString &property, const QVariant &value);
    Q_INVOKABLE QVariant fieldValue(const QString &pipeline, const QString &field) const;
    // Assignments the script made, in order (see the binding in ReportScript.cpp).
    Q_INVOKABLE void setProperties(const QVariantList &assignments);
    // A field of a pipeline by a number the script keeps for it (-1: no more numbers are given), and its value.
    Q_INVOKABLE int fieldSlot(const QString &pipeline, const QString &field);
    Q_INVOKABLE QVariant fieldAt(int slot) const;
    Q_INVOKABLE int recordNo(const QString &pipeline) const;
    Q_INVOKABLE int recordCount(const QString &pipeline) const;

private:
    friend class ReportScriptJs;

    // The script's runtime, made at its first use; raises when the script engine cannot be loaded.
    ReportScriptRuntime &runtime();
    // Sets the script that runs (the runtime's calls); returns the one that ran before.
    static ReportScript *exchangeRunning(ReportScript *script);
    // The component of the name (null: none). While an engine generates, the names found are kept for the
    // pass: scripts set properties on every row, and the engine loads the template again only between passes.
    ReportComponent *component(const QString &name) const;
    // The properties a script sets, in the order their numbers refer to.
    static const QStringList &componentProperties();
    static const QStringList &bandProperties();
    void setComponent(ReportComponent *component, int property, const QVariant &value);
    void setBand(ReportBand *band, int property, const QVariant &value);

    Report &m_report;
    ReportData &m_data;
    ReportEngine *m_engine = nullptr;
    std::chrono::milliseconds m_limit{10000};
    ReportRunControl *m_control = nullptr;
    std::unique_ptr<ReportScriptRuntime> m_runtime;
    bool m_scriptless = false; // started without a runtime: the template has no script
    mutable QHash<QString, ReportComponent *> m_components;
    // The names bound as globals, in the order the script's pending assignments refer to them.
    QStringList m_boundComponents;
    QStringList m_boundBands;
    // The fields the script reads, by their number (the pipeline, its field names and the index they were
    // looked up in last).
    struct FieldSlot
    {
        QString pipeline;
        QString field;
        const ReportPipeline *resolved = nullptr;
        const QString *names = nullptr;
        int index = -1;
    };
    static constexpr size_t MaxFieldSlots = 4096;
    mutable std::vector<FieldSlot> m_fieldSlots;
    mutable int m_componentsPass = 0;
};
