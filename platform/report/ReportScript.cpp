/*
 * Connects a report's template and data to a script runtime. The runtime is made on first need
 * from an entry point of a library that is loaded once per process (or linked in), so a template
 * without a script can run without loading it. start() decides whether a run is scriptless; in a
 * scriptless run, runEvent and getText raise instead of loading the engine. The Q_INVOKABLE
 * methods serve the runtime. They read component, band and field values and apply assignments,
 * clamping lengths and caching component pointers per pass and field indexes per slot. A
 * process-wide registry keeps the functions other layers register, and one global pointer records
 * the script that runs now.
 */
#include "ReportScript.h"

#include "ReportData.h"
#include "ReportError.h"
#include "ReportScriptRuntime.h"
#include "koReportResStr.h"
#include "koSystemLibrary.h"

#include <QFile>
// only the type: the values are made and read by the runtime and the callers, which link Qt Qml
#include <QJSValue>


#include <cmath>
#include <utility>

namespace {

// The properties a script sets, by their place in componentProperties() and bandProperties().
enum ComponentProperty { CVisible, CCaption, CLeft, CTop, CWidth, CHeight, CDataField, CFontSize, CFontBold, CFontItalic,
                         CFontUnderline, CValue };
enum BandProperty { BVisible, BHeight, BRepeatCount };

// One pointer for the whole process, not one per thread; exchangeRunning swaps it and returns the
// previous one so callers can restore it.
ReportScript *g_running = nullptr;

QList<ReportScript::Function> &functionRegistry()
{
    // A function-local static, made on first use and shared by every ReportScript instance.
    static QList<ReportScript::Function> functions;
    return functions;
}

// The script engine's library beside this one (ReportScriptRuntime.h), loaded once and kept for the process.
TkoSystemLibrary &scriptLibrary(QString &fileName)
{
    // Both statics are initialised once. The path is found beside the code holding
    // functionRegistry, and every later call gets the same library object, including when its
    // loading failed.
    static const QString path =
        TkoSystemLibrary::BesideCodeOf(reinterpret_cast<const void *>(&functionRegistry), QString::fromLatin1(ReportScriptLibrary));
    static TkoSystemLibrary library(QFile::encodeName(path).constData());
    // Set on every call so that a caller's error message can name the library's path.
    fileName = path;
    return library;
}

#ifdef KOLMAR_REPORT_SCRIPT_LINKED
// A program that compiles the engine in (the generation fuzz target) has no library to load.
extern "C" ReportScriptRuntime *koReportScriptRuntime(ReportScript &script);
extern "C" bool koReportScriptCompiles(const QString &program, int &line, QString &message);
#endif

// The entry point of that name (null: the library or the entry is missing, `error` then says so).
void *scriptEntry(const char *name, QString &error)
{
#ifdef KOLMAR_REPORT_SCRIPT_LINKED
    (void)error;
    // In a linked build, the runtime entry's name maps to koReportScriptRuntime and any other name
    // maps to koReportScriptCompiles. `error` is left untouched.
    return qstrcmp(name, ReportScriptRuntimeEntry) == 0 ? reinterpret_cast<void *>(&koReportScriptRuntime)
                                                        : reinterpret_cast<void *>(&koReportScriptCompiles);
#endif
    QString fileName;
    TkoSystemLibrary &library = scriptLibrary(fileName);
    void *entry = library.Function(name);
    // A missing entry or library leaves `error` naming the file and the loader's reason; each
    // caller decides whether to raise or to report it.
    if (!entry)
        error = QString::fromUtf8(_STR_ScriptLibraryMissing).arg(fileName, library.Reason());
    return entry;
}

} // namespace

ReportScript::ReportScript(Report &report, ReportData &data, QObject *parent)
    : QObject(parent), m_report(report), m_data(data)
{
}

// the runtime's values belong to its engine, which it cleans for the next script or tears down
ReportScript::~ReportScript() = default;

