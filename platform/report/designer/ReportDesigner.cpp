/*
 * Hosts the report designer dialog, a tabbed window whose design page combines a palette, an
 * object tree, a property inspector and a canvas. All of them work on one shared
 * ReportDesignerDocument, which holds the report, the selection and the undo stack. Named QActions
 * are created once, then found again by object name for menus, shortcuts and the context menu, so
 * buildActions and buildDesignPage must run before buildMenus. Document signals flow back to
 * rebuild the tree, deferred to the event loop, and to refresh the enabled state of actions.
 * Saving only serializes into m_saved, which edit() parses into the caller's report once the
 * dialog closes.
 */
#include "ReportDesigner.h"

#include "ReportData.h"
#include "ReportDesignerCanvas.h"
#include "ReportDesignerDataPage.h"
#include "ReportDesignerDocument.h"
#include "ReportDesignerProperties.h"
#include "ReportDesignerRegistry.h"
#include "ReportDesignerScriptPage.h"
#include "ReportGenerator.h"
#include "ReportPreview.h"
#include "ReportScript.h"
#include "ReportTemplate.h"
#include "koReportDesignerResStr.h"
#include "koSettingsStore.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

namespace {

const QString ClipboardFormat = QStringLiteral("application/x-kolmar-report-components");

QString tr8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// The order matters here. The template is loaded before the pages that read the document are
// created. The layout gets its menu bar before buildMenus looks it up. The palette actions are
// created in buildDesignPage before buildMenus puts them into the Insert menu.
ReportDesigner::ReportDesigner(const Report &report, SqlConnection *connection, TkoSettingsStore *settings, QWidget *parent)
    : QDialog(parent), m_document(new ReportDesignerDocument(this)), m_connection(connection), m_settings(settings)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    // lengths and numbers read and are typed as Czech writes them (decimal comma)
    setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    setWindowTitle(ReportDesignerRegistry::dataSettings().caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_document->setTemplate(report);

    m_canvas = new ReportDesignerCanvas(m_document, this);
    m_canvas->setObjectName(QStringLiteral("canvas"));
    m_properties = new ReportDesignerProperties(m_document, this);
    m_properties->setMessageHandler([this](const QString &text) { message(text); });
    m_dataPage = new ReportDesignerDataPage(m_document, connection, this);
    m_scriptPage = new ReportDesignerScriptPage(m_document, this);
    m_preview = new ReportPreview(this);
    m_preview->setObjectName(QStringLiteral("preview"));

    buildActions();
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->addTab(buildDesignPage(), tr8(_STR_TabDesign));
    m_pages->addTab(m_dataPage, tr8(_STR_TabData));
    m_pages->addTab(m_scriptPage, tr8(_STR_TabScript));
    m_pages->addTab(m_preview, tr8(_STR_TabPreview));
    // Every tab change first commits the script editor's text into the document. Selecting the
    // preview tab then regenerates the preview from that up-to-date model each time.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        m_scriptPage->commit();
        if (m_pages->widget(page) == m_preview)
            refreshPreview();
    });

    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_pages);
    buildMenus();

    connect(m_document, &ReportDesignerDocument::refused, this, &ReportDesigner::message);
    // A burst of changes produces one deferred tree rebuild, while the action states are refreshed
    // on every change.
    connect(m_document, &ReportDesignerDocument::changed, this, &ReportDesigner::scheduleTreeRebuild);
    connect(m_document, &ReportDesignerDocument::changed, this, &ReportDesigner::updateActions);
    connect(m_document, &ReportDesignerDocument::selectionChanged, this, [this] {
        syncTreeSelection();
        updateActions();
    });
    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this, &ReportDesigner::updateActions);
    // Once a component has been placed, every palette button is unchecked, so the next click on
    // the canvas selects instead of placing again.
    connect(m_canvas, &ReportDesignerCanvas::placed, this, [this] {
        for (QAction *action : m_paletteActions)
            action->setChecked(false);
    });
    connect(m_canvas, &ReportDesignerCanvas::contextMenuRequested, this, &ReportDesigner::showContextMenu);
    // Activating a component opens it only when it is a SubReport; activation of any other kind is
    // ignored.
    connect(m_canvas, &ReportDesignerCanvas::activated, this, [this](const QString &name) {
        const ReportComponent *component = m_document->component(name);
        if (component && component->kind == ComponentKind::SubReport)
            m_document->openSection(name);
    });
    // The template was loaded before these connections existed, so the tree and the actions are
    // built once here by hand.
    rebuildTree();
    updateActions();
    // The default size is applied before readSettings, so a stored geometry overrides it.
    resize(1200, 800);
    readSettings();
    m_canvas->setFocus();
}

