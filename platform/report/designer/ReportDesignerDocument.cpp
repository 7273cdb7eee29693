/*
 * Holds the report being designed together with its undo stack, its selection, the current band
 * and the section shown (the report body or one subreport). Every edit runs through change(),
 * tryChange() or a beginLive()/endLive() pair, each of which saves the template with
 * ReportTemplate before and after and pushes a StateCommand holding both byte arrays. Undo and
 * redo hand those bytes back to restore(), which reloads the model and then drops any selection,
 * section or band index that no longer fits it. Band arguments are indexes into the list bands()
 * builds for the shown section, and component names are matched without regard to case.
 */
#include "ReportDesignerDocument.h"

#include "ReportDesignerRegistry.h"
#include "ReportTemplate.h"
#include "koReportDesignerResStr.h"

#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

// One recorded change: the template before and after. The change itself has already happened when the step
// is pushed, so its first redo does nothing.
class StateCommand : public QUndoCommand
{
public:
    // The before and after arguments are whole saved templates, so undo and redo reload complete
    // states rather than replaying edits; a mergeId of -1 keeps QUndoStack from ever merging the
    // step.
    StateCommand(ReportDesignerDocument *document, const QString &text, QByteArray before, QByteArray after, int mergeId)
        : QUndoCommand(text), m_document(document), m_before(std::move(before)), m_after(std::move(after)), m_mergeId(mergeId)
    {
    }
    void undo() override { m_document->restore(m_before); }
    void redo() override
    {
        // QUndoStack::push calls redo() at once, and the model already holds the after state, so
        // only later redos need to reload it.
        if (m_first) {
            m_first = false;
            return;
        }
        m_document->restore(m_after);
    }
    int id() const override { return m_mergeId; }
    // Keeps its own before state and takes the later step's after state, so a run of pushes with
    // the same id (for example several nudges by the arrow keys) undoes in one step back to the
    // state before the first of them.
    bool mergeWith(const QUndoCommand *other) override
    {
        m_after = static_cast<const StateCommand *>(other)->m_after;
        return true;
    }

private:
    ReportDesignerDocument *m_document;
    QByteArray m_before;
    QByteArray m_after;
    int m_mergeId;
    bool m_first = true;
};

// Positions may be negative but are held within plus or minus MaxLength.
double clampLength(double value)
{
    return std::clamp(value, -ReportDesignerDocument::MaxLength, ReportDesignerDocument::MaxLength);
}

// Widths, heights and band heights are held between 0 and MaxLength, so a shrink larger than the
// size stops at 0.
double clampSize(double value)
{
    return std::clamp(value, 0.0, ReportDesignerDocument::MaxLength);
}

using Take = std::function<bool(const ReportComponent &)>;

// Declared ahead because the list overload and the section overload call each other to walk nested
// subreports.
ReportComponent *findComponent(const std::vector<std::unique_ptr<ReportComponent>> &components, const Take &take);

// The first component of the section, on its bands, in its regions and in its subreports, that the test takes;
// null when it takes none (a test that takes none visits them all).
ReportComponent *findComponent(const ReportSection &section, const Take &take)
{
    for (const auto &band : section.bands)
        if (ReportComponent *found = findComponent(band->components, take))
            return found;
    for (const auto &group : section.groups)
        for (const ReportBand *band : {group->header.get(), group->footer.get()})
            if (band)
                if (ReportComponent *found = findComponent(band->components, take))
                    return found;
    return nullptr;
}

ReportComponent *findComponent(const std::vector<std::unique_ptr<ReportComponent>> &components, const Take &take)
{
    for (const auto &component : components) {
        if (take(*component))
            return component.get();
        // The search is depth first: a component is tested first, then the components held inside
        // it, then the sections of its subreport.
        if (ReportComponent *found = findComponent(component->children, take))
            return found;
        if (component->subreport)
            if (ReportComponent *found = findComponent(*component->subreport, take))
                return found;
    }
    return nullptr;
}

// Gathers the lower-cased names of every component in the section, including nested subreports;
// the test always returns false, so every component is visited.
void collectNames(const ReportSection &section, QSet<QString> &names)
{
    findComponent(section, [&](const ReportComponent &component) {
        if (!component.name.isEmpty())
            names.insert(component.name.toLower());
        return false;
    });
}