ReportScriptRuntime &ReportScript::runtime()
{
    if (!m_runtime) {
        QString error;
        // Resolved only on first use; when the library or entry is missing, reportRaise stops here
        // and no runtime is stored.
        auto make = reinterpret_cast<ReportScriptRuntimeFunction>(scriptEntry(ReportScriptRuntimeEntry, error));
        if (!make)
            reportRaise(error);
        // The runtime gets a reference back to this script, and its ownership passes to m_runtime.
        m_runtime.reset(make(*this));
        // A runtime exists now, so runEvent and getText go to it instead of raising.
        m_scriptless = false;
    }
    return *m_runtime;
}

bool ReportScript::compiles(const QString &program, int &line, QString &message)
{
    QString error;
    auto compile = reinterpret_cast<ReportScriptCompilesFunction>(scriptEntry(ReportScriptCompilesEntry, error));
    if (!compile) {
        line = 0;
        message = error;
        return false;
    }
    return compile(program, line, message);
}

void ReportScript::addFunctions(QObject *provider, const QStringList &names)
{
    // Makes the runtime exist, loading the library even when the template has no script.
    runtime().addFunctions(provider, names);
}

void ReportScript::throwError(const QString &message)
{
    // only a script that runs calls it, and a script runs in its runtime
    if (m_runtime)
        m_runtime->throwError(message);
}

void ReportScript::start()
{
    // A template without a script needs no engine: nothing runs, and an event it names has no function.
    if (!m_runtime && m_report.script.trimmed().isEmpty()) {
        m_components.clear();
        m_fieldSlots.clear();
        m_scriptless = true;
        return;
    }
    // Per the header, this compiles the script and runs GlobalOnCreate when it is defined.
    runtime().start();
}

void ReportScript::finish()
{
    // Clearing the flag lets the next start() decide anew whether the run is scriptless.
    m_components.clear();
    m_scriptless = false;
    if (m_runtime)
        m_runtime->finish();
}

void ReportScript::runEvent(const QString &function)
{
    // In a scriptless run, an event that names any function raises the no-function message naming
    // it, instead of loading the engine.
    if (m_scriptless)
        reportRaise(QString::fromUtf8(_STR_ScriptNoFunction).arg(function));
    runtime().runEvent(function);
}

QString ReportScript::getText(const QString &function, const QString &text)
{
    if (m_scriptless)
        reportRaise(QString::fromUtf8(_STR_ScriptNoFunction).arg(function));
    return runtime().getText(function, text);
}

QJSValue ReportScript::evaluate(const QString &program)
{
    // Does not check m_scriptless: it loads the engine even for a template without a script.
    return runtime().evaluate(program);
}

ReportScript *ReportScript::running()
{
    return g_running;
}

ReportScript *ReportScript::exchangeRunning(ReportScript *script)
{
    return std::exchange(g_running, script);
}

ReportScript::ClockPause::ClockPause(ReportScript *script) : m_script(script)
{
    // The constructor and destructor each do nothing when the script is null or has no runtime.
    if (m_script && m_script->m_runtime)
        m_script->m_runtime->pauseClock();
}

ReportScript::ClockPause::~ClockPause()
{
    if (m_script && m_script->m_runtime)
        m_script->m_runtime->resumeClock();
}

void ReportScript::registerFunction(const Function &function)
{
    // Duplicates are found case-insensitively: the first registration of a name wins, and later
    // ones are dropped without notice.
    for (const Function &known : functionRegistry())
        if (known.name.compare(function.name, Qt::CaseInsensitive) == 0)
            return;
    functionRegistry().append(function);
}

QList<ReportScript::Function> ReportScript::registeredFunctions()
{
    // Returns a copy, so a caller's list does not see later registrations.
    return functionRegistry();
}

void ReportScript::setProperties(const QVariantList &assignments)
{
    // Pairs of a number and a value: a component's number is the place of its name among the names bound
    // times 16 plus the property's place (componentProperties); a band's is the same negated, less one.
    for (qsizetype i = 0; i + 1 < assignments.size(); i += 2) {
        bool ok = false;
        const double number = assignments[i].toDouble(&ok);
        // Non-numbers are skipped, and so is NaN, for which both comparisons fail. Numbers beyond
        // ±1e9 are skipped too, keeping the qint64 cast in range; fractions are truncated (35.7
        // acts as 35).
        if (!ok || !(number >= -1e9 && number <= 1e9))
            continue;
        const bool band = number < 0;
        const qint64 code = band ? -qint64(number) - 1 : qint64(number);
        const qsizetype index = qsizetype(code / 16);
        const int property = int(code % 16);
        const QVariant &value = assignments[i + 1];
        if (band) {
            // An index past the bound names is ignored. A property code past the enum reaches the
            // default case of setBand or setComponent and changes nothing.
            if (index < m_boundBands.size())
                setBand(m_report.findBand(m_boundBands[index]), property, value);
        } else if (index < m_boundComponents.size()) {
            setComponent(component(m_boundComponents[index]), property, value);
        }
    }
}