ReportDesigner::~ReportDesigner() = default;

// Runs the designer modally. The return value and the report's new contents depend on whether Save
// was used during the session, not on how the dialog was closed. After a save, answering No on
// close still returns the last saved version.
bool ReportDesigner::edit(Report &report, SqlConnection *connection, TkoSettingsStore *settings, QWidget *parent)
{
    ReportDesigner designer(report, connection, settings, parent);
    designer.setWindowState(designer.windowState() | Qt::WindowMaximized);
    designer.exec();
    return designer.savedInto(report);
}

// Returns false when nothing was saved in this session, or when the saved bytes do not load back
// into report.
bool ReportDesigner::savedInto(Report &report) const
{
    return !m_saved.isEmpty() && ReportTemplate::load(m_saved, report);
}

// The tooltip joins the text, with ampersands stripped, and the native shortcut, so "&Save" with
// Ctrl+S becomes "Save (Ctrl+S)". Adding the action to the dialog keeps its shortcut working even
// when no menu shows it.
QAction *ReportDesigner::addAction(const QString &name, const char *text, const QKeySequence &shortcut, const std::function<void()> &run)
{
    auto *action = new QAction(tr8(text), this);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setToolTip(action->text().remove(u'&') + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) + u')');
    }
    connect(action, &QAction::triggered, this, run);
    QWidget::addAction(action);
    return action;
}

