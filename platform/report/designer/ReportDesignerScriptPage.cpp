/*
 * Provides the designer's script page: a tree of event slots for the report, each band, group
 * header and component, a tree of callable functions with their signatures, and an editor for the
 * report script. Typed text goes back to the document as one undo step only after the person
 * edited it, when the editor loses focus, on check, or before a handler is created. Every document
 * change rebuilds the event tree and reloads unedited text, but while the page is hidden that work
 * waits until it is shown. Creating a handler names a function in the chosen event's model field
 * and appends a stub when the script has no definition of it, also as one undo step.
 */
#include "ReportDesignerScriptPage.h"

#include "ReportDesignerDocument.h"
#include "ReportModel.h"
#include "ReportScript.h"
#include "koReportDesignerResStr.h"

#include <QBoxLayout>
#include <QShowEvent>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBlock>
#include <QTreeWidget>

namespace {

// The resource strings are UTF-8 byte strings.
QString tr8(const char *text)
{
    return QString::fromUtf8(text);
}

// What an event item stands for: the kind of object, its name (component, band index, group index) and the
// event's name.
enum Role { ObjectRole = Qt::UserRole, EventRole, IndexRole };
// The kind is stored under Qt::UserRole + 10, clear of the three roles above, which take the next
// values from Qt::UserRole.
enum ObjectKind { ReportObject, BandObject, GroupObject, ComponentObject };

// The components whose shown text a script may replace.
bool hasText(ComponentKind kind)
{
    // Only these kinds get an OnGetText row in the event tree.
    switch (kind) {
    case ComponentKind::Label: case ComponentKind::DBText: case ComponentKind::SystemVariable: case ComponentKind::Variable:
        return true;
    default:
        return false;
    }
}

bool definesFunction(const QString &script, const QString &name)
{
    // The name is escaped so it matches literally, and the trailing `\s*\(` keeps `OnPrint` from
    // matching a definition of `OnPrintX`.
    const QRegularExpression definition(QStringLiteral("\\bfunction\\s+%1\\s*\\(").arg(QRegularExpression::escape(name)));
    return definition.match(script).hasMatch();
}

// The property of the model an event is kept in.
QString *eventSlot(ReportDesignerDocument *document, int kind, const QString &object, int index, const QString &event)
{
    // Returns a pointer into the live model so `createHandler` can assign through it inside a
    // change. Any event name other than the first one tested maps to the kind's second field. The
    // result is null when the component, band or group no longer exists, and for report events.
    switch (kind) {
    case ComponentObject: {
        ReportComponent *component = document->component(object);
        if (!component)
            return nullptr;
        return event == u"OnPrint" ? &component->onPrint : &component->onGetText;
    }
    case BandObject: {
        // `value()` yields a default band with a null band pointer when the index is out of range.
        const ReportDesignerBand band = document->bands().value(index);
        if (!band.band)
            return nullptr;
        return event == u"BeforePrint" ? &band.band->beforePrint : &band.band->beforeGenerate;
    }
    case GroupObject: {
        if (index < 0 || index >= int(document->section().groups.size()))
            return nullptr;
        ReportGroup &group = *document->section().groups[size_t(index)];
        return event == u"BeforeHeader" ? &group.beforeHeader : &group.onBreak;
    }
    default:
        return nullptr;
    }
}

} // namespace