// The subreport component of that name anywhere in the section, its regions and its subreports.
ReportComponent *findSubreport(const ReportSection &section, const QString &name)
{
    return findComponent(section, [&](const ReportComponent &component) {
        return component.kind == ComponentKind::SubReport && component.subreport
            && component.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Drops one leading 'T' from the class name, so "TLabel" becomes "Label" and "Label" stays as it
// is; the result is the stem for numbered names.
QString baseName(const QString &className)
{
    return className.startsWith(u'T') ? className.mid(1) : className;
}

// The rank used to sort a section's own bands; a kind not listed here ranks with Detail.
int bandOrder(BandKind kind)
{
    switch (kind) {
    case BandKind::Title: return 0;
    case BandKind::PageHeader: return 1;
    case BandKind::GroupHeader: return 2;
    case BandKind::Detail: return 3;
    case BandKind::GroupFooter: return 4;
    case BandKind::Summary: return 5;
    case BandKind::PageFooter: return 6;
    }
    return 3;
}

// The captions for group bands carry a placeholder that bands() fills with the group's name or
// field.
QString bandCaption(BandKind kind)
{
    switch (kind) {
    case BandKind::Title: return QString::fromUtf8(_STR_BandTitle);
    case BandKind::PageHeader: return QString::fromUtf8(_STR_BandPageHeader);
    case BandKind::Detail: return QString::fromUtf8(_STR_BandDetail);
    case BandKind::Summary: return QString::fromUtf8(_STR_BandSummary);
    case BandKind::PageFooter: return QString::fromUtf8(_STR_BandPageFooter);
    case BandKind::GroupHeader: return QString::fromUtf8(_STR_BandGroupHeader);
    case BandKind::GroupFooter: return QString::fromUtf8(_STR_BandGroupFooter);
    }
    return {};
}

} // namespace

ReportDesignerDocument::ReportDesignerDocument(QObject *parent) : QObject(parent), m_undo(std::make_unique<QUndoStack>())
{
}

ReportDesignerDocument::~ReportDesignerDocument() = default;

// The report goes through a save and a load twice, so the model ends up exactly as the template
// writer would store it. If the first load fails, the copy gets the report's name, and if the
// second fails, the layout is reset. Loading a new template starts a new history in the clean
// state and clears the selection.
void ReportDesignerDocument::setTemplate(const Report &report)
{
    QString error;
    Report copy;
    // the template's own writer and reader make the copy, so the designer holds exactly what would be saved
    if (!ReportTemplate::load(ReportTemplate::save(report), copy, &error))
        copy.name = report.name;
    if (!ReportTemplate::load(ReportTemplate::save(copy), m_report, &error))
        m_report.resetLayout();
    ensureNames();
    m_undo->clear();
    m_undo->setClean();
    m_selection.clear();
    m_currentBand = -1;
    emitChanged();
    emit selectionChanged();
}

// Follows the undo stack's clean index, so undoing back to the last saved state counts as
// unmodified again.
bool ReportDesignerDocument::isModified() const
{
    return !m_undo->isClean();
}

void ReportDesignerDocument::setUnmodified()
{
    m_undo->setClean();
}

// The flattened band list whose indexes the other methods take. Own bands are stably sorted by
// rank and then listed as title and page header, the group headers in group order, detail, the
// group footers in reverse group order, and finally summary and page footer. For groups A and B
// the order is Title, PageHeader, A header, B header, Detail, B footer, A footer, Summary,
// PageFooter. An own band of a group kind is never listed.
QList<ReportDesignerBand> ReportDesignerDocument::bands() const
{
    QList<ReportDesignerBand> result;
    const ReportSection &body = section();
    std::vector<ReportBand *> own;
    for (const auto &band : body.bands)
        own.push_back(band.get());
    std::stable_sort(own.begin(), own.end(), [](ReportBand *a, ReportBand *b) { return bandOrder(a->kind) < bandOrder(b->kind); });
    auto add = [&](ReportBand *band, ReportGroup *group) {
        QString caption = bandCaption(band->kind);
        if (group)
            caption = caption.arg(group->name.isEmpty() ? group->field : group->name);
        result << ReportDesignerBand{band, group, caption};
    };
    for (ReportBand *band : own)
        if (bandOrder(band->kind) < bandOrder(BandKind::GroupHeader))
            add(band, nullptr);
    for (const auto &group : body.groups)
        if (group->header)
            add(group->header.get(), group.get());
    for (ReportBand *band : own)
        if (band->kind == BandKind::Detail)
            add(band, nullptr);
    for (auto it = body.groups.rbegin(); it != body.groups.rend(); ++it)
        if ((*it)->footer)
            add((*it)->footer.get(), it->get());
    for (ReportBand *band : own)
        if (bandOrder(band->kind) > bandOrder(BandKind::GroupFooter))
            add(band, nullptr);
    return result;
}

// Searches the bands in the order bands() gives and returns the first case-insensitive match,
// either a band's component or one level down inside a component that holds components, in which
// case that holder is reported as the region. Subreport sections and deeper nesting are not
// searched.
ReportDesignerDocument::Found ReportDesignerDocument::locate(const QString &name) const
{
    const QList<ReportDesignerBand> all = bands();
    for (int i = 0; i < all.size(); ++i)
        for (const auto &component : all[i].band->components) {
            if (component->name.compare(name, Qt::CaseInsensitive) == 0)
                return {component.get(), nullptr, i};
            // the components of a region or a grid are designed in it
            if (holdsComponents(component->kind))
                for (const auto &child : component->children)
                    if (child->name.compare(name, Qt::CaseInsensitive) == 0)
                        return {child.get(), component.get(), i};
        }
    return {};
}

int ReportDesignerDocument::bandOf(const QString &name) const
{
    return locate(name).band;
}

ReportComponent *ReportDesignerDocument::component(const QString &name) const
{
    return locate(name).component;
}

ReportComponent *ReportDesignerDocument::containerOf(const QString &name) const
{
    return locate(name).region;
}

// Names that no longer resolve to a component are skipped.
QList<ReportComponent *> ReportDesignerDocument::selectedComponents() const
{
    QList<ReportComponent *> result;
    for (const QString &name : m_selection)
        if (ReportComponent *found = component(name))
            result << found;
    return result;
}

// Only names that resolve are kept, in the component's own spelling and without duplicates. An
// unchanged selection emits nothing, and otherwise the current band becomes the first selected
// component's band.
void ReportDesignerDocument::setSelection(const QStringList &names)
{
    QStringList known;
    for (const QString &name : names)
        if (ReportComponent *found = component(name); found && !known.contains(found->name))
            known << found->name;
    if (known == m_selection)
        return;
    m_selection = known;
    if (!known.isEmpty())
        m_currentBand = bandOf(known.first());
    emit selectionChanged();
}

// Choosing a band always clears the selection; the call does nothing only when both the band and
// the empty selection are already in place.
void ReportDesignerDocument::setCurrentBand(int band)
{
    if (band == m_currentBand && m_selection.isEmpty())
        return;
    m_currentBand = band;
    m_selection.clear();
    emit selectionChanged();
}

// Applies fn to the model and compares the saved bytes. An edit that leaves them equal records no
// step and returns false, and otherwise one undo step is pushed with the given merge id.
bool ReportDesignerDocument::change(const QString &text, const std::function<void(Report &)> &fn, int mergeId)
{
    QByteArray before = ReportTemplate::save(m_report);
    fn(m_report);
    QByteArray after = ReportTemplate::save(m_report);
    if (before == after)
        return false;
    m_undo->push(new StateCommand(this, text, std::move(before), std::move(after), mergeId));
    emitChanged();
    return true;
}

// fn returns an empty string to accept its edit or a reason to refuse it. On a refusal any partial
// edit is rolled back through restore() and nothing is recorded. The changed flag is set only when
// a step is actually pushed.
QString ReportDesignerDocument::tryChange(const QString &text, const std::function<QString(Report &)> &fn, bool *changed)
{
    QByteArray before = ReportTemplate::save(m_report);
    const QString refusal = fn(m_report);
    QByteArray after = ReportTemplate::save(m_report);
    if (changed)
        *changed = false;
    if (!refusal.isEmpty()) {
        if (after != before)
            restore(before);
        return refusal;
    }
    if (before == after)
        return {};
    m_undo->push(new StateCommand(this, text, std::move(before), std::move(after), -1));
    if (changed)
        *changed = true;
    emitChanged();
    return {};
}

// Starts an edit that changes the model in place (dragging, for example). liveChanged() only
// signals the new geometry while it lasts, and endLive() records the whole edit as a single step.
void ReportDesignerDocument::beginLive()
{
    m_liveBefore = ReportTemplate::save(m_report);
    m_live = true;
}

void ReportDesignerDocument::liveChanged()
{
    emit liveGeometryChanged();
}

// Does nothing unless beginLive() came first. It records a step only when the template differs
// from the snapshot, but it emits changed() in every case.
void ReportDesignerDocument::endLive(const QString &text)
{
    if (!m_live)
        return;
    m_live = false;
    QByteArray after = ReportTemplate::save(m_report);
    if (after != m_liveBefore)
        m_undo->push(new StateCommand(this, text, std::move(m_liveBefore), std::move(after), -1));
    m_liveBefore.clear();
    emitChanged();
}

// Rolls the model back to the snapshot from beginLive() without recording a step.
void ReportDesignerDocument::cancelLive()
{
    if (!m_live)
        return;
    m_live = false;
    restore(m_liveBefore);
    m_liveBefore.clear();
}

// The result of the load is ignored. Afterwards the opened subreport is left when it no longer
// exists, selected names that vanished are dropped, and a band index beyond the list is reset to
// -1.
void ReportDesignerDocument::restore(const QByteArray &state)
{
    // a recorded state was written by the template writer from a valid model, so the reader takes it
    ReportTemplate::load(state, m_report);
    if (!m_section.isEmpty() && !findSubreport(m_report.body, m_section))
        m_section.clear();
    const QStringList before = m_selection;
    m_selection.clear();
    for (const QString &name : before)
        if (component(name))
            m_selection << name;
    if (m_currentBand >= bands().size())
        m_currentBand = -1;
    emitChanged();
    emit selectionChanged();
}

// Gives every designed component of the shown bands a name that is set and not shared with
// another. The components are walked in band order, region children included, and the later holder
// of a duplicate name (compared case-insensitively) is the one renamed. The new name is the
// registry class's base name plus the first number that is not in use. For example, two components
// both named "Label1" make the second "Label2" when that name is free. The taken set starts with
// every name in the body, so a new name never hits an existing one.
void ReportDesignerDocument::ensureNames()
{
    QSet<QString> names;
    collectNames(m_report.body, names);
    QSet<QString> seen;
    std::vector<ReportComponent *> all;
    for (const ReportDesignerBand &band : bands())
        std::ranges::copy(designedComponents(*band.band), std::back_inserter(all));
    for (ReportComponent *component : all) {
        if (component->name.isEmpty() || seen.contains(component->name.toLower())) {
            const QString base = baseName(ReportDesignerRegistry::itemFor(component->kind).className);
            for (int number = 1;; ++number) {
                const QString candidate = base + QString::number(number);
                if (!names.contains(candidate.toLower())) {
                    component->name = candidate;
                    names.insert(candidate.toLower());
                    break;
                }
            }
        }
        seen.insert(component->name.toLower());
    }
}

void ReportDesignerDocument::emitChanged()
{
    emit changed();
}

// Returns the base plus the smallest number from 1 up that is unused anywhere in the body,
// compared case-insensitively. With Label2 and Label3 present the result is "Label1", and with
// Label1 and Label2 present it is "Label3".
QString ReportDesignerDocument::uniqueName(const QString &base) const
{
    QSet<QString> names;
    collectNames(m_report.body, names);
    for (int number = 1;; ++number) {
        const QString candidate = base + QString::number(number);
        if (!names.contains(candidate.toLower()))
            return candidate;
    }
}

// Width and height for a new component of each kind, in the same units as its left and top; any
// other kind gets the label size.
QSizeF ReportDesignerDocument::defaultSize(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::Label: case ComponentKind::SystemVariable: case ComponentKind::Variable: return {30, 5};
    case ComponentKind::DBText: return {40, 5};
    case ComponentKind::Memo: case ComponentKind::DBMemo: return {60, 15};
    case ComponentKind::RichText: case ComponentKind::DBRichText: return {80, 20};
    case ComponentKind::Image: case ComponentKind::DBImage: return {30, 30};
    case ComponentKind::Shape: return {30, 15};
    case ComponentKind::Line: return {50, 1};
    case ComponentKind::CheckBox: case ComponentKind::DBCheckBox: return {5, 5};
    case ComponentKind::PageBreak: return {20, 1};
    case ComponentKind::Region: return {80, 30};
    case ComponentKind::SubReport: return {100, 10};
    case ComponentKind::Barcode: case ComponentKind::DBBarcode: return {40, 15};
    case ComponentKind::Chart: case ComponentKind::DBChart: return {60, 40};
    case ComponentKind::Grid: return {60, 20};
    }
    return {30, 5};
}

// Returns an empty string when the band index is out of range or the band refuses the kind, and
// only the refusal emits refused(). The name is chosen before the edit so that it can appear in
// the undo text. The new component goes into the named region only when that region exists and
// holds components and the kind may be nested; otherwise it goes onto the band. The new component
// becomes the whole selection.
QString ReportDesignerDocument::addComponent(int band, const QString &className, ComponentKind kind, QPointF at, const QString &region)
{
    const QList<ReportDesignerBand> all = bands();
    if (band < 0 || band >= all.size() || !bandAccepts(band, kind))
        return {};
    const QString name = uniqueName(baseName(className));
    change(QString::fromUtf8(_STR_UndoAdd).arg(name), [&](Report &) {
        auto component = std::make_unique<ReportComponent>();
        component->kind = kind;
        component->name = name;
        component->left = clampLength(at.x());
        component->top = clampLength(at.y());
        const QSizeF size = defaultSize(kind);
        component->width = size.width();
        component->height = size.height();
        switch (kind) {
        case ComponentKind::Label: case ComponentKind::Memo: case ComponentKind::CheckBox:
            component->text = name;
            break;
        case ComponentKind::Barcode:
            component->text = QStringLiteral("123456");
            break;
        case ComponentKind::Chart:
            component->text = QStringLiteral("A=1\nB=2");
            break;
        case ComponentKind::SubReport:
            component->subreport = std::make_unique<ReportSection>();
            break;
        default:
            break;
        }
        ReportComponent *inside = region.isEmpty() ? nullptr : this->component(region);
        // a region holds no region, grid, subreport or page break
        const bool nestable = kind != ComponentKind::Region && kind != ComponentKind::Grid && kind != ComponentKind::SubReport
                           && kind != ComponentKind::PageBreak;
        if (inside && holdsComponents(inside->kind) && nestable) {
            if (inside->kind == ComponentKind::Grid) {
                // For a grid, the point is taken relative to the grid's origin, and the component
                // fills the chosen cell: a grid 60 wide with 3 columns gives it a width of 20.
                const QPoint cell = cellAt(*inside, at);
                component->cellColumn = cell.x();
                component->cellRow = cell.y();
                // a cell's component takes the cell's place and size
                component->left = 0;
                component->top = 0;
                component->width = inside->width / std::max(1, inside->gridColumns);
                component->height = inside->height / std::max(1, inside->gridRows);
            }
            inside->children.push_back(std::move(component));
        }
        else
            all[band].band->components.push_back(std::move(component));
    });
    m_currentBand = band;
    m_selection = {name};
    emit selectionChanged();
    return name;
}

// Removes the selected names, case-insensitively, from each band's components and from the
// children of components that hold components, all as one undo step.
void ReportDesignerDocument::deleteSelection()
{
    if (m_selection.isEmpty())
        return;
    const QStringList names = m_selection;
    change(QString::fromUtf8(_STR_UndoDelete), [&](Report &) {
        for (const ReportDesignerBand &band : bands()) {
            auto &components = band.band->components;
            std::erase_if(components, [&](const auto &component) {
                return names.contains(component->name, Qt::CaseInsensitive);
            });
            for (const auto &component : components)
                if (holdsComponents(component->kind))
                    std::erase_if(component->children, [&](const auto &child) {
                        return names.contains(child->name, Qt::CaseInsensitive);
                    });
        }
    });
    m_selection.clear();
    emit selectionChanged();
}

// The copies are moved out of a separate copy of the whole template, so the model itself is never
// touched. The list grows while it is being read, which lets the components inside holders be
// reached too. A moved-out entry stays behind as an empty pointer, which the null checks skip. The
// copies follow the order of the selection.
QByteArray ReportDesignerDocument::copySelection() const
{
    if (m_selection.isEmpty())
        return {};
    // the fragment is a template of its own: one detail band with copies of the selected components
    Report fragment;
    auto band = std::make_unique<ReportBand>();
    band->kind = BandKind::Detail;
    Report copy;
    ReportTemplate::load(ReportTemplate::save(m_report), copy);
    // the copies are taken out of a copy of the whole template (a region's component comes out on its own)
    std::vector<std::vector<std::unique_ptr<ReportComponent>> *> lists;
    for (auto &ownBand : copy.body.bands)
        lists.push_back(&ownBand->components);
    for (auto &group : copy.body.groups)
        for (ReportBand *ownBand : {group->header.get(), group->footer.get()})
            if (ownBand)
                lists.push_back(&ownBand->components);
    for (size_t i = 0; i < lists.size(); ++i)
        for (auto &component : *lists[i])
            if (component && holdsComponents(component->kind))
                lists.push_back(&component->children);
    for (const QString &name : m_selection)
        for (auto *list : lists)
            for (auto &component : *list)
                if (component && component->name.compare(name, Qt::CaseInsensitive) == 0)
                    band->components.push_back(std::move(component));
    fragment.body.bands.push_back(std::move(band));
    return ReportTemplate::save(fragment);
}

// An out-of-range index counts as accepted. A refusal emits refused() with one fixed message
// whatever the kind.
bool ReportDesignerDocument::bandAccepts(int band, ComponentKind kind)
{
    const QList<ReportDesignerBand> all = bands();
    if (band < 0 || band >= all.size() || all[band].band->accepts(kind))
        return true;
    emit refused(QString::fromUtf8(_STR_PageBandSubReport));
    return false;
}

// Only the components of the fragment's first band are pasted, and kinds the band refuses are
// skipped. A name that is empty or already found in the shown bands loses its trailing digits and
// gets the first free number; for example, "Label3" becomes "Label4" when Label1 and Label2 exist.
// Components pasted earlier in the same call count as taken. The renamed copy is shifted by 2 in
// each direction. The pasted components become the selection, and the first refused kind, if any,
// is reported once through bandAccepts().
bool ReportDesignerDocument::paste(const QByteArray &data, int band)
{
    const QList<ReportDesignerBand> all = bands();
    if (band < 0 || band >= all.size() || data.isEmpty())
        return false;
    Report fragment;
    if (!ReportTemplate::load(data, fragment) || fragment.body.bands.empty())
        return false;
    QStringList pasted;
    change(QString::fromUtf8(_STR_UndoPaste), [&](Report &) {
        auto &target = all[band].band->components;
        for (auto &component : fragment.body.bands.front()->components) {
            if (!all[band].band->accepts(component->kind))
                continue;
            const bool taken = component->name.isEmpty() || this->component(component->name);
            if (taken) {
                QString base = component->name;
                while (!base.isEmpty() && base.back().isDigit())
                    base.chop(1);
                if (base.isEmpty())
                    base = baseName(ReportDesignerRegistry::itemFor(component->kind).className);
                component->name = uniqueName(base);
                // a copy beside its original, not on top of it
                component->left = clampLength(component->left + 2);
                component->top = clampLength(component->top + 2);
            }
            pasted << component->name;
            target.push_back(std::move(component));
        }
    });
    m_currentBand = band;
    m_selection = pasted;
    emit selectionChanged();
    for (const auto &component : fragment.body.bands.front()->components)
        if (component && !bandAccepts(band, component->kind))
            break;
    return !pasted.isEmpty();
}

// A component inside a grid moves one cell per call, in the direction of the sign of dx and dy and
// held inside the grid, so a dx of 3.5 moves it one column right. Every other component moves by
// the offset with its position clamped. Calls with the same mergeId merge into one undo step.
void ReportDesignerDocument::moveSelection(double dx, double dy, int mergeId)
{
    const QList<ReportComponent *> selected = selectedComponents();
    if (selected.isEmpty())
        return;
    change(QString::fromUtf8(_STR_UndoMove), [&](Report &) {
        for (ReportComponent *component : selected) {
            // a grid's component moves by cells
            if (const ReportComponent *grid = containerOf(component->name); grid && grid->kind == ComponentKind::Grid) {
                component->cellColumn = std::clamp(component->cellColumn + (dx > 0) - (dx < 0), 0, std::max(1, grid->gridColumns) - 1);
                component->cellRow = std::clamp(component->cellRow + (dy > 0) - (dy < 0), 0, std::max(1, grid->gridRows) - 1);
                continue;
            }
            component->left = clampLength(component->left + dx);
            component->top = clampLength(component->top + dy);
        }
    }, mergeId);
}

// Components inside a grid keep their cell's size; the others grow or shrink by the deltas, never
// below 0.
void ReportDesignerDocument::resizeSelection(double dw, double dh, int mergeId)
{
    const QList<ReportComponent *> selected = selectedComponents();
    if (selected.isEmpty())
        return;
    change(QString::fromUtf8(_STR_UndoResize), [&](Report &) {
        for (ReportComponent *component : selected) {
            if (const ReportComponent *grid = containerOf(component->name); grid && grid->kind == ComponentKind::Grid)
                continue;
            component->width = clampSize(component->width + dw);
            component->height = clampSize(component->height + dh);
        }
    }, mergeId);
}

// The first selected component is the reference, so at least two must be selected. For Right, a
// reference with left 10 and width 40 puts a component 20 wide at left 30. Only left and top are
// clamped afterwards.
void ReportDesignerDocument::align(ReportAlign align)
{
    const QList<ReportComponent *> selected = selectedComponents();
    if (selected.size() < 2)
        return;
    const ReportComponent &first = *selected.first();
    change(QString::fromUtf8(_STR_UndoAlign), [&](Report &) {
        for (ReportComponent *component : selected.mid(1)) {
            switch (align) {
            case ReportAlign::Left: component->left = first.left; break;
            case ReportAlign::Right: component->left = first.left + first.width - component->width; break;
            case ReportAlign::Top: component->top = first.top; break;
            case ReportAlign::Bottom: component->top = first.top + first.height - component->height; break;
            case ReportAlign::HorizontalCenter: component->left = first.left + (first.width - component->width) / 2; break;
            case ReportAlign::VerticalCenter: component->top = first.top + (first.height - component->height) / 2; break;
            case ReportAlign::SameWidth: component->width = first.width; break;
            case ReportAlign::SameHeight: component->height = first.height; break;
            }
            component->left = clampLength(component->left);
            component->top = clampLength(component->top);
        }
    });
}

void ReportDesignerDocument::setBandHeight(int band, double height)
{
    const QList<ReportDesignerBand> all = bands();
    if (band < 0 || band >= all.size())
        return;
    change(QString::fromUtf8(_STR_UndoBandHeight), [&](Report &) { all[band].band->height = clampSize(height); });
}

// Group bands are handled by addGroup() and removeGroup(). A new band is appended with height 10
// for detail and 15 for any other kind, and bands() puts it into order. Removing a band removes
// every band of that kind in the shown section. The selection and the current band are cleared
// even when nothing changed.
void ReportDesignerDocument::setBandPresent(BandKind kind, bool present)
{
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter)
        return;
    change(QString::fromUtf8(present ? _STR_UndoAddBand : _STR_UndoRemoveBand), [&](Report &report) {
        Q_UNUSED(report)
        auto &bands = section().bands;
        const bool has = section().band(kind) != nullptr;
        if (present && !has) {
            auto band = std::make_unique<ReportBand>();
            band->kind = kind;
            band->height = kind == BandKind::Detail ? 10 : 15;
            bands.push_back(std::move(band));
        } else if (!present && has) {
            std::erase_if(bands, [&](const auto &band) { return band->kind == kind; });
        }
    });
    m_selection.clear();
    m_currentBand = -1;
    emit selectionChanged();
}

