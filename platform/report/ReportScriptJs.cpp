#include "ReportData.h"
#include "ReportError.h"
#include "ReportRunControl.h"
#include "ReportScript.h"
#include "ReportScriptRuntime.h"
#include "koReportResStr.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>


// Interrupts the script engine when a call runs past its deadline or the process grows past the call's
// memory bound. One thread per script, asleep while no call runs; while one does, it looks at the process's
// size every few milliseconds.
class ReportScriptWatchdog
{
public:
    enum class Stop { None, Time, Memory };
    using Clock = std::chrono::steady_clock;

    explicit ReportScriptWatchdog(QJSEngine *engine) : m_engine(engine), m_thread([this] { watch(); }) {}
    ~ReportScriptWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // `growth`: bytes the process may grow by during the call (0: no bound).
    void arm(std::chrono::milliseconds limit, qint64 growth)
    {
        std::lock_guard lock(m_mutex);
        m_remaining = limit;
        m_started = Clock::now();
        m_pausedFor = Clock::duration::zero();
        m_deadline = m_started + limit;
        m_limit = limit;
        m_growth = growth;
        m_baseline = -1;
        m_armed = true;
        m_stop = Stop::None;
        // Events come by the thousand: the watcher is woken only when it would otherwise sleep past the new
        // deadline or its next look at the process's size; one already waiting for an earlier time wakes then
        // and waits on for the new one.
        const Clock::time_point wanted = growth > 0 ? std::min(m_deadline, m_started + MemoryCheck) : m_deadline;
        if (wanted < m_waitingUntil)
            m_wake.notify_all();
    }
    // Why the call was stopped (None when it was not); `active` gets the time the call ran, without pauses.
    Stop disarm(Clock::duration &active)
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
        m_engine->setInterrupted(false);
        const Clock::time_point now = Clock::now();
        active = now - m_started - m_pausedFor;
        m_idleUntil = now + m_limit;
        return m_stop;
    }
    void pause()
    {
        std::lock_guard lock(m_mutex);
        if (!m_armed || m_paused++ > 0)
            return;
        m_pauseStart = Clock::now();
        m_remaining = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - m_pauseStart);
        m_wake.notify_all();
    }
    void resume()
    {
        std::lock_guard lock(m_mutex);
        if (!m_armed || m_paused == 0 || --m_paused > 0)
            return;
        const Clock::time_point now = Clock::now();
        m_pausedFor += now - m_pauseStart;
        m_deadline = now + m_remaining;
        if (m_deadline < m_waitingUntil)
            m_wake.notify_all();
    }

private:
    static constexpr std::chrono::milliseconds MemoryCheck{10};

    // The process's resident size in bytes (-1 when unknown).
    static qint64 residentBytes()
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = statm.readAll().split(' ');
        static const long pageSize = sysconf(_SC_PAGESIZE);
        return fields.size() > 1 ? fields[1].toLongLong() * pageSize : -1;
    }

    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (m_paused > 0 || m_stop != Stop::None || (!m_armed && Clock::now() >= m_idleUntil)) {
                m_waitingUntil = Clock::time_point::max();
                m_wake.wait(lock);
                continue;
            }
            if (!m_armed) {
                // Just after a call the next comes soon (events come by the thousand): the watcher waits as long
                // as a call of the same limit would let it, and no longer than until its next look at the
                // process's size, so that arming the next call needs not wake it to be watched in time.
                const Clock::time_point look = Clock::now() + MemoryCheck;
                m_waitingUntil = m_growth > 0 ? std::min(m_idleUntil, look) : m_idleUntil;
                m_wake.wait_until(lock, m_waitingUntil);
                continue;
            }
            m_waitingUntil = m_growth > 0 ? std::min(m_deadline, Clock::now() + MemoryCheck) : m_deadline;
            const bool timedOut = m_wake.wait_until(lock, m_waitingUntil) == std::cv_status::timeout;
            if (!timedOut || !m_armed || m_paused > 0 || m_stop != Stop::None)
                continue;
            if (Clock::now() >= m_deadline) {
                m_stop = Stop::Time;
                m_engine->setInterrupted(true);
            } else if (m_growth > 0) {
                const qint64 size = residentBytes();
                if (m_baseline < 0)
                    m_baseline = size;
                else if (size >= 0 && size - m_baseline > m_growth) {
                    m_stop = Stop::Memory;
                    m_engine->setInterrupted(true);
                }
            }
        }
    }

    QJSEngine *m_engine;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Clock::time_point m_started;
    Clock::time_point m_deadline;
    Clock::time_point m_pauseStart;
    Clock::duration m_pausedFor{};
    Clock::time_point m_waitingUntil = Clock::time_point::max(); // what the watcher sleeps until
    Clock::time_point m_idleUntil = Clock::time_point::min(); // the last call's end and its limit after it
    std::chrono::milliseconds m_limit{0}; // of the current (or last) call
    std::chrono::milliseconds m_remaining{0};
    qint64 m_growth = 0;
    qint64 m_baseline = -1; // the process's size when the watcher first looked during the call
    bool m_armed = false;
    Stop m_stop = Stop::None;
    int m_paused = 0;
    bool m_quit = false;
    std::thread m_thread;
};