ReportDesignerScriptPage::ReportDesignerScriptPage(ReportDesignerDocument *document, QWidget *parent)
    : QWidget(parent), m_document(document)
{
    m_events = new QTreeWidget(this);
    m_events->setObjectName(QStringLiteral("eventTree"));
    m_events->setHeaderLabels({tr8(_STR_ScriptEvent), tr8(_STR_ScriptHandler)});
    m_events->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_functions = new QTreeWidget(this);
    m_functions->setObjectName(QStringLiteral("functionTree"));
    m_functions->setHeaderLabels({tr8(_STR_ScriptFunctions)});
    m_signature = new QLabel(this);
    m_signature->setObjectName(QStringLiteral("signatureLabel"));
    m_signature->setWordWrap(true);
    m_signature->setTextFormat(Qt::PlainText);
    m_signature->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("scriptEdit"));
    // The style hint lets Qt fall back to some monospace font when the named family is missing.
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    m_editor->setFont(mono);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The filter commits the script when the editor loses focus.
    m_editor->installEventFilter(this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("scriptMessage"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    auto *checkButton = new QPushButton(tr8(_STR_ScriptCheck), this);
    checkButton->setObjectName(QStringLiteral("btnCheckScript"));
    auto *handlerButton = new QPushButton(tr8(_STR_ScriptCreateHandler), this);
    handlerButton->setObjectName(QStringLiteral("btnCreateHandler"));

    auto *left = new QSplitter(Qt::Vertical, this);
    left->addWidget(m_events);
    auto *functionBox = new QWidget(this);
    auto *functionLayout = new QVBoxLayout(functionBox);
    functionLayout->setContentsMargins(0, 0, 0, 0);
    functionLayout->addWidget(m_functions);
    functionLayout->addWidget(m_signature);
    left->addWidget(functionBox);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(handlerButton);
    buttons->addWidget(checkButton);
    buttons->addStretch();
    rightLayout->addLayout(buttons);
    rightLayout->addWidget(m_editor);
    rightLayout->addWidget(m_message);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(checkButton, &QPushButton::clicked, this, &ReportDesignerScriptPage::check);
    connect(handlerButton, &QPushButton::clicked, this, &ReportDesignerScriptPage::createHandler);
    // Activating an event row, for example by double-click or Enter, creates or opens its handler.
    connect(m_events, &QTreeWidget::itemActivated, this, [this] { createHandler(); });
    connect(m_functions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { showSignature(item); });
    // Category rows have no parent and are ignored; a function row inserts its name followed by an
    // opening parenthesis.
    connect(m_functions, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (!item || !item->parent())
            return;
        m_editor->insertPlainText(item->text(0) + u'(');
        m_editor->setFocus();
    });
    // Text loaded by the code sets `m_loading`, so only typing marks the editor as edited.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_edited = true;
    });
    connect(document, &ReportDesignerDocument::changed, this, &ReportDesignerScriptPage::refresh);
    // The function list does not depend on the document, so it is filled once here.
    fillFunctions();
    refresh();
}

void ReportDesignerScriptPage::fillFunctions()
{
    m_functions->clear();
    QHash<QString, QTreeWidgetItem *> categories;
    for (const ReportScript::Function &function : ReportScript::registeredFunctions()) {
        // A reference into the hash, so each category row is created once, on the first function
        // of that category.
        QTreeWidgetItem *&category = categories[function.category];
        if (!category)
            category = new QTreeWidgetItem(m_functions, {function.category});
        auto *item = new QTreeWidgetItem(category, {function.name});
        // The signature kept here is what `showSignature` shows; category rows have none, so
        // selecting one shows an empty label.
        item->setData(0, Qt::UserRole, function.signature);
        item->setToolTip(0, function.signature);
    }
    auto *own = new QTreeWidgetItem(m_functions, {tr8(_STR_ScriptReportFunctions)});
    for (const char *name : {"CurrentPage", "CurrentRepetition", "Pass"}) {
        auto *item = new QTreeWidgetItem(own, {QString::fromLatin1(name)});
        // These rows build their signature here, e.g. "function Pass(): integer;".
        item->setData(0, Qt::UserRole, QStringLiteral("function %1(): integer;").arg(QString::fromLatin1(name)));
    }
    m_functions->expandAll();
}

void ReportDesignerScriptPage::showSignature(QTreeWidgetItem *item)
{
    m_signature->setText(item ? item->data(0, Qt::UserRole).toString() : QString());
}

