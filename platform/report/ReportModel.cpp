/*
 * Equality, lookup and deep copy for the report template tree. A Report holds a body section;
 * sections hold bands and groups with an optional header and footer band; bands hold components;
 * and components hold child components and an optional subreport section. Each walk therefore
 * recurses through both children and subreports. Equality compares template fields and owned items
 * by value. Copies rebuild every owned level, so a copy shares no item with its source, and
 * reportGenerate relies on this to put a report back after a run.
 */
#include "ReportModel.h"

namespace {

// Compares what the pointers own, pairwise in order, so two separate copies compare equal while
// the same items in another order do not.
template <typename T>
bool sameItems(const std::vector<std::unique_ptr<T>> &a, const std::vector<std::unique_ptr<T>> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(*a[i] == *b[i]))
            return false;
    return true;
}

// Two empty pointers are equal, one empty pointer makes them unequal, and otherwise the owned
// values are compared.
template <typename T>
bool samePointee(const std::unique_ptr<T> &a, const std::unique_ptr<T> &b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

// Declared ahead because findIn and findInSection call each other for subreports.
ReportComponent *findIn(const std::vector<std::unique_ptr<ReportComponent>> &components, const QString &name);

// The section's bands are searched first, then each group's header and footer. The first match
// wins, so a duplicate name in a later band is never returned.
ReportComponent *findInSection(const ReportSection &section, const QString &name)
{
    for (const auto &band : section.bands)
        if (ReportComponent *found = band->find(name))
            return found;
    for (const auto &group : section.groups) {
        for (const auto *band : {group->header.get(), group->footer.get()})
            if (band)
                if (ReportComponent *found = band->find(name))
                    return found;
    }
    return nullptr;
}

// Depth first: a component is checked before its children, its children before its subreport, and
// all of these before the next sibling.
ReportComponent *findIn(const std::vector<std::unique_ptr<ReportComponent>> &components, const QString &name)
{
    for (const auto &component : components) {
        // names of other lengths never match, even regardless of case; scripts look names up on every row
        if (component->name.size() == name.size() && component->name.compare(name, Qt::CaseInsensitive) == 0)
            return component.get();
        if (ReportComponent *found = findIn(component->children, name))
            return found;
        if (component->subreport)
            if (ReportComponent *found = findInSection(*component->subreport, name))
                return found;
    }
    return nullptr;
}

} // namespace

ReportComponent::ReportComponent() = default;
ReportComponent::ReportComponent(ReportComponent &&) noexcept = default;
ReportComponent &ReportComponent::operator=(ReportComponent &&) noexcept = default;
ReportComponent::~ReportComponent() = default;

// Children and subreport are compared by value, recursively; the run's value is not among the
// compared fields.
bool ReportComponent::operator==(const ReportComponent &o) const
{
    return kind == o.kind && name == o.name && left == o.left && top == o.top && width == o.width
        && height == o.height && visible == o.visible && font == o.font && text == o.text && pipeline == o.pipeline
        && field == o.field && displayFormat == o.displayFormat && alignment == o.alignment
        && wordWrap == o.wordWrap && stretch == o.stretch && shiftRelativeTo == o.shiftRelativeTo
        && trueValue == o.trueValue && autoDisplay == o.autoDisplay && variable == o.variable && shape == o.shape && fillColor == o.fillColor
        && penWidth == o.penWidth && onPrint == o.onPrint && onGetText == o.onGetText
        && sameItems(children, o.children) && samePointee(subreport, o.subreport) && subreportKind == o.subreportKind && resetPageNumber == o.resetPageNumber && barcode == o.barcode
        && calc == o.calc && reset == o.reset && resetGroup == o.resetGroup && chart == o.chart
        && labelField == o.labelField && gridRows == o.gridRows && gridColumns == o.gridColumns
        && cellRow == o.cellRow && cellColumn == o.cellColumn;
}

// Only the seven DB kinds return true.
bool ReportComponent::isDataBound() const
{
    switch (kind) {
    case ComponentKind::DBText:
    case ComponentKind::DBMemo:
    case ComponentKind::DBRichText:
    case ComponentKind::DBImage:
    case ComponentKind::DBCheckBox:
    case ComponentKind::DBBarcode:
    case ComponentKind::DBChart:
        return true;
    default:
        return false;
    }
}