// Returns null for an unknown name, and callers dereference the result, so every name used
// elsewhere must be created in buildActions.
QAction *ReportDesigner::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void ReportDesigner::buildActions()
{
    addAction(QStringLiteral("actSave"), _STR_ActSave, QKeySequence::Save, [this] { save(); });
    addAction(QStringLiteral("actClose"), _STR_ActClose, QKeySequence(), [this] { reject(); });
    // not while a drag runs: the drag records its step from the state it started in
    addAction(QStringLiteral("actUndo"), _STR_ActUndo, QKeySequence::Undo, [this] {
        // Pending script-editor text reaches the document before the undo stack moves. Redo does
        // no such commit.
        m_scriptPage->commit();
        if (!m_document->isLive())
            m_document->undoStack()->undo();
    });
    addAction(QStringLiteral("actRedo"), _STR_ActRedo, QKeySequence(tr8("Ctrl+Y")), [this] {
        if (!m_document->isLive())
            m_document->undoStack()->redo();
    });
    addAction(QStringLiteral("actCut"), _STR_ActCut, QKeySequence::Cut, [this] {
        copy();
        m_document->deleteSelection();
    });
    addAction(QStringLiteral("actCopy"), _STR_ActCopy, QKeySequence::Copy, [this] { copy(); });
    addAction(QStringLiteral("actPaste"), _STR_ActPaste, QKeySequence::Paste, [this] { paste(); });
    addAction(QStringLiteral("actDelete"), _STR_ActDelete, QKeySequence::Delete, [this] { m_document->deleteSelection(); });
    addAction(QStringLiteral("actSelectAll"), _STR_ActSelectAll, QKeySequence::SelectAll, [this] {
        QStringList names;
        // currentBand can be -1 when the report root is chosen, and it is clamped to the first
        // band. With no bands at all, the selection is cleared.
        const int band = std::max(0, m_document->currentBand());
        if (band < m_document->bands().size())
            for (const auto &component : m_document->bands()[band].band->components)
                names << component->name;
        m_document->setSelection(names);
    });
    // These two arrays are parallel: entry i of the names pairs with entry i of alignTexts, so
    // both must keep the same length and order.
    const std::pair<const char *, ReportAlign> aligns[] = {
        {"actAlignLeft", ReportAlign::Left}, {"actAlignRight", ReportAlign::Right}, {"actAlignTop", ReportAlign::Top},
        {"actAlignBottom", ReportAlign::Bottom}, {"actAlignHCenter", ReportAlign::HorizontalCenter},
        {"actAlignVCenter", ReportAlign::VerticalCenter}, {"actSameWidth", ReportAlign::SameWidth}, {"actSameHeight", ReportAlign::SameHeight}};
    const char *alignTexts[] = {_STR_ActAlignLeft, _STR_ActAlignRight, _STR_ActAlignTop, _STR_ActAlignBottom,
                                _STR_ActAlignHCenter, _STR_ActAlignVCenter, _STR_ActSameWidth, _STR_ActSameHeight};
    for (size_t i = 0; i < std::size(aligns); ++i) {
        const ReportAlign align = aligns[i].second;
        addAction(QString::fromLatin1(aligns[i].first), alignTexts[i], QKeySequence(), [this, align] { m_document->align(align); });
    }
    // The same pairing as the align arrays holds here: bands[i] goes with bandTexts[i].
    const std::pair<const char *, BandKind> bands[] = {{"actBandTitle", BandKind::Title}, {"actBandPageHeader", BandKind::PageHeader},
                                                       {"actBandDetail", BandKind::Detail}, {"actBandSummary", BandKind::Summary},
                                                       {"actBandPageFooter", BandKind::PageFooter}};
    const char *bandTexts[] = {_STR_BandTitle, _STR_BandPageHeader, _STR_BandDetail, _STR_BandSummary, _STR_BandPageFooter};
    for (size_t i = 0; i < std::size(bands); ++i) {
        const BandKind kind = bands[i].second;
        // The shared handler takes no argument, so the real handler is connected separately to
        // read the checked state. Because updateActions uses setChecked, which does not emit
        // triggered, syncing the check marks never adds or removes a band.
        QAction *act = addAction(QString::fromLatin1(bands[i].first), bandTexts[i], QKeySequence(), [] {});
        act->setCheckable(true);
        connect(act, &QAction::triggered, this, [this, kind](bool on) { m_document->setBandPresent(kind, on); });
    }
    addAction(QStringLiteral("actAddGroup"), _STR_ActAddGroup, QKeySequence(), [this] {
        // the group breaks on the field the person then names in the inspector
        m_document->addGroup(QString());
        // Makes the header band of whichever group is last in body.groups current. A new group's
        // field is then edited with that band in focus.
        const QList<ReportDesignerBand> bands = m_document->bands();
        for (int i = 0; i < bands.size(); ++i)
            if (bands[i].group && bands[i].band == bands[i].group->header.get() && bands[i].group == m_document->report().body.groups.back().get())
                m_document->setCurrentBand(i);
    });
    addAction(QStringLiteral("actRemoveGroup"), _STR_ActRemoveGroup, QKeySequence(), [this] { m_document->removeGroup(m_document->currentBand()); });
    addAction(QStringLiteral("actOpenSubreport"), _STR_ActOpenSubreport, QKeySequence(Qt::CTRL | Qt::Key_Return), [this] {
        const QList<ReportComponent *> selected = m_document->selectedComponents();
        if (selected.size() == 1 && selected.first()->kind == ComponentKind::SubReport)
            m_document->openSection(selected.first()->name);
    });
    addAction(QStringLiteral("actCloseSubreport"), _STR_ActCloseSubreport, QKeySequence(Qt::CTRL | Qt::Key_Backspace), [this] {
        // The name of the open section is remembered so that, after returning to the top level
        // (the empty section name), the subreport component itself is selected.
        const QString closed = m_document->currentSection();
        m_document->openSection(QString());
        m_document->setSelection({closed});
    });
    QAction *grid = addAction(QStringLiteral("actGrid"), _STR_ActGrid, QKeySequence(), [] {});
    grid->setCheckable(true);
    // Grid and snap each pass the other's current setting, so toggling one leaves the other
    // unchanged. These use toggled, so setChecked in readSettings also reaches the canvas.
    connect(grid, &QAction::toggled, this, [this](bool on) { m_canvas->setGrid(m_canvas->gridSize(), m_canvas->snapToGrid(), on); });
    QAction *snap = addAction(QStringLiteral("actSnap"), _STR_ActSnap, QKeySequence(), [] {});
    snap->setCheckable(true);
    connect(snap, &QAction::toggled, this, [this](bool on) { m_canvas->setGrid(m_canvas->gridSize(), on, m_canvas->gridVisible()); });
    // Zoom moves in steps of 25 percent; any limits are left to the canvas.
    addAction(QStringLiteral("actZoomIn"), _STR_ActZoomIn, QKeySequence::ZoomIn, [this] { m_canvas->setZoom(m_canvas->zoom() + 25); });
    addAction(QStringLiteral("actZoomOut"), _STR_ActZoomOut, QKeySequence::ZoomOut, [this] { m_canvas->setZoom(m_canvas->zoom() - 25); });
    addAction(QStringLiteral("actZoom100"), _STR_ActZoom100, QKeySequence(tr8("Ctrl+0")), [this] { m_canvas->setZoom(100); });
    const char *tabs[] = {"actPageDesign", "actPageData", "actPageScript", "actPagePreview"};
    const char *tabTexts[] = {_STR_ActPageDesign, _STR_ActPageData, _STR_ActPageScript, _STR_ActPagePreview};
    // Ctrl+1 to Ctrl+4 select tab indexes 0 to 3. This relies on the constructor adding Design,
    // Data, Script and Preview in that order.
    for (int i = 0; i < 4; ++i)
        addAction(QString::fromLatin1(tabs[i]), tabTexts[i], QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)),
                  [this, i] { m_pages->setCurrentIndex(i); });
    addAction(QStringLiteral("actCheckScript"), _STR_ScriptCheck, QKeySequence(Qt::CTRL | Qt::Key_F9), [this] {
        m_pages->setCurrentWidget(m_scriptPage);
        m_scriptPage->check();
    });
    addAction(QStringLiteral("actProperties"), _STR_ActProperties, QKeySequence(Qt::Key_F11), [this] {
        m_pages->setCurrentIndex(0);
        // Focuses the inspector's child widget named "properties", if there is one; otherwise only
        // the tab changes.
        if (QWidget *first = m_properties->findChild<QWidget *>(QStringLiteral("properties")))
            first->setFocus();
    });
    addAction(QStringLiteral("actCanvas"), _STR_ActCanvas, QKeySequence(Qt::Key_F12), [this] {
        m_pages->setCurrentIndex(0);
        m_canvas->setFocus();
    });
}