void ReportDesignerScriptPage::refresh()
{
    // A hidden page only marks itself stale, and `showEvent` rebuilds it later.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    // Unsaved typing is never overwritten, and equal text is not reset, which would lose the
    // cursor and the editor's undo history.
    if (!m_edited && m_editor->toPlainText() != m_document->report().script) {
        m_loading = true;
        m_editor->setPlainText(m_document->report().script);
        m_loading = false;
    }
    // the tree keeps the chosen event across rebuilds
    QString chosen;
    // The key "object/event/index" finds the same event row after the rebuild; for example a
    // band's BeforePrint becomes "/BeforePrint/2".
    if (QTreeWidgetItem *item = m_events->currentItem())
        chosen = item->data(0, ObjectRole).toString() + u'/' + item->data(0, EventRole).toString() + u'/'
               + item->data(0, IndexRole).toString();
    m_events->clear();
    auto addEvent = [&](QTreeWidgetItem *parent, int kind, const QString &object, int index, const QString &event, const QString &handler) {
        auto *item = new QTreeWidgetItem(parent, {event, handler});
        item->setData(0, Qt::UserRole + 10, kind);
        item->setData(0, ObjectRole, object);
        item->setData(0, EventRole, event);
        item->setData(0, IndexRole, index);
        if (object + u'/' + event + u'/' + QString::number(index) == chosen)
            m_events->setCurrentItem(item);
        return item;
    };
    const Report &report = m_document->report();
    auto *reportItem = new QTreeWidgetItem(m_events, {tr8(_STR_PropReport)});
    for (const char *event : {"GlobalOnCreate", "GlobalOnDestroy"}) {
        const QString name = QString::fromLatin1(event);
        // Report events have no model field: the handler column shows the name only when the
        // script defines a function of that name.
        addEvent(reportItem, ReportObject, QString(), -1, name, definesFunction(report.script, name) ? name : QString());
    }
    const QList<ReportDesignerBand> bands = m_document->bands();
    for (int index = 0; index < bands.size(); ++index) {
        const ReportDesignerBand &band = bands[index];
        auto *bandItem = new QTreeWidgetItem(m_events, {band.caption});
        addEvent(bandItem, BandObject, QString(), index, QStringLiteral("BeforePrint"), band.band->beforePrint);
        if (band.band->kind == BandKind::Detail)
            addEvent(bandItem, BandObject, QString(), index, QStringLiteral("BeforeGenerate"), band.band->beforeGenerate);
        // Group events appear only under the group's header band; the group's index comes from a
        // pointer search over the section's groups.
        if (band.group && band.band == band.group->header.get()) {
            const int group = int(std::find_if(m_document->section().groups.begin(), m_document->section().groups.end(),
                                               [&](const auto &g) { return g.get() == band.group; })
                                  - m_document->section().groups.begin());
            addEvent(bandItem, GroupObject, QString(), group, QStringLiteral("BeforeHeader"), band.group->beforeHeader);
            addEvent(bandItem, GroupObject, QString(), group, QStringLiteral("OnBreak"), band.group->onBreak);
        }
        for (const ReportComponent *component : ReportDesignerDocument::designedComponents(*band.band)) {
            auto *componentItem = new QTreeWidgetItem(bandItem, {component->name});
            addEvent(componentItem, ComponentObject, component->name, -1, QStringLiteral("OnPrint"), component->onPrint);
            if (hasText(component->kind))
                addEvent(componentItem, ComponentObject, component->name, -1, QStringLiteral("OnGetText"), component->onGetText);
        }
    }
    m_events->expandAll();
}

bool ReportDesignerScriptPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut)
        commit();
    return QWidget::eventFilter(watched, event);
}

void ReportDesignerScriptPage::commit()
{
    // only what the person typed goes back: an editor behind the template (a hidden page after an undo)
    // must not write its older text over it
    if (!m_edited)
        return;
    // The flag is cleared before `change`, so the refresh that the change triggers sees no pending
    // edit.
    m_edited = false;
    const QString text = m_editor->toPlainText();
    // Unchanged text makes no undo step.
    if (text == m_document->report().script)
        return;
    m_document->change(tr8(_STR_UndoScript), [&](Report &report) { report.script = text; });
}

QList<QPair<QString, QString>> ReportDesignerScriptPage::assignedEvents() const
{
    // The pairs hold "owner.Event" and the assigned function name, and empty assignments are
    // skipped. Report-level Global events are not listed.
    QList<QPair<QString, QString>> events;
    for (const ReportDesignerBand &band : m_document->bands()) {
        const QString caption = band.caption;
        for (const auto &[event, function] : {std::pair{"BeforePrint", band.band->beforePrint}, std::pair{"BeforeGenerate", band.band->beforeGenerate}})
            if (!function.isEmpty())
                events << qMakePair(caption + u'.' + QString::fromLatin1(event), function);
        for (const ReportComponent *component : ReportDesignerDocument::designedComponents(*band.band))
            for (const auto &[event, function] : {std::pair{"OnPrint", component->onPrint}, std::pair{"OnGetText", component->onGetText}})
                if (!function.isEmpty())
                    events << qMakePair(component->name + u'.' + QString::fromLatin1(event), function);
    }
    for (const auto &group : m_document->section().groups)
        for (const auto &[event, function] : {std::pair{"BeforeHeader", group->beforeHeader}, std::pair{"OnBreak", group->onBreak}})
            if (!function.isEmpty())
                events << qMakePair(group->name + u'.' + QString::fromLatin1(event), function);
    return events;
}

QStringList ReportDesignerScriptPage::problems(const QString &script, const QList<QPair<QString, QString>> &events)
{
    QStringList result;
    // wrapped in a function that is never called, the text is compiled and nothing of it runs
    int line = 0;
    QString message;
    // The script starts on the wrapper's first line, so reported line numbers match the script's.
    // The closing text sits on its own line, so a trailing line comment cannot swallow it.
    if (!ReportScript::compiles(QStringLiteral("(function() {") + script + QStringLiteral("\n})"), line, message))
        result << tr8(_STR_ScriptSyntaxError).arg(line).arg(message);
    // Every assigned function name needs a definition in the script text.
    for (const auto &[event, function] : events)
        if (!definesFunction(script, function))
            result << tr8(_STR_ScriptMissingFunction).arg(event, function);
    return result;
}