namespace {

void collect(const ReportSection &section, QStringList &components, QStringList &bands, QStringList &pipelines);

void collectComponents(const std::vector<std::unique_ptr<ReportComponent>> &list, QStringList &components,
                       QStringList &bands, QStringList &pipelines)
{
    for (const auto &component : list) {
        if (!component->name.isEmpty())
            components << component->name;
        collectComponents(component->children, components, bands, pipelines);
        if (component->subreport)
            collect(*component->subreport, components, bands, pipelines);
    }
}

void collectBand(const ReportBand *band, QStringList &components, QStringList &bands, QStringList &pipelines)
{
    if (!band)
        return;
    if (!band->name.isEmpty())
        bands << band->name;
    collectComponents(band->components, components, bands, pipelines);
}

void collect(const ReportSection &section, QStringList &components, QStringList &bands, QStringList &pipelines)
{
    if (!section.pipeline.isEmpty())
        pipelines << section.pipeline;
    for (const auto &band : section.bands)
        collectBand(band.get(), components, bands, pipelines);
    for (const auto &group : section.groups) {
        collectBand(group->header.get(), components, bands, pipelines);
        collectBand(group->footer.get(), components, bands, pipelines);
    }
}

// What a script assigns to components and bands is kept in order and handed over in one call (a call from the
// script into the host costs far more than the assignment): before anything reads a property, before a host
// function runs and when the script returns to the engine. The assignments wait in one array, a number naming
// the component (or band) and property and the value, pair by pair (see ReportScript::setProperties; adding
// to an array costs the script far less than adding to a text); a value that is not a text, a boolean or a
// finite number other than -0 (an object, null, undefined) and every variable's Value go over at once as they
// always did, after those waiting.
//
// The host's methods are taken from it once per print (attach): each lookup on the host object makes a new
// function object. The functions stay with the engine; each print's script attaches itself.
const char kPending[] = R"((function () {
    const items = [];
    let host = null, setProperties = null;
    const flush = function () {
        if (items.length !== 0) {
            // the host takes a copy: the array is emptied for the next, whatever the call did
            try {
                setProperties.call(host, items);
            } finally {
                items.length = 0;
            }
        }
    };
    // An event's function run and what it assigned handed over, with one call from the host.
    const run0 = function (f) { try { return f(); } finally { flush(); } };
    const run1 = function (f, a) { try { return f(a); } finally { flush(); } };
    const attach = function (h) { host = h; setProperties = h.setProperties; items.length = 0; };
    return { items: items, flush: flush, run0: run0, run1: run1, attach: attach };
}))";