void ReportDesigner::buildMenus()
{
    // An empty name in the lists below stands for a separator, which the name[0] test picks out.
    auto *bar = qobject_cast<QMenuBar *>(layout()->menuBar());
    auto add = [this](QMenu *menu, const char *name) { menu->addAction(action(QString::fromLatin1(name))); };
    QMenu *file = bar->addMenu(tr8(_STR_MenuFile));
    add(file, "actSave");
    file->addSeparator();
    add(file, "actClose");
    QMenu *edit = bar->addMenu(tr8(_STR_MenuEdit));
    for (const char *name : {"actUndo", "actRedo", "", "actCut", "actCopy", "actPaste", "actDelete", "", "actSelectAll"})
        name[0] ? add(edit, name) : (void)edit->addSeparator();
    QMenu *align = bar->addMenu(tr8(_STR_MenuAlign));
    for (const char *name : {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "actAlignHCenter", "actAlignVCenter", "",
                             "actSameWidth", "actSameHeight"})
        name[0] ? add(align, name) : (void)align->addSeparator();
    QMenu *bands = bar->addMenu(tr8(_STR_MenuBands));
    for (const char *name : {"actBandTitle", "actBandPageHeader", "actBandDetail", "actBandSummary", "actBandPageFooter"})
        add(bands, name);
    bands->addSeparator();
    add(bands, "actAddGroup");
    add(bands, "actRemoveGroup");
    bands->addSeparator();
    add(bands, "actOpenSubreport");
    add(bands, "actCloseSubreport");
    QMenu *insert = bar->addMenu(tr8(_STR_MenuInsert));
    QString page;
    // Palette actions keep registry order, and a separator goes in wherever the page property
    // changes. Pages A, A, B give "A A | B". A page whose items are not contiguous in the registry
    // shows up as more than one group.
    for (QAction *act : m_paletteActions) {
        const QString own = act->property("page").toString();
        if (!page.isEmpty() && own != page)
            insert->addSeparator();
        page = own;
        insert->addAction(act);
    }
    QMenu *view = bar->addMenu(tr8(_STR_MenuView));
    for (const char *name : {"actPageDesign", "actPageData", "actPageScript", "actPagePreview", "", "actGrid", "actSnap", "",
                             "actZoomIn", "actZoomOut", "actZoom100", "", "actCanvas", "actProperties"})
        name[0] ? add(view, name) : (void)view->addSeparator();
    QMenu *script = bar->addMenu(tr8(_STR_MenuScript));
    add(script, "actCheckScript");
}