// The name is "ppGroup" plus the first number not used by a group of the shown section, compared
// case-insensitively. The group is appended, so its header is listed after the existing group
// headers and its footer before their footers.
QString ReportDesignerDocument::addGroup(const QString &field)
{
    QSet<QString> names;
    for (const auto &group : section().groups)
        names.insert(group->name.toLower());
    QString name;
    for (int number = 1; name.isEmpty() || names.contains(name.toLower()); ++number)
        name = QStringLiteral("ppGroup%1").arg(number);
    change(QString::fromUtf8(_STR_UndoAddGroup).arg(name), [&](Report &report) {
        auto group = std::make_unique<ReportGroup>();
        group->name = name;
        group->field = field;
        group->header = std::make_unique<ReportBand>();
        group->header->kind = BandKind::GroupHeader;
        group->header->height = 8;
        group->footer = std::make_unique<ReportBand>();
        group->footer->kind = BandKind::GroupFooter;
        group->footer->height = 8;
        Q_UNUSED(report)
        section().groups.push_back(std::move(group));
    });
    m_selection.clear();
    emit selectionChanged();
    return name;
}

// The index must name a group's header or footer band. An index out of range yields a default band
// with no group, so the call returns false and nothing changes.
bool ReportDesignerDocument::removeGroup(int band)
{
    const ReportDesignerBand chosen = bands().value(band);
    if (!chosen.group)
        return false;
    ReportGroup *group = chosen.group;
    change(QString::fromUtf8(_STR_UndoRemoveGroup).arg(group->name), [&](Report &report) {
        Q_UNUSED(report)
        std::erase_if(section().groups, [&](const auto &own) { return own.get() == group; });
    });
    m_selection.clear();
    m_currentBand = -1;
    emit selectionChanged();
    return true;
}