//
// The objects of the components and bands hold nothing of their own (their getters and setters go to the host
// the binding is attached to): an engine kept for the same template gives the same objects to the next print
// (rebind) as long as no script added to them or changed them. The pipelines' objects (which keep getters for
// the fields read) and the host's functions are made anew for every print.
const char kBinder[] = R"((function (components, bands, pipelines, global, items, flush, componentProperties,
                             bandProperties) {
    let host = null;
    let componentProperty, setComponentProperty, bandProperty, setBandProperty, recordNo, recordCount, fieldValue;
    let fieldSlot, fieldAt, currentPage, currentRepetition, pass;
    const attach = function (h) {
        host = h;
        componentProperty = h.componentProperty; setComponentProperty = h.setComponentProperty;
        bandProperty = h.bandProperty; setBandProperty = h.setBandProperty;
        recordNo = h.recordNo; recordCount = h.recordCount; fieldValue = h.fieldValue;
        fieldSlot = h.fieldSlot; fieldAt = h.fieldAt;
        currentPage = h.CurrentPage; currentRepetition = h.CurrentRepetition; pass = h.Pass;
    };
    // An assignment waiting: its number (a component: its name's place among the names bound times 16 plus the
    // property's place in its list; a band: the same, negated, less one), then the value.
    const define = function (names, properties, band, get, set) {
        const objects = [];
        for (let index = 0; index < names.length; ++index) {
            const name = names[index];
            const object = {};
            for (let p = 0; p < properties.length; ++p) {
                const property = properties[p];
                const code = band ? -(index * 16 + p) - 1 : index * 16 + p;
                const direct = property === 'Value';
                Object.defineProperty(object, property, {
                    get: function () { flush(); return get(name, property); },
                    set: function (value) {
                        // (a finite number other than -0, tested without calling functions)
                        const type = typeof value;
                        if (!direct && (type === 'boolean' || type === 'string'
                                || (type === 'number' && value - value === 0 && (value !== 0 || 1 / value > 0)))) {
                            items.push(code, value);
                        } else {
                            flush();
                            set(name, property, value);
                        }
                    }
                });
            }
            objects.push(object);
        }
        return objects;
    };
    const componentObjects = define(components, componentProperties, false,
           function (n, p) { return componentProperty.call(host, n, p); },
           function (n, p, v) { setComponentProperty.call(host, n, p, v); });
    const bandObjects = define(bands, bandProperties, true,
           function (n, p) { return bandProperty.call(host, n, p); }, function (n, p, v) { setBandProperty.call(host, n, p, v); });
    // whether the objects are as made: their own properties (fixed ones) and nothing added, their prototype
    const ownKeys = Reflect.ownKeys, prototypeOf = Object.getPrototypeOf, isExtensible = Object.isExtensible;
    const objectPrototype = Object.prototype;
    const pristine = function (objects, properties) {
        for (let i = 0; i < objects.length; ++i) {
            const o = objects[i];
            if (prototypeOf(o) !== objectPrototype || !isExtensible(o))
                return false;
            const keys = ownKeys(o);
            if (keys.length !== properties.length)
                return false;
            for (let k = 0; k < keys.length; ++k)
                if (keys[k] !== properties[k])
                    return false;
        }
        return true;
    };
    // A pipeline answers any name read from it with that field's value (RecordNo and RecordCount with its
    // position). The first read of a name goes through a proxy, which gives the pipeline's object a getter of
    // that name: the later reads (a script reads the same fields on every row) are plain getter calls, with
    // the field known to the host by its number.
    const getterOf = function (name, field) {
        if (field === 'RecordNo') return function () { return recordNo.call(host, name); };
        if (field === 'RecordCount') return function () { return recordCount.call(host, name); };
        const slot = fieldSlot.call(host, name, field);
        if (slot < 0) return null; // the host keeps no more names
        return function () { return fieldAt.call(host, slot); };
    };
    // What a script assigns to a pipeline's name changes nothing: the name still reads the field.
    const ignore = function (value) {};
    const own = function (receiver, field, getter) {
        Object.defineProperty(receiver, field, { get: getter, set: ignore, configurable: true });
    };
    const publish = function () {
        for (let i = 0; i < components.length; ++i)
            global[components[i]] = componentObjects[i];
        for (let i = 0; i < bands.length; ++i)
            global[bands[i]] = bandObjects[i];
        // the pipelines' objects made anew: what a script left on them stays with the print before
        for (const name of pipelines) {
            const fields = new Proxy({}, {
                get: function (target, field, receiver) {
                    if (typeof field !== 'string') return undefined;
                    const getter = receiver !== fields && Object.isExtensible(receiver) ? getterOf(name, field) : null;
                    if (getter === null)
                        return field === 'RecordNo' ? recordNo.call(host, name) : field === 'RecordCount' ? recordCount.call(host, name)
                             : fieldValue.call(host, name, field);
                    own(receiver, field, getter);
                    return getter();
                },
                set: function (target, field, value, receiver) {
                    if (typeof field === 'string' && receiver !== fields && Object.isExtensible(receiver)) {
                        const getter = getterOf(name, field);
                        if (getter !== null)
                            own(receiver, field, getter);
                    }
                    return true;
                }
            });
            global[name] = Object.create(fields);
        }
        // (what the script assigned cannot change the page, the repetition or the pass: nothing to hand over)
        global.CurrentPage = function () { return currentPage.call(host); };
        global.CurrentRepetition = function () { return currentRepetition.call(host); };
        global.Pass = function () { return pass.call(host); };
    };
    return {
        attach: attach,
        bind: publish,
        rebind: function () {
            if (!pristine(componentObjects, componentProperties) || !pristine(bandObjects, bandProperties))
                return false;
            publish();
            return true;
        }
    };
}))";