QWidget *ReportDesigner::buildPalette()
{
    auto *palette = new QTabWidget(this);
    palette->setObjectName(QStringLiteral("palette"));
    palette->setDocumentMode(true);
    QHash<QString, QToolBar *> pages;
    for (const ReportDesignerPaletteItem &item : ReportDesignerRegistry::items()) {
        // The reference into the hash means the new toolbar is stored under its page, so each page
        // gets one tab, created at that page's first item.
        QToolBar *&page = pages[item.page];
        if (!page) {
            page = new QToolBar(palette);
            page->setToolButtonStyle(Qt::ToolButtonTextOnly);
            palette->addTab(page, ReportDesignerRegistry::pageCaption(item.page));
        }
        auto *act = new QAction(item.caption, this);
        act->setObjectName(QStringLiteral("palette_") + item.className);
        act->setCheckable(true);
        act->setProperty("page", item.page);
        act->setToolTip(item.caption + QStringLiteral(" (") + item.className + u')');
        // The checkable palette actions act as one exclusive group by hand. Checking one unchecks
        // the rest and arms the canvas with that item; unchecking disarms it.
        connect(act, &QAction::triggered, this, [this, act, item](bool on) {
            for (QAction *other : m_paletteActions)
                if (other != act)
                    other->setChecked(false);
            m_canvas->setPendingItem(on ? std::optional(item) : std::nullopt);
            if (on)
                m_canvas->setFocus();
        });
        page->addAction(act);
        m_paletteActions << act;
    }
    // The palette is fixed to its size hint, so the splitter below takes all the extra height.
    palette->setFixedHeight(palette->sizeHint().height());
    return palette;
}

QWidget *ReportDesigner::buildDesignPage()
{
    auto *page = new QWidget(this);
    m_canvasArea = new QScrollArea(page);
    m_canvasArea->setObjectName(QStringLiteral("canvasArea"));
    m_canvasArea->setWidget(m_canvas);
    m_canvasArea->setBackgroundRole(QPalette::Dark);
    m_canvasArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_tree = new QTreeWidget(page);
    m_tree->setObjectName(QStringLiteral("objectTree"));
    m_tree->setHeaderLabels({tr8(_STR_TreeObjects)});
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tree items carry a component name in UserRole or a band index in UserRole+1, with -1 for the
    // report root. Components win over bands, and -2 means no band was picked. m_syncing blocks
    // the echo: setSelection triggers syncTreeSelection, which would otherwise rewrite the tree
    // selection in the middle of this handler.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_syncing)
            return;
        QStringList names;
        int band = -2;
        for (QTreeWidgetItem *item : m_tree->selectedItems()) {
            if (!item->data(0, Qt::UserRole).toString().isEmpty())
                names << item->data(0, Qt::UserRole).toString();
            else if (item->data(0, Qt::UserRole + 1).isValid())
                band = item->data(0, Qt::UserRole + 1).toInt();
        }
        m_syncing = true;
        if (!names.isEmpty())
            m_document->setSelection(names);
        else if (band != -2)
            m_document->setCurrentBand(band);
        m_syncing = false;
    });
    m_sideSplitter = new QSplitter(Qt::Vertical, page);
    m_sideSplitter->setObjectName(QStringLiteral("sideSplitter"));
    m_sideSplitter->addWidget(m_tree);
    m_sideSplitter->addWidget(m_properties);
    m_splitter = new QSplitter(Qt::Horizontal, page);
    m_splitter->setObjectName(QStringLiteral("designSplitter"));
    m_splitter->addWidget(m_sideSplitter);
    m_splitter->addWidget(m_canvasArea);
    m_splitter->setStretchFactor(1, 1);
    // The 320 + 880 split matches the 1200-wide default size, and the stretch factor sends later
    // width to the canvas.
    m_splitter->setSizes({320, 880});
    m_sectionLabel = new QLabel(page);
    m_sectionLabel->setObjectName(QStringLiteral("sectionLabel"));
    m_sectionLabel->setTextFormat(Qt::PlainText);
    m_sectionLabel->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px"));
    m_sectionLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_sectionLabel->hide();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildPalette());
    layout->addWidget(m_sectionLabel);
    layout->addWidget(m_splitter, 1);
    return page;
}

void ReportDesigner::scheduleTreeRebuild()
{
    // Repeated change signals before the event loop runs collapse into one rebuild, and the flag
    // is cleared when that rebuild starts.
    if (m_treePending)
        return;
    m_treePending = true;
    QTimer::singleShot(0, this, &ReportDesigner::rebuildTree);
}