bool ReportDesignerScriptPage::check()
{
    // Committing first makes the document hold the text being checked.
    commit();
    const QStringList found = problems(m_editor->toPlainText(), assignedEvents());
    if (found.isEmpty()) {
        setMessage(tr8(_STR_ScriptOk), false);
        return true;
    }
    setMessage(found.join(u'\n'), true);
    // the cursor goes to the line of a syntax error
    static const QRegularExpression line(QStringLiteral("(\\d+)"));
    // Only a syntax error, recognised by the first five characters of its template, moves the
    // cursor. The first number in the message is the line, e.g. 12 selects block 11.
    if (const auto match = line.match(found.first()); match.hasMatch() && found.first().startsWith(tr8(_STR_ScriptSyntaxError).left(5))) {
        QTextCursor cursor(m_editor->document()->findBlockByNumber(match.captured(1).toInt() - 1));
        m_editor->setTextCursor(cursor);
    }
    return false;
}

void ReportDesignerScriptPage::createHandler()
{
    QTreeWidgetItem *item = m_events->currentItem();
    // Category and object rows carry no event name and do nothing.
    if (!item || item->data(0, EventRole).toString().isEmpty())
        return;
    commit();
    const int kind = item->data(0, Qt::UserRole + 10).toInt();
    const QString object = item->data(0, ObjectRole).toString();
    const QString event = item->data(0, EventRole).toString();
    const int index = item->data(0, IndexRole).toInt();
    // An event that already names a handler reuses that name.
    QString function = item->text(1);
    if (function.isEmpty()) {
        QString owner = object;
        if (kind == BandObject) {
            const ReportDesignerBand band = m_document->bands().value(index);
            // An unnamed band is numbered from 1: the third band's BeforePrint becomes
            // "Band3BeforePrint".
            owner = band.band && !band.band->name.isEmpty() ? band.band->name : QStringLiteral("Band%1").arg(index + 1);
        } else if (kind == GroupObject) {
            const auto &groups = m_document->report().body.groups;
            owner = index >= 0 && index < int(groups.size()) && !groups[size_t(index)]->name.isEmpty() ? groups[size_t(index)]->name
                                                                                                   : QStringLiteral("Group%1").arg(index + 1);
        }
        // Report events use the event name itself, e.g. GlobalOnCreate, which is the name
        // `refresh` looks for.
        function = kind == ReportObject ? event : owner + event;
    }
    const bool getText = event == u"OnGetText";
    // The assignment and the stub form a single undo step.
    m_document->change(tr8(_STR_UndoEvent).arg(event), [&](Report &report) {
        if (QString *slot = eventSlot(m_document, kind, object, index, event))
            *slot = function;
        if (!definesFunction(report.script, function)) {
            // A missing final newline is added first, so the stub starts after a blank line.
            if (!report.script.isEmpty() && !report.script.endsWith(u'\n'))
                report.script += u'\n';
            // An OnGetText stub receives the text and returns it unchanged; other events get an
            // empty function.
            report.script += getText ? QStringLiteral("\nfunction %1(text) {\n    return text;\n}\n").arg(function)
                                     : QStringLiteral("\nfunction %1() {\n}\n").arg(function);
        }
    });
    // Loading under `m_loading` keeps the new text from counting as typed.
    m_loading = true;
    m_editor->setPlainText(m_document->report().script);
    m_loading = false;
    // the cursor goes to the end of the handler's first line: Enter opens its body
    const QTextCursor found = m_editor->document()->find(QRegularExpression(QStringLiteral("\\bfunction\\s+%1\\s*\\(").arg(function)));
    if (!found.isNull()) {
        QTextCursor cursor = found;
        cursor.movePosition(QTextCursor::EndOfBlock);
        m_editor->setTextCursor(cursor);
    }
    m_editor->setFocus();
}

QString ReportDesignerScriptPage::messageText() const
{
    return m_message->text();
}

void ReportDesignerScriptPage::setMessage(const QString &text, bool error)
{
    m_message->setText(text);
    // An error shows in dark red, while success clears the style.
    m_message->setStyleSheet(error ? QStringLiteral("color: #a00000") : QString());
}

void ReportDesignerScriptPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up on changes that arrived while the page was hidden.
    if (m_stale)
        refresh();
}