// Made once in a new engine, before anything else runs in it: what its global object and the objects
// reachable from it (the built-ins) hold. The function it returns empties every global added since and tells
// whether the engine is as it was made. It runs after scripts that may have replaced any built-in, so it
// calls only the functions it took at the start and reads only own properties of objects it checked or made.
const char kCleaner[] = R"((function (global) {
    const apply = Reflect.apply, ownKeys = Reflect.ownKeys;
    const describe = Reflect.getOwnPropertyDescriptor, prototypeOf = Object.getPrototypeOf;
    const isExtensible = Object.isExtensible, hasOwn = Object.prototype.hasOwnProperty;
    const has = Set.prototype.has, exec = RegExp.prototype.exec;
    const names = new Set(ownKeys(global));
    const seen = new Set();
    // per object: itself, its prototype, whether it is extensible, its keys; per property that may change
    // (not both fixed and read-only): where it is and what it was
    const objects = [], prototypes = [], extensible = [], keys = [];
    const owners = [], props = [], values = [], getters = [], setters = [], flags = [];
    const flagsOf = function (d) {
        return (d.enumerable ? 1 : 0) + (d.configurable ? 2 : 0) + (d.writable ? 4 : 0) + (apply(hasOwn, d, ['value']) ? 8 : 0);
    };
    const walk = function (o) {
        if ((typeof o !== 'object' && typeof o !== 'function') || o === null || seen.has(o))
            return;
        seen.add(o);
        const own = ownKeys(o);
        objects.push(o);
        prototypes.push(prototypeOf(o));
        extensible.push(isExtensible(o));
        keys.push(own);
        const descriptors = [];
        for (let i = 0; i < own.length; ++i) {
            const d = describe(o, own[i]);
            descriptors.push(d);
            if (!d.configurable && !d.writable)
                continue;
            owners.push(o);
            props.push(own[i]);
            values.push(d.value);
            getters.push(d.get);
            setters.push(d.set);
            flags.push(flagsOf(d));
        }
        for (let i = 0; i < descriptors.length; ++i) {
            walk(descriptors[i].value);
            walk(descriptors[i].get);
            walk(descriptors[i].set);
        }
        walk(prototypeOf(o));
    };
    const objectPrototype = Object.prototype;
    walk(objectPrototype); // checked first: what the checks read of descriptors must not be inherited from it
    walk(global);
    const checked = function (d) {
        // read only through own properties until Object.prototype is known to be as it was
        const value = apply(hasOwn, d, ['value']) ? d.value : undefined;
        const get = apply(hasOwn, d, ['get']) ? d.get : undefined;
        const set = apply(hasOwn, d, ['set']) ? d.set : undefined;
        const bits = (apply(hasOwn, d, ['enumerable']) && d.enumerable ? 1 : 0) + (apply(hasOwn, d, ['configurable']) && d.configurable ? 2 : 0)
            + (apply(hasOwn, d, ['writable']) && d.writable ? 4 : 0) + (apply(hasOwn, d, ['value']) ? 8 : 0);
        return [value, get, set, bits];
    };
    const sameValue = function (a, b) { return a === b || (a !== a && b !== b); };
    return function () {
        try {
            // what the script and its bindings added stays, emptied: taking a property off the global object
            // has proved fragile in the engine (names added again after it were not found), and the engine
            // serves the same template again, which binds and declares the same names
            const now = ownKeys(global);
            for (let i = 0; i < now.length; ++i) {
                if (apply(has, names, [now[i]]))
                    continue;
                const d = describe(global, now[i]);
                if (!apply(hasOwn, d, ['value']) || !d.writable)
                    return false;
                global[now[i]] = undefined;
            }
            for (let k = 0; k < objects.length; ++k) {
                const o = objects[k];
                if (prototypeOf(o) !== prototypes[k] || isExtensible(o) !== extensible[k])
                    return false;
                const now = ownKeys(o), then = keys[k];
                if (o === global ? now.length < then.length : now.length !== then.length)
                    return false;
                for (let i = 0; i < then.length; ++i)
                    if (now[i] !== then[i])
                        return false;
            }
            let i = 0;
            for (; i < owners.length && owners[i] === objectPrototype; ++i) {
                const d = checked(describe(owners[i], props[i]));
                if (!sameValue(d[0], values[i]) || d[1] !== getters[i] || d[2] !== setters[i] || d[3] !== flags[i])
                    return false;
            }
            // Object.prototype is as it was: descriptors inherit nothing from it
            for (; i < owners.length; ++i) {
                const d = describe(owners[i], props[i]);
                if (!sameValue(d.value, values[i]) || d.get !== getters[i] || d.set !== setters[i]
                    || (d.enumerable ? 1 : 0) + (d.configurable ? 2 : 0) + (d.writable ? 4 : 0) + (d.get === undefined && d.set === undefined ? 8 : 0) !== flags[i])
                    return false;
            }
            // the last match the RegExp constructor shows ($1, lastMatch, ...) back to nothing
            apply(exec, /(?:)/, ['']);
            return true;
        } catch (e) {
            return false;
        }
    };
}))";