void ReportDesigner::rebuildTree()
{
    m_treePending = false;
    // Setting m_syncing before clear() keeps the selection-changed signal that clear emits from
    // pushing an empty selection into the document.
    m_syncing = true;
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {m_document->report().name.isEmpty() ? tr8(_STR_PropReport) : m_document->report().name});
    root->setData(0, Qt::UserRole + 1, -1);
    const QList<ReportDesignerBand> bands = m_document->bands();
    for (int index = 0; index < bands.size(); ++index) {
        auto *bandItem = new QTreeWidgetItem(root, {bands[index].caption});
        bandItem->setData(0, Qt::UserRole + 1, index);
        // Each label comes from the registry's description callback when the kind has one, and
        // falls back to the component name otherwise.
        const auto addComponent = [](QTreeWidgetItem *parent, const ReportComponent &component) {
            const ReportDesignerPaletteItem item = ReportDesignerRegistry::itemFor(component.kind);
            auto *componentItem = new QTreeWidgetItem(parent, {item.description ? item.description(component) : component.name});
            componentItem->setData(0, Qt::UserRole, component.name);
            componentItem->setToolTip(0, item.caption);
            return componentItem;
        };
        for (const auto &component : bands[index].band->components) {
            QTreeWidgetItem *componentItem = addComponent(bandItem, *component);
            // Only one level of children is listed, under components whose kind holds components;
            // grandchildren do not appear in the tree.
            if (ReportDesignerDocument::holdsComponents(component->kind))
                for (const auto &child : component->children)
                    addComponent(componentItem, *child);
        }
    }
    if (!m_document->report().views.empty()) {
        auto *views = new QTreeWidgetItem(root, {tr8(_STR_DataViews)});
        // The views node and its entries carry no name or band data, so selecting them does not
        // change the document's selection.
        views->setFlags(Qt::ItemIsEnabled);
        for (const ReportView &view : m_document->report().views)
            new QTreeWidgetItem(views, {view.name + QStringLiteral(" (") + view.pipeline + u')'});
    }
    m_tree->expandAll();
    m_syncing = false;
    // The selection is restored once m_syncing is false again, because syncTreeSelection returns
    // immediately while it is set.
    syncTreeSelection();
}

void ReportDesigner::syncTreeSelection()
{
    if (m_syncing)
        return;
    m_syncing = true;
    m_tree->clearSelection();
    const QStringList selection = m_document->selection();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString name = (*it)->data(0, Qt::UserRole).toString();
        const QVariant band = (*it)->data(0, Qt::UserRole + 1);
        // A component item is selected when its name is in the selection. When nothing is
        // selected, the item of the current band is highlighted instead. A current band of -1
        // highlights the report root.
        if ((!name.isEmpty() && selection.contains(name))
            || (selection.isEmpty() && band.isValid() && band.toInt() == m_document->currentBand())) {
            (*it)->setSelected(true);
            m_tree->scrollToItem(*it);
        }
    }
    m_syncing = false;
}