// Only subreports are refused, and only in page header and page footer bands.
bool ReportBand::accepts(ComponentKind kind) const
{
    return kind != ComponentKind::SubReport || (this->kind != BandKind::PageHeader && this->kind != BandKind::PageFooter);
}

// Walks the whole component tree with an explicit stack and returns the first refused component,
// nested ones included, or null. Popping from the back checks the last top-level component and its
// children first.
const ReportComponent *ReportBand::refused() const
{
    std::vector<const ReportComponent *> open;
    for (const auto &component : components)
        open.push_back(component.get());
    while (!open.empty()) {
        const ReportComponent *component = open.back();
        open.pop_back();
        if (!accepts(component->kind))
            return component;
        for (const auto &child : component->children)
            open.push_back(child.get());
    }
    return nullptr;
}

bool ReportBand::operator==(const ReportBand &o) const
{
    return kind == o.kind && name == o.name && height == o.height && visible == o.visible && columns == o.columns
        && repeatCount == o.repeatCount && beforePrint == o.beforePrint && beforeGenerate == o.beforeGenerate
        && sameItems(components, o.components);
}

// Case-insensitive, and it descends into children and subreports.
ReportComponent *ReportBand::find(const QString &name) const
{
    return findIn(components, name);
}

bool ReportGroup::operator==(const ReportGroup &o) const
{
    return name == o.name && field == o.field && newPage == o.newPage && resetPageNumber == o.resetPageNumber
        && keepTogether == o.keepTogether && reprintHeader == o.reprintHeader && beforeHeader == o.beforeHeader && onBreak == o.onBreak
        && samePointee(header, o.header) && samePointee(footer, o.footer);
}

ReportSection::ReportSection() = default;
ReportSection::ReportSection(ReportSection &&) noexcept = default;
ReportSection &ReportSection::operator=(ReportSection &&) noexcept = default;
ReportSection::~ReportSection() = default;

bool ReportSection::operator==(const ReportSection &o) const
{
    return pipeline == o.pipeline && sameItems(bands, o.bands) && sameItems(groups, o.groups);
}

// Returns the first band of the kind among section.bands only; group headers and footers are not
// searched. Returns null when there is none.
ReportBand *ReportSection::band(BandKind kind) const
{
    for (const auto &band : bands)
        if (band->kind == kind)
            return band.get();
    return nullptr;
}

bool Report::operator==(const Report &o) const
{
    return name == o.name && documentName == o.documentName && page == o.page && views == o.views
        && script == o.script && body == o.body;
}

// Name, documentName and page are kept; only the views, the script and the body's content are
// emptied.
void Report::resetLayout()
{
    views.clear();
    script.clear();
    body.pipeline.clear();
    body.bands.clear();
    body.groups.clear();
}

ReportComponent *Report::findComponent(const QString &name) const
{
    return findInSection(body, name);
}

namespace {

// Declared ahead because bands and components nest through subreports.
ReportBand *findBandIn(const ReportSection &section, const QString &name);

// For each component, its subreport is searched before its children.
ReportBand *findBandInComponents(const std::vector<std::unique_ptr<ReportComponent>> &components, const QString &name)
{
    for (const auto &component : components) {
        if (component->subreport)
            if (ReportBand *found = findBandIn(*component->subreport, name))
                return found;
        if (ReportBand *found = findBandInComponents(component->children, name))
            return found;
    }
    return nullptr;
}

// All bands of this section, the plain ones and then the group headers and footers, are matched by
// name before any nested subreport is searched. A band here therefore wins over a same-named band
// deeper down. A band without a name never matches, not even an empty name.
ReportBand *findBandIn(const ReportSection &section, const QString &name)
{
    std::vector<ReportBand *> bands;
    for (const auto &band : section.bands)
        bands.push_back(band.get());
    for (const auto &group : section.groups)
        for (ReportBand *band : {group->header.get(), group->footer.get()})
            if (band)
                bands.push_back(band);
    for (ReportBand *band : bands)
        if (!band->name.isEmpty() && band->name.compare(name, Qt::CaseInsensitive) == 0)
            return band;
    for (ReportBand *band : bands)
        if (ReportBand *found = findBandInComponents(band->components, name))
            return found;
    return nullptr;
}

} // namespace