// An engine with its watchdog, ready for a script; kept between scripts (see the class comment).
struct ScriptEngine
{
    std::unique_ptr<QJSEngine> js;
    std::unique_ptr<ReportScriptWatchdog> watchdog;
    QJSValue eval;
    QJSValue clean;
    int prints = 0; // served so far; an engine serves a bounded number of prints, then a new one is made
    QString binding; // the template it serves: its script and the names bound for it
    QJSValue bridge; // hands the assignments over (see kPending); each print's script attaches itself
    QJSValue bound;  // the bindings made for the template (see kBinder; undefined: none yet)
    std::vector<std::pair<QString, QJSValue>> forwarders; // the registered functions as the script calls them
};

// The engines left clean, for the scripts to come; only on the application's thread, while it lives (they go
// with it; a process that ends without ending its application leaves them to the system).
std::vector<ScriptEngine> &enginePool()
{
    static auto *engines = new std::vector<ScriptEngine>;
    return *engines;
}

void destroyEngine(ScriptEngine &engine)
{
    // the values first, then the watchdog that watches the engine, then the engine
    engine.eval = QJSValue();
    engine.clean = QJSValue();
    engine.bridge = QJSValue();
    engine.bound = QJSValue();
    engine.forwarders.clear();
    engine.watchdog.reset();
    engine.js.reset();
}

bool g_poolEmptiedAtExit = false;

void emptyEnginePool()
{
    std::vector<ScriptEngine> engines;
    std::swap(engines, enginePool());
    g_poolEmptiedAtExit = false;
    for (ScriptEngine &engine : engines)
        destroyEngine(engine);
}

bool poolServes()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

ScriptEngine takeEngine(const QString &binding)
{
    std::vector<ScriptEngine> &pool = enginePool();
    if (poolServes())
        for (auto it = pool.begin(); it != pool.end(); ++it)
            if (it->binding == binding) {
                ScriptEngine engine = std::move(*it);
                pool.erase(it);
                return engine;
            }
    ScriptEngine engine;
    engine.binding = binding;
    engine.js = std::make_unique<QJSEngine>();
    engine.watchdog = std::make_unique<ReportScriptWatchdog>(engine.js.get());
    QJSValue global = engine.js->globalObject();
    // the engine's eval runs only from a script's frame: called from one that holds it, it runs code as global
    // code (the call is not eval's own syntax, so the code sees the globals and not the caller's scope)
    engine.eval = engine.js->evaluate(QStringLiteral("(function (indirect) { return function (code) { return indirect(code); }; })"))
                      .call({global.property(QStringLiteral("eval"))});
    engine.clean = engine.js->evaluate(QString::fromUtf8(kCleaner)).call({global});
    engine.bridge = engine.js->evaluate(QString::fromUtf8(kPending)).call();
    return engine;
}

// Whether an engine a script is done with can serve the next one: it is cleaned here.
bool cleaned(ScriptEngine &engine)
{
    constexpr int MaxPrints = 200;
    if (!poolServes() || ++engine.prints >= MaxPrints || !engine.clean.isCallable() || engine.js->isInterrupted()
        || engine.js->hasError())
        return false;
    const QJSValue clean = engine.clean.call();
    return clean.isBool() && clean.toBool() && !engine.js->hasError();
}

// Keeps an engine for the next script when it can be cleaned; else it is torn down.
void returnEngine(ScriptEngine engine)
{
    constexpr size_t PoolSize = 3;
    if (!cleaned(engine)) {
        destroyEngine(engine);
        return;
    }
    std::vector<ScriptEngine> &pool = enginePool();
    if (!g_poolEmptiedAtExit) {
        qAddPostRoutine(emptyEnginePool);
        g_poolEmptiedAtExit = true;
    }
    // the engine of the template printed longest ago makes room
    if (pool.size() >= PoolSize) {
        destroyEngine(pool.front());
        pool.erase(pool.begin());
    }
    pool.push_back(std::move(engine));
}

// A script that may be strict anywhere: its declarations could not be deleted after it ran as global code.
bool mayBeStrict(const QString &script)
{
    return script.contains(QLatin1String("use strict"));
}

// A script that may leave work for later: a promise's reactions run from the event loop, after the script
// is gone, and would reach into the next script's globals.
bool mayLeaveWork(const QString &script)
{
    for (const char *word : {"Promise", "async", "await", "import", "then"})
        if (script.contains(QLatin1String(word)))
            return true;
    return false;
}

// The names a script of the report gets as globals: its components, bands and pipelines.
struct Bindings
{
    QStringList components;
    QStringList bands;
    QStringList pipelines;
};

Bindings bindingsOf(const Report &report, const ReportData &data)
{
    Bindings bindings;
    collect(report.body, bindings.components, bindings.bands, bindings.pipelines);
    for (const ReportView &view : report.views)
        bindings.pipelines << view.pipeline;
    bindings.pipelines << data.dataSetNames();
    bindings.pipelines.removeDuplicates();
    return bindings;
}