int ReportScript::CurrentPage() const
{
    // Each of these three answers 0 when no engine is set.
    return m_engine ? m_engine->currentPageNumber() : 0;
}

int ReportScript::CurrentRepetition() const
{
    return m_engine ? m_engine->currentRepetition() : 0;
}

int ReportScript::Pass() const
{
    return m_engine ? m_engine->pass() : 0;
}

ReportComponent *ReportScript::component(const QString &name) const
{
    // Without an engine, each call searches the template again.
    if (!m_engine)
        return m_report.findComponent(name);
    // The engine reloads the template between passes, so pointers kept from an earlier pass may no
    // longer refer to its components; a new pass empties the cache.
    if (m_componentsPass != m_engine->pass()) {
        m_components.clear();
        m_componentsPass = m_engine->pass();
    }
    auto found = m_components.constFind(name);
    if (found != m_components.constEnd())
        return *found;
    // A null result is cached too, so an unknown name is searched only once per pass.
    ReportComponent *c = m_report.findComponent(name);
    m_components.insert(name, c);
    return c;
}

QVariant ReportScript::componentProperty(const QString &name, const QString &property) const
{
    const ReportComponent *c = component(name);
    if (!c)
        return {};
    // Property names are case-sensitive, and an unknown one gives an invalid QVariant. Value is
    // read for any kind of component, though setComponent writes it only for variables.
    if (property == u"Visible") return c->visible;
    if (property == u"Caption") return c->text;
    if (property == u"Left") return c->left;
    if (property == u"Top") return c->top;
    if (property == u"Width") return c->width;
    if (property == u"Height") return c->height;
    if (property == u"DataField") return c->field;
    if (property == u"FontSize") return c->font.size;
    if (property == u"FontBold") return c->font.bold;
    if (property == u"FontItalic") return c->font.italic;
    if (property == u"FontUnderline") return c->font.underline;
    if (property == u"Value") return c->value;
    return {};
}

const QStringList &ReportScript::componentProperties()
{
    // The order must match the ComponentProperty enum, because setComponentProperty and
    // setProperties turn names into these places.
    static const QStringList properties{QStringLiteral("Visible"),    QStringLiteral("Caption"),   QStringLiteral("Left"),
                                        QStringLiteral("Top"),        QStringLiteral("Width"),     QStringLiteral("Height"),
                                        QStringLiteral("DataField"),  QStringLiteral("FontSize"),  QStringLiteral("FontBold"),
                                        QStringLiteral("FontItalic"), QStringLiteral("FontUnderline"), QStringLiteral("Value")};
    return properties;
}

const QStringList &ReportScript::bandProperties()
{
    static const QStringList properties{QStringLiteral("Visible"), QStringLiteral("Height"), QStringLiteral("RepeatCount")};
    return properties;
}

void ReportScript::setComponentProperty(const QString &name, const QString &property, const QVariant &value)
{
    // An unknown property name gives -1 from indexOf, which the switch's default case ignores.
    setComponent(component(name), int(componentProperties().indexOf(property)), value);
}