// One entry per view, in view order; empty and repeated pipeline names are kept.
QStringList ReportDesignerDocument::pipelineNames() const
{
    QStringList names;
    for (const ReportView &view : m_report.views)
        names << view.pipeline;
    return names;
}

// The band's components followed, each in turn, by its direct children when it holds components;
// nothing deeper is included.
std::vector<ReportComponent *> ReportDesignerDocument::designedComponents(const ReportBand &band)
{
    std::vector<ReportComponent *> result;
    for (const auto &component : band.components) {
        result.push_back(component.get());
        if (holdsComponents(component->kind))
            for (const auto &child : component->children)
                result.push_back(child.get());
    }
    return result;
}

// The point is relative to the grid's origin. A grid 60 by 20 with 3 columns and 2 rows puts the
// point (45, 12) in column 2, row 1. A size of zero or less makes each cell 1 unit, and the result
// is always held inside the grid.
QPoint ReportDesignerDocument::cellAt(const ReportComponent &grid, QPointF at)
{
    const int columns = std::max(1, grid.gridColumns);
    const int rows = std::max(1, grid.gridRows);
    const double width = grid.width > 0 ? grid.width / columns : 1;
    const double height = grid.height > 0 ? grid.height / rows : 1;
    return QPoint(std::clamp(int(at.x() / width), 0, columns - 1), std::clamp(int(at.y() / height), 0, rows - 1));
}

// When the opened subreport can no longer be found, the report body is returned. The const_cast
// lets this const method hand out a section that can be edited.
ReportSection &ReportDesignerDocument::section() const
{
    if (!m_section.isEmpty())
        if (ReportComponent *subreport = findSubreport(m_report.body, m_section))
            return *subreport->subreport;
    return const_cast<ReportSection &>(m_report.body);
}

// An empty name returns to the report body. An unknown name returns false and changes nothing. The
// component's own spelling of the name is stored, and opening a section clears the selection and
// the current band.
bool ReportDesignerDocument::openSection(const QString &subreport)
{
    if (!subreport.isEmpty()) {
        ReportComponent *found = findSubreport(m_report.body, subreport);
        if (!found)
            return false;
        m_section = found->name;
    } else {
        m_section.clear();
    }
    m_selection.clear();
    m_currentBand = -1;
    emitChanged();
    emit selectionChanged();
    return true;
}