// What an engine kept for a template serves: the script and every name bound for it.
QString bindingKey(const Report &report, const Bindings &bindings)
{
    QStringList functions;
    for (const ReportScript::Function &function : ReportScript::registeredFunctions())
        functions << function.name;
    return report.script + u'\x1e' + bindings.components.join(u'\x1f') + u'\x1e' + bindings.bands.join(u'\x1f') + u'\x1e'
         + bindings.pipelines.join(u'\x1f') + u'\x1e' + functions.join(u'\x1f');
}

} // namespace


// A script's runtime: an engine from the pool (see ReportScript.h) serving the script for its life.
class ReportScriptJs : public ReportScriptRuntime
{
public:
    explicit ReportScriptJs(ReportScript &script);
    ~ReportScriptJs() override;

    void addFunctions(QObject *provider, const QStringList &names) override;
    void throwError(const QString &message) override;
    void start() override;
    void finish() override;
    void runEvent(const QString &function) override;
    QString getText(const QString &function, const QString &text) override;
    QJSValue evaluate(const QString &program) override;
    void pauseClock() override { m_watchdog->pause(); }
    void resumeClock() override { m_watchdog->resume(); }

private:
    QJSValue call(const QString &function, const QJSValueList &arguments);
    // Runs a piece of the script under the watchdog and raises when it was stopped.
    QJSValue guarded(const QString &where, const std::function<QJSValue()> &run);
    void check(const QJSValue &result, const QString &where);
    // Hands the script's pending assignments over (see ReportScript::setProperties); the result, or the flush's
    // error.
    QJSValue flushed(const QJSValue &result);
    void bindNames();
    // `made`: where the functions made are kept (null: nowhere).
    void addForwarders(QObject *provider, const QStringList &names,
                       std::vector<std::pair<QString, QJSValue>> *made = nullptr);

    ReportScript &m_script;
    std::unique_ptr<QJSEngine> m_js;
    std::unique_ptr<ReportScriptWatchdog> m_watchdog;
    QJSValue m_eval;    // runs code as global code (with the engine's own eval, as it was made)
    QJSValue m_clean;   // empties the globals added since the engine was made; whether its built-ins are as made
    bool m_reusable = true; // nothing was run that the cleaning cannot take away
    int m_enginePrints = 0; // the scripts the engine served before this one
    QString m_binding;      // the template the engine serves (its script and the names bound for it)
    QJSValue m_host;    // the script as the engine sees it
    QJSValue m_pending; // the assignments not handed over yet
    QJSValue m_flush;   // hands them over
    QJSValue m_run0;    // runs an event's function without or with one argument, then hands them over
    QJSValue m_run1;
    QJSValue m_bridge; // the engine's: items, flush, run0 and run1 and the attaching of this script
    QJSValue m_bound;  // the engine's bindings of the template's names (undefined: none to reuse)
    std::vector<std::pair<QString, QJSValue>> m_forwarders; // the registered functions bound
    std::chrono::steady_clock::duration m_used{}; // script time of this run
    QHash<QString, QJSValue> m_callees;
    bool m_started = false;
};

ReportScriptJs::ReportScriptJs(ReportScript &script) : m_script(script)
{
    m_binding = bindingKey(m_script.m_report, bindingsOf(m_script.m_report, m_script.m_data));
    ScriptEngine engine = takeEngine(m_binding);
    m_js = std::move(engine.js);
    m_watchdog = std::move(engine.watchdog);
    m_eval = std::move(engine.eval);
    m_clean = std::move(engine.clean);
    m_enginePrints = engine.prints;
    m_bridge = std::move(engine.bridge);
    m_bound = std::move(engine.bound);
    m_forwarders = std::move(engine.forwarders);
    QJSEngine::setObjectOwnership(&m_script, QJSEngine::CppOwnership);
    m_host = m_js->newQObject(&m_script);
    m_bridge.property(QStringLiteral("attach")).call({m_host});
    m_pending = m_bridge.property(QStringLiteral("items"));
    m_flush = m_bridge.property(QStringLiteral("flush"));
    m_run0 = m_bridge.property(QStringLiteral("run0"));
    m_run1 = m_bridge.property(QStringLiteral("run1"));
}