void ReportScript::setComponent(ReportComponent *c, int property, const QVariant &value)
{
    if (!c)
        return;
    // Lengths and sizes stay within what a template may hold, whatever a script computes; NaN (which no
    // bound holds and no comparison of the layout orders) leaves them as they were.
    const auto length = [&](double &target, double min, double max) {
        const double number = value.toDouble();
        if (!std::isnan(number))
            target = std::clamp(number, min, max);
    };
    switch (property) { // in the order of componentProperties()
    case CVisible: c->visible = value.toBool(); break;
    case CCaption: c->text = value.toString(); break;
    case CLeft: length(c->left, -10000, 10000); break;
    case CTop: length(c->top, -10000, 10000); break;
    case CWidth: length(c->width, 0, 10000); break;
    case CHeight: length(c->height, 0, 10000); break;
    case CDataField: c->field = value.toString(); break;
    case CFontSize: length(c->font.size, 1, 500); break;
    case CFontBold: c->font.bold = value.toBool(); break;
    case CFontItalic: c->font.italic = value.toBool(); break;
    case CFontUnderline: c->font.underline = value.toBool(); break;
    case CValue:
        // Only variable components take a Value; for any other kind the assignment is dropped.
        if (c->kind == ComponentKind::Variable)
            c->value = value;
        break;
    default: break;
    }
}

QVariant ReportScript::bandProperty(const QString &name, const QString &property) const
{
    // Unlike components, bands are searched anew on every call.
    const ReportBand *band = m_report.findBand(name);
    if (!band)
        return {};
    if (property == u"Visible") return band->visible;
    if (property == u"Height") return band->height;
    if (property == u"RepeatCount") return band->repeatCount;
    return {};
}

void ReportScript::setBandProperty(const QString &name, const QString &property, const QVariant &value)
{
    setBand(m_report.findBand(name), int(bandProperties().indexOf(property)), value);
}

void ReportScript::setBand(ReportBand *band, int property, const QVariant &value)
{
    if (!band)
        return;
    switch (property) { // in the order of bandProperties()
    case BVisible: band->visible = value.toBool(); break;
    case BHeight: {
        const double height = value.toDouble();
        if (!std::isnan(height))
            band->height = std::clamp(height, 0.0, 10000.0);
        break;
    }
    // toInt gives 0 for a non-number. Negative counts are kept, down to -1000000.
    case BRepeatCount: band->repeatCount = std::clamp(value.toInt(), -1000000, 1000000); break;
    default: break;
    }
}

QVariant ReportScript::fieldValue(const QString &pipeline, const QString &field) const
{
    ReportPipeline *p = m_data.pipeline(pipeline);
    // An unknown pipeline gives an invalid QVariant, as an unknown field index would from value().
    if (!p)
        return {};
    p->follow();
    const QVariant value = p->value(p->fieldIndex(field));
    // Byte arrays are decoded as UTF-8, so the script receives a string rather than binary data.
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value;
}

int ReportScript::fieldSlot(const QString &pipeline, const QString &field)
{
    // After 4096 slots every call answers -1. Nothing here removes slots, and asking twice for the
    // same field takes two slots.
    if (m_fieldSlots.size() >= MaxFieldSlots)
        return -1;
    // The null pointers and index -1 make the first fieldAt look the field up.
    m_fieldSlots.push_back({pipeline, field, nullptr, nullptr, -1});
    return int(m_fieldSlots.size() - 1);
}

QVariant ReportScript::fieldAt(int slot) const
{
    // A negative slot or one never given out reads as an invalid QVariant.
    if (slot < 0 || size_t(slot) >= m_fieldSlots.size())
        return {};
    FieldSlot &s = m_fieldSlots[size_t(slot)];
    ReportPipeline *p = m_data.pipeline(s.pipeline);
    if (!p)
        return {};
    p->follow();
    // the field's index, looked up again only when the pipeline is another one (or its fields are)
    if (s.resolved != p || s.names != p->fieldNames().constData()) {
        s.resolved = p;
        s.names = p->fieldNames().constData();
        s.index = p->fieldIndex(s.field);
    }
    const QVariant value = p->value(s.index);
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value;
}

int ReportScript::recordNo(const QString &pipeline) const
{
    const ReportPipeline *p = m_data.pipeline(pipeline);
    // Scripts count records from 1: the pipeline's record 0 reads as 1, and an unknown pipeline
    // reads as 0.
    return p ? p->recordNo() + 1 : 0;
}

int ReportScript::recordCount(const QString &pipeline) const
{
    const ReportPipeline *p = m_data.pipeline(pipeline);
    // An unknown pipeline reads as 0 records.
    return p ? p->recordCount() : 0;
}