ReportBand *Report::findBand(const QString &name) const
{
    return findBandIn(body, name);
}

namespace {

ReportSection copyOfSection(const ReportSection &section);

// Every field is copied by hand. A field added to ReportComponent must be added here and in
// operator==, or copies lose it and restored reports differ from their template.
std::unique_ptr<ReportComponent> copyOf(const ReportComponent &c)
{
    auto copy = std::make_unique<ReportComponent>();
    ReportComponent &o = *copy;
    o.kind = c.kind;
    o.name = c.name;
    o.left = c.left;
    o.top = c.top;
    o.width = c.width;
    o.height = c.height;
    o.visible = c.visible;
    o.font = c.font;
    o.text = c.text;
    o.pipeline = c.pipeline;
    o.field = c.field;
    o.displayFormat = c.displayFormat;
    o.alignment = c.alignment;
    o.wordWrap = c.wordWrap;
    o.stretch = c.stretch;
    o.shiftRelativeTo = c.shiftRelativeTo;
    o.trueValue = c.trueValue;
    o.autoDisplay = c.autoDisplay;
    o.variable = c.variable;
    o.shape = c.shape;
    o.fillColor = c.fillColor;
    o.penWidth = c.penWidth;
    o.onPrint = c.onPrint;
    o.onGetText = c.onGetText;
    o.children.reserve(c.children.size());
    for (const auto &child : c.children)
        o.children.push_back(copyOf(*child));
    // An absent subreport stays absent; a present one gets its own copy of the whole section.
    if (c.subreport)
        o.subreport = std::make_unique<ReportSection>(copyOfSection(*c.subreport));
    o.subreportKind = c.subreportKind;
    o.resetPageNumber = c.resetPageNumber;
    o.barcode = c.barcode;
    o.calc = c.calc;
    o.reset = c.reset;
    o.resetGroup = c.resetGroup;
    o.chart = c.chart;
    o.labelField = c.labelField;
    o.gridRows = c.gridRows;
    o.gridColumns = c.gridColumns;
    o.cellRow = c.cellRow;
    o.cellColumn = c.cellColumn;
    // o.value stays empty: a template holds no value
    return copy;
}

std::unique_ptr<ReportBand> copyOf(const ReportBand &band)
{
    auto copy = std::make_unique<ReportBand>();
    copy->kind = band.kind;
    copy->name = band.name;
    copy->height = band.height;
    copy->visible = band.visible;
    copy->columns = band.columns;
    copy->repeatCount = band.repeatCount;
    copy->beforePrint = band.beforePrint;
    copy->beforeGenerate = band.beforeGenerate;
    copy->components.reserve(band.components.size());
    for (const auto &component : band.components)
        copy->components.push_back(copyOf(*component));
    return copy;
}

// An absent header or footer stays absent in the copy.
std::unique_ptr<ReportGroup> copyOf(const ReportGroup &group)
{
    auto copy = std::make_unique<ReportGroup>();
    copy->name = group.name;
    copy->field = group.field;
    copy->newPage = group.newPage;
    copy->resetPageNumber = group.resetPageNumber;
    copy->keepTogether = group.keepTogether;
    copy->reprintHeader = group.reprintHeader;
    copy->beforeHeader = group.beforeHeader;
    copy->onBreak = group.onBreak;
    if (group.header)
        copy->header = copyOf(*group.header);
    if (group.footer)
        copy->footer = copyOf(*group.footer);
    return copy;
}

// Returned by value and moved into place, since ReportSection declares move operations.
ReportSection copyOfSection(const ReportSection &section)
{
    ReportSection copy;
    copy.pipeline = section.pipeline;
    copy.bands.reserve(section.bands.size());
    for (const auto &band : section.bands)
        copy.bands.push_back(copyOf(*band));
    copy.groups.reserve(section.groups.size());
    for (const auto &group : section.groups)
        copy.groups.push_back(copyOf(*group));
    return copy;
}

} // namespace

// A deep copy of the whole template: the body is rebuilt level by level, and name, documentName,
// page, views and script are assigned.
Report reportCopy(const Report &report)
{
    Report copy;
    copy.name = report.name;
    copy.documentName = report.documentName;
    copy.page = report.page;
    copy.views = report.views;
    copy.script = report.script;
    copy.body = copyOfSection(report.body);
    return copy;
}