void ReportDesigner::updateActions()
{
    // Cut, copy and delete need at least one selected component, and the align actions need at
    // least two.
    const bool selected = !m_document->selection().isEmpty();
    for (const char *name : {"actCut", "actCopy", "actDelete"})
        action(QString::fromLatin1(name))->setEnabled(selected);
    const bool several = m_document->selection().size() > 1;
    for (const char *name : {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "actAlignHCenter", "actAlignVCenter",
                             "actSameWidth", "actSameHeight"})
        action(QString::fromLatin1(name))->setEnabled(several);
    // QList::value returns an empty entry for an index outside the list, such as -1, so the group
    // is null and removal is disabled. Removal is also disabled while any component is selected.
    action(QStringLiteral("actRemoveGroup"))->setEnabled(m_document->bands().value(m_document->currentBand()).group != nullptr
                                                         && m_document->selection().isEmpty());
    const QList<ReportComponent *> chosen = m_document->selectedComponents();
    action(QStringLiteral("actOpenSubreport"))->setEnabled(chosen.size() == 1 && chosen.first()->kind == ComponentKind::SubReport);
    action(QStringLiteral("actCloseSubreport"))->setEnabled(!m_document->currentSection().isEmpty());
    m_sectionLabel->setVisible(!m_document->currentSection().isEmpty());
    m_sectionLabel->setText(tr8(_STR_SectionOpen).arg(m_document->currentSection()));
    action(QStringLiteral("actUndo"))->setEnabled(m_document->undoStack()->canUndo());
    action(QStringLiteral("actRedo"))->setEnabled(m_document->undoStack()->canRedo());
    const std::pair<const char *, BandKind> bands[] = {{"actBandTitle", BandKind::Title}, {"actBandPageHeader", BandKind::PageHeader},
                                                       {"actBandDetail", BandKind::Detail}, {"actBandSummary", BandKind::Summary},
                                                       {"actBandPageFooter", BandKind::PageFooter}};
    // The check marks reflect the bands of the section being edited, which is a subreport's
    // section when one is open.
    for (const auto &[name, kind] : bands)
        action(QString::fromLatin1(name))->setChecked(m_document->section().band(kind) != nullptr);
    // A trailing " *" in the title marks changes that have not been saved.
    setWindowTitle(ReportDesignerRegistry::dataSettings().caption + (m_document->isModified() ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::showContextMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    const QList<ReportComponent *> selected = m_document->selectedComponents();
    // Component-specific entries from the registry appear only for a single selection. The
    // component is captured by name and looked up again when the entry runs, and the entry is
    // skipped if that name is gone by then.
    if (selected.size() == 1) {
        const QString name = selected.first()->name;
        const ReportDesignerPaletteItem item = ReportDesignerRegistry::itemFor(selected.first()->kind);
        for (const ReportDesignerMenuItem &menuItem : item.menuItems) {
            QAction *act = menu.addAction(menuItem.caption);
            act->setObjectName(QStringLiteral("menu_") + menuItem.caption);
            if (menuItem.checked) {
                act->setCheckable(true);
                act->setChecked(menuItem.checked(*selected.first()));
            }
            connect(act, &QAction::triggered, this, [this, name, menuItem] {
                // the item's code comes from another layer; its failure is shown and changes nothing
                const QString refusal = m_document->tryChange(tr8(_STR_UndoMenu).arg(QString(menuItem.caption).remove(u'&')), [&](Report &) {
                    try {
                        if (ReportComponent *component = m_document->component(name))
                            menuItem.run(*component, this);
                    } catch (const std::exception &error) {
                        return QString::fromUtf8(error.what());
                    } catch (...) {
                        return tr8(_STR_MenuItemFailed).arg(menuItem.caption);
                    }
                    return QString();
                });
                if (!refusal.isEmpty())
                    message(refusal);
            });
        }
        if (!item.menuItems.isEmpty())
            menu.addSeparator();
    }
    for (const char *name : {"actCut", "actCopy", "actPaste", "actDelete"})
        menu.addAction(action(QString::fromLatin1(name)));
    if (selected.size() > 1) {
        QMenu *align = menu.addMenu(tr8(_STR_MenuAlign));
        for (const char *name : {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "actAlignHCenter", "actAlignVCenter",
                                 "actSameWidth", "actSameHeight"})
            align->addAction(action(QString::fromLatin1(name)));
    }
    // The menu lives on the stack, so it and its per-component actions are destroyed when exec
    // returns.
    menu.exec(globalPos);
}

void ReportDesigner::copy()
{
    const QByteArray fragment = m_document->copySelection();
    // An empty fragment leaves the clipboard unchanged. A non-empty one replaces the clipboard's
    // contents, and the clipboard takes ownership of the QMimeData.
    if (fragment.isEmpty())
        return;
    auto *data = new QMimeData;
    data->setData(ClipboardFormat, fragment);
    QApplication::clipboard()->setMimeData(data);
}

void ReportDesigner::paste()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(ClipboardFormat))
        return;
    // The fragment goes into the current band. With no current band, it goes into the first Detail
    // band. With neither, or when the document refuses the paste, a message is shown.
    int band = m_document->currentBand();
    if (band < 0) {
        const QList<ReportDesignerBand> bands = m_document->bands();
        for (int i = 0; i < bands.size() && band < 0; ++i)
            if (bands[i].band->kind == BandKind::Detail)
                band = i;
    }
    if (band < 0 || !m_document->paste(data->data(ClipboardFormat), band))
        message(tr8(_STR_PasteFailed));
}