ReportScriptJs::~ReportScriptJs()
{
    // this script's values belong to the engine: they go before it is cleaned or torn down
    m_callees.clear();
    m_host = m_pending = m_flush = m_run0 = m_run1 = QJSValue();
    if (!m_reusable) {
        m_bridge = m_bound = QJSValue();
        m_forwarders.clear();
        return;
    }
    ScriptEngine engine;
    engine.js = std::move(m_js);
    engine.watchdog = std::move(m_watchdog);
    engine.eval = std::move(m_eval);
    engine.clean = std::move(m_clean);
    engine.prints = m_enginePrints;
    engine.binding = m_binding;
    engine.bridge = std::move(m_bridge);
    engine.bound = std::move(m_bound);
    engine.forwarders = std::move(m_forwarders);
    returnEngine(std::move(engine));
}

void ReportScriptJs::addFunctions(QObject *provider, const QStringList &names)
{
    // globals the template does not name: an engine that served them serves no other script
    m_reusable = false;
    addForwarders(provider, names);
}

void ReportScriptJs::addForwarders(QObject *provider, const QStringList &names,
                                 std::vector<std::pair<QString, QJSValue>> *made)
{
    QJSValue object = m_js->newQObject(provider);
    QJSEngine::setObjectOwnership(provider, QJSEngine::CppOwnership);
    for (const QString &name : names) {
        // what the script assigned so far is in place before the function runs (it may read components)
        QJSValue forward = m_js->evaluate(QStringLiteral("(function (o, n, flush) { const m = o[n]; return function () { flush(); return m.apply(o, arguments); }; })"));
        const QJSValue function = forward.call({object, name, m_flush});
        m_js->globalObject().setProperty(name, function);
        if (made)
            made->emplace_back(name, function);
    }
}

void ReportScriptJs::throwError(const QString &message)
{
    m_js->throwError(message);
}

void ReportScriptJs::bindNames()
{
    const Bindings bindings = bindingsOf(m_script.m_report, m_script.m_data);
    // the engine is kept only for the template whose names it holds (the report may have changed since)
    const bool sameTemplate = bindingKey(m_script.m_report, bindings) == m_binding;
    if (!sameTemplate)
        m_reusable = false;
    m_script.m_boundComponents = bindings.components;
    m_script.m_boundBands = bindings.bands;
    m_script.m_fieldSlots.clear();
    // The engine kept for this template has its names bound already (the same names, the same functions): they
    // are given to the globals again, now answered by this script, unless a script changed their objects.
    if (sameTemplate && m_bound.isObject() && m_forwarders.size() == size_t(ReportScript::registeredFunctions().size())) {
        QJSValue global = m_js->globalObject();
        for (const auto &[name, function] : m_forwarders)
            global.setProperty(name, function);
        m_bound.property(QStringLiteral("attach")).call({m_host});
        const QJSValue rebound = m_bound.property(QStringLiteral("rebind")).call();
        if (rebound.isBool() && rebound.toBool())
            return;
    }
    m_bound = QJSValue();
    m_forwarders.clear();
    for (const ReportScript::Function &function : ReportScript::registeredFunctions())
        addForwarders(function.provider, {function.name}, &m_forwarders);
    QJSValue binder = m_js->evaluate(QString::fromUtf8(kBinder));
    const QJSValue bound = binder.call({m_js->toScriptValue(bindings.components), m_js->toScriptValue(bindings.bands),
                                        m_js->toScriptValue(bindings.pipelines), m_js->globalObject(), m_pending, m_flush,
                                        m_js->toScriptValue(ReportScript::componentProperties()), m_js->toScriptValue(ReportScript::bandProperties())});
    check(bound, QStringLiteral("init"));
    bound.property(QStringLiteral("attach")).call({m_host});
    check(bound.property(QStringLiteral("bind")).call(), QStringLiteral("init"));
    if (sameTemplate)
        m_bound = bound;
}

void ReportScriptJs::start()
{
    bindNames();
    m_used = std::chrono::steady_clock::duration::zero();
    m_callees.clear();
    m_script.m_components.clear();
    // as global code whose declarations the engine's cleaning can delete, unless it may be strict
    const bool strict = mayBeStrict(m_script.m_report.script);
    if (strict || mayLeaveWork(m_script.m_report.script))
        m_reusable = false;
    const QJSValue result = guarded(QStringLiteral("script"), [&] {
        return flushed(strict ? m_js->evaluate(m_script.m_report.script, QStringLiteral("script")) : m_eval.call({QJSValue(m_script.m_report.script)}));
    });
    check(result, QStringLiteral("script"));
    m_started = true;
    if (m_js->globalObject().property(QStringLiteral("GlobalOnCreate")).isCallable())
        call(QStringLiteral("GlobalOnCreate"), {});
}

void ReportScriptJs::finish()
{
    m_script.m_components.clear();
    if (m_started && m_js->globalObject().property(QStringLiteral("GlobalOnDestroy")).isCallable())
        call(QStringLiteral("GlobalOnDestroy"), {});
    m_started = false;
}