bool ReportDesigner::refreshPreview()
{
    m_scriptPage->commit();
    // the engine may change the model it runs (scripts set captions and visibility), so it runs a copy
    Report copy;
    // The copy is made by a save and load round trip, so the preview also shows how the template
    // reads back after saving.
    ReportTemplate::load(ReportTemplate::save(m_document->report()), copy);
    ReportData data;
    ReportScript script(copy, data);
    QString error;
    std::shared_ptr<ReportPageCache> pages;
    try {
        // An error can be reported through the error argument or thrown, and both paths end up in
        // the same message.
        pages = reportGenerate(copy, data, m_connection, &script, &error);
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    // Whatever pages exist are shown, even alongside an error. With none, an empty cache clears
    // the preview.
    m_preview->setPages(pages ? pages : std::make_shared<ReportPageCache>());
    if (!error.isEmpty()) {
        message(tr8(_STR_PreviewFailed).arg(error));
        return false;
    }
    return true;
}

void ReportDesigner::save()
{
    m_scriptPage->commit();
    // Nothing is written to disk here. The bytes are kept for savedInto, the modified flag is
    // cleared, and the saved signal hands the same bytes to listeners.
    m_saved = ReportTemplate::save(m_document->report());
    m_document->setUnmodified();
    updateActions();
    emit saved(m_saved);
}

bool ReportDesigner::askToSave()
{
    m_scriptPage->commit();
    if (!m_document->isModified())
        return true;
    // A question handler, when one is set, answers in place of the modal box, whose default button
    // is Yes. Cancel keeps the dialog open, and any answer other than Yes or Cancel closes it
    // without saving.
    const QMessageBox::StandardButton answer =
        m_question ? m_question(tr8(_STR_AskSave))
                   : QMessageBox::question(this, ReportDesignerRegistry::dataSettings().caption, tr8(_STR_AskSave),
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        save();
    return true;
}

void ReportDesigner::reject()
{
    // Both the Close action and Escape come through here. Settings are written only when the
    // dialog really closes.
    if (!askToSave())
        return;
    writeSettings();
    QDialog::reject();
}

void ReportDesigner::closeEvent(QCloseEvent *event)
{
    // The window's close button follows the same save check as reject, and ignoring the event
    // keeps the window open.
    if (!askToSave()) {
        event->ignore();
        return;
    }
    writeSettings();
    QDialog::closeEvent(event);
}

void ReportDesigner::setQuestionHandler(std::function<QMessageBox::StandardButton(const QString &)> handler)
{
    m_question = std::move(handler);
}

void ReportDesigner::setMessageHandler(std::function<void(const QString &)> handler)
{
    m_message = std::move(handler);
}

void ReportDesigner::message(const QString &text)
{
    // An installed message handler replaces the warning box entirely.
    if (m_message)
        m_message(text);
    else
        QMessageBox::warning(this, ReportDesignerRegistry::dataSettings().caption, text);
}

void ReportDesigner::readSettings()
{
    // Without a settings store, the defaults are a visible grid with snapping on, a grid size of
    // 2.0 and 100 percent zoom.
    const bool grid = m_settings ? m_settings->ReadBool(ReportDesignerRegistry::dataSettings().settingsKey, QStringLiteral("GridVisible"), true) : true;
    const bool snap = m_settings ? m_settings->ReadBool(ReportDesignerRegistry::dataSettings().settingsKey, QStringLiteral("SnapToGrid"), true) : true;
    int gridTenths = 20;
    int zoom = 100;
    if (m_settings) {
        const QString key = ReportDesignerRegistry::dataSettings().settingsKey;
        gridTenths = m_settings->ReadInteger(key, QStringLiteral("GridSize"), 20);
        zoom = m_settings->ReadInteger(key, QStringLiteral("Zoom"), 100);
        // Geometry and splitter states are restored only when stored bytes exist, so on a first
        // run the sizes set in code stay in effect.
        if (const QByteArray geometry = m_settings->ReadBinary(key, QStringLiteral("Geometry")); !geometry.isEmpty())
            restoreGeometry(geometry);
        if (const QByteArray state = m_settings->ReadBinary(key, QStringLiteral("Splitter")); !state.isEmpty())
            m_splitter->restoreState(state);
        if (const QByteArray state = m_settings->ReadBinary(key, QStringLiteral("SideSplitter")); !state.isEmpty())
            m_sideSplitter->restoreState(state);
    }
    // The grid size is stored in tenths as an integer, so a stored 20 becomes 2.0 and a stored 25
    // becomes 2.5.
    m_canvas->setGrid(gridTenths / 10.0, snap, grid);
    m_canvas->setZoom(zoom);
    action(QStringLiteral("actGrid"))->setChecked(grid);
    action(QStringLiteral("actSnap"))->setChecked(snap);
}

void ReportDesigner::writeSettings()
{
    if (!m_settings)
        return;
    const QString key = ReportDesignerRegistry::dataSettings().settingsKey;
    m_settings->WriteBool(key, QStringLiteral("GridVisible"), m_canvas->gridVisible());
    m_settings->WriteBool(key, QStringLiteral("SnapToGrid"), m_canvas->snapToGrid());
    // Rounding to the nearest tenth mirrors readSettings, so a grid size of 2.5 is stored as 25.
    m_settings->WriteInteger(key, QStringLiteral("GridSize"), int(std::lround(m_canvas->gridSize() * 10)));
    m_settings->WriteInteger(key, QStringLiteral("Zoom"), m_canvas->zoom());
    m_settings->WriteBinary(key, QStringLiteral("Geometry"), saveGeometry());
    m_settings->WriteBinary(key, QStringLiteral("Splitter"), m_splitter->saveState());
    m_settings->WriteBinary(key, QStringLiteral("SideSplitter"), m_sideSplitter->saveState());
}