QJSValue ReportScriptJs::guarded(const QString &where, const std::function<QJSValue()> &run)
{
    using namespace std::chrono;
    const ReportLimits limits = m_script.m_control ? m_script.m_control->limits : ReportLimits();
    const milliseconds total = seconds(limits.scriptSeconds);
    const milliseconds left = std::max(milliseconds(0), total - duration_cast<milliseconds>(m_used));
    const bool byTotal = left < m_script.m_limit;
    ReportScript *outer = ReportScript::exchangeRunning(&m_script);
    m_watchdog->arm(std::min(m_script.m_limit, left), qint64(limits.scriptMegabytes) * 1024 * 1024);
    const QJSValue result = run();
    steady_clock::duration active;
    const ReportScriptWatchdog::Stop stop = m_watchdog->disarm(active);
    ReportScript::exchangeRunning(outer);
    m_used += active;
    if (stop == ReportScriptWatchdog::Stop::Memory)
        reportRaise(QString::fromUtf8(_STR_ScriptMemory).arg(limits.scriptMegabytes).arg(where));
    if (stop == ReportScriptWatchdog::Stop::Time && byTotal)
        reportRaise(QString::fromUtf8(_STR_ScriptTotalTimeout).arg(limits.scriptSeconds).arg(where));
    if (stop == ReportScriptWatchdog::Stop::Time)
        reportRaise(QString::fromUtf8(_STR_ScriptTimeout).arg(m_script.m_limit.count() / 1000.0).arg(where));
    return result;
}

QJSValue ReportScriptJs::call(const QString &function, const QJSValueList &arguments)
{
    // Events name the same few functions thousands of times, and looking a name up on the global object
    // costs far more than the call: each function is looked up once per run (see the class comment).
    auto cached = m_callees.find(function);
    if (cached == m_callees.end())
        cached = m_callees.insert(function, m_js->globalObject().property(function));
    if (!cached->isCallable())
        reportRaise(QString::fromUtf8(_STR_ScriptNoFunction).arg(function));
    // What the call needs is taken from the table before the call: a call within it may add to the table,
    // which moves what it holds. Events with no or one argument go through the bridge with the function as
    // its first argument, which takes the only copy of it.
    const bool bridged = arguments.size() <= 1;
    QJSValueList bridgeArguments;
    QJSValue callee;
    if (bridged) {
        bridgeArguments.reserve(1 + arguments.size());
        bridgeArguments << *cached << arguments;
    } else {
        callee = *cached;
    }
    const QJSValue result = guarded(function, [&] {
        if (bridged)
            return (arguments.isEmpty() ? m_run0 : m_run1).call(bridgeArguments);
        return flushed(callee.call(arguments));
    });
    check(result, function);
    return result;
}

QJSValue ReportScriptJs::flushed(const QJSValue &result)
{
    // An error of the script leaves what it assigned before in place, as each assignment once took effect
    // at once; the flush's own error (none is expected) is reported when the script's result is not one.
    const QJSValue flush = m_flush.call();
    return result.isError() || !flush.isError() ? result : flush;
}

void ReportScriptJs::check(const QJSValue &result, const QString &where)
{
    if (!result.isError())
        return;
    const QString message = result.property(QStringLiteral("message")).toString();
    const QString line = result.property(QStringLiteral("lineNumber")).toString();
    reportRaise(QString::fromUtf8(_STR_ScriptError).arg(where, message, line));
}

void ReportScriptJs::runEvent(const QString &function)
{
    call(function, {});
}

QString ReportScriptJs::getText(const QString &function, const QString &text)
{
    const QJSValue result = call(function, {QJSValue(text)});
    return result.isUndefined() ? text : result.toString();
}

QJSValue ReportScriptJs::evaluate(const QString &program)
{
    if (!m_started)
        bindNames();
    m_callees.clear();
    // code from outside the template (a test, the designer's check) may leave what the cleaning cannot take
    m_reusable = false;
    const QJSValue result = guarded(QStringLiteral("eval"), [&] { return flushed(m_js->evaluate(program)); });
    check(result, QStringLiteral("eval"));
    return result;
}
extern "C" Q_DECL_EXPORT ReportScriptRuntime *koReportScriptRuntime(ReportScript &script)
{
    return new ReportScriptJs(script);
}

extern "C" Q_DECL_EXPORT bool koReportScriptCompiles(const QString &program, int &line, QString &message)
{
    QJSEngine engine;
    const QJSValue compiled = engine.evaluate(program);
    if (!compiled.isError())
        return true;
    line = compiled.property(QStringLiteral("lineNumber")).toInt();
    message = compiled.property(QStringLiteral("message")).toString();
    return false;
}
