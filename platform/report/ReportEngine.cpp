#include "ReportEngine.h"

#include "ReportBarcode.h"
#include "ReportData.h"
#include "ReportError.h"
#include "ReportMeasure.h"
#include "ReportRunControl.h"
#include "ReportPicture.h"
#include "koReportResStr.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

constexpr double Epsilon = 0.001;

// The value of a component bound to no data, or to a pipeline that is not there.
const QVariant NoValue;

// Items of a band part before they are put on a page: positions relative to the part's top.
struct Block
{
    std::vector<ReportItem> items;
    double height = 0;
};

// Where a component ended up, for the components that shift relative to it.
struct Placed
{
    const ReportComponent *component;
    double designBottom;
    double actualBottom;
};

// Components in the order they are laid out: top to bottom, in design order where they stand level; with each
// one's index in its band (or region).
struct TopOrder
{
    std::vector<ReportComponent *> components;
    std::vector<size_t> indexes;

    explicit TopOrder(const std::vector<std::unique_ptr<ReportComponent>> &source)
    {
        indexes.resize(source.size());
        for (size_t i = 0; i < source.size(); ++i)
            indexes[i] = i;
        std::stable_sort(indexes.begin(), indexes.end(), [&source](size_t a, size_t b) { return source[a]->top < source[b]->top; });
        components.reserve(source.size());
        for (size_t i : indexes)
            components.push_back(source[i].get());
    }

    // Still the order of `source`: the same components, none moved out of it by a script.
    bool holds(const std::vector<std::unique_ptr<ReportComponent>> &source) const
    {
        if (source.size() != components.size())
            return false;
        for (size_t k = 0; k < components.size(); ++k) {
            if (source[indexes[k]].get() != components[k])
                return false;
            if (k == 0)
                continue;
            const double above = components[k - 1]->top;
            const double here = components[k]->top;
            if (!(above < here || (above == here && indexes[k - 1] < indexes[k])))
                return false;
        }
        return true;
    }
};

// A calculated variable and the pipeline whose printed records it counts.
struct Calculation
{
    ReportComponent *component = nullptr;
    QString pipeline;
    double sum = 0;
    int count = 0;        // records (no field) or values that are not null
    QVariant extreme;     // min or max so far
};

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The number a text shows when its value is a number; none when the value is not one or a script
// replaced the text with something else (what the page shows is what the exports carry).
std::optional<double> numberShown(const QVariant &value, const QString &formatted, const QString &text)
{
    if (!isNumber(value) || text != formatted || text.trimmed().isEmpty())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// The labelled values of a fixed chart: lines "label=value"; lines without a number are left out.
std::vector<std::pair<QString, double>> chartLines(const QString &text)
{
    std::vector<std::pair<QString, double>> values;
    for (const QString &line : text.split(u'\n')) {
        const qsizetype at = line.lastIndexOf(u'=');
        bool ok = false;
        const double value = at < 0 ? 0 : line.mid(at + 1).trimmed().replace(u',', u'.').toDouble(&ok);
        if (ok && std::isfinite(value))
            values.emplace_back(line.left(at).trimmed(), value);
    }
    return values;
}

bool splitsBand(const ReportComponent *component)
{
    return component->kind == ComponentKind::SubReport || component->kind == ComponentKind::PageBreak;
}

} // namespace

// A memo or rich text laid out once: the document is shared, read only, by every item that prints it.
struct ReportEngine::LaidOutDocument
{
    std::shared_ptr<QTextDocument> document;
    QString text;
    double height = 0; // points
};

namespace {

// What a layout depends on: the content, whether it is rich text, the font and the width.
struct LaidOutKey
{
    QByteArray content;
    ReportFont font;
    double width = 0;
    bool rich = false;

    bool operator==(const LaidOutKey &) const = default;
};

size_t qHash(const LaidOutKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.content, key.font.family, key.font.size, key.font.bold, key.font.italic,
                      key.font.underline, key.width, key.rich);
}

} // namespace

struct ReportEngine::LaidOutDocuments
{
    // Bounds the texts kept for reuse; beyond it every further text is laid out on its own, as it comes.
    static constexpr qsizetype MaxBytes = 64 * 1024 * 1024;
    QHash<LaidOutKey, LaidOutDocument> byKey;
    qsizetype bytes = 0;
    LaidOutDocument last; // not kept
};

class ReportEngine::Run
{
public:
    Run(ReportEngine &engine, ReportPageCache &cache, std::vector<int> knownCounts)
        : m_engine(engine), m_report(engine.m_report), m_cache(cache), m_knownCounts(std::move(knownCounts)),
          m_limits(engine.m_control ? engine.m_control->limits : ReportLimits())
    {
    }

    std::vector<int> segmentCounts() const { return m_counts; }
    int pageNumber() const { return m_pageNumber; }

    void execute()
    {
        collectCalculations(m_report.body, m_report.body.pipeline);
        ReportPipeline *pipeline = m_report.body.pipeline.isEmpty() ? nullptr : m_engine.pipeline(m_report.body.pipeline);
        m_frames.push_back({m_report.body.band(BandKind::PageHeader), m_report.body.band(BandKind::PageFooter), pipeline});
        printSection(m_report.body);
        if (m_pageOpen)
            finishPage();
    }

private:
    struct Frame
    {
        ReportBand *header;
        ReportBand *footer;
        ReportPipeline *pipeline; // whose current record the data components of the page bands show
    };
    // A group whose header has printed and whose footer has not.
    struct OpenGroup
    {
        ReportGroup *group;
        ReportPipeline *pipeline;
    };
    // Where a group kept together began.
    struct KeepMark
    {
        size_t page;
        size_t item;
        double y;
        size_t segments;
        bool atTop;
        bool outlineFree;     // the page had no outline entry when the group began
        QString outline;      // the outline entry the group's header gave its first page
    };

    // --- pages ---

    double contentLeft() const { return m_report.page.marginLeft; }
    double contentWidth() const { return m_report.page.width - m_report.page.marginLeft - m_report.page.marginRight; }
    double pageBottom() const { return m_report.page.height - m_report.page.marginBottom; }
    ReportPage &page() { return m_cache.pages.back(); }
    bool atPageTop() const { return m_pageOpen && m_y <= m_bodyTop + Epsilon; }

    void ensurePage()
    {
        if (!m_pageOpen)
            newPage(false);
    }

    void newPage(bool restartNumbers)
    {
        if (m_pageOpen)
            finishPage();
        if (int(m_cache.pages.size()) >= ReportEngine::MaxPages)
            reportRaise(QString::fromUtf8(_STR_ReportTooManyPages).arg(ReportEngine::MaxPages));
        step();
        if (restartNumbers || m_counts.empty()) {
            m_counts.push_back(0);
            m_pageNumber = 0;
        }
        ++m_pageNumber;
        ++m_counts.back();
        // pages of a report mostly hold about as many items as the one before: room for them at once (and for
        // some more, since every item moved when the page's room runs out costs as much as making it)
        const size_t before = m_cache.pages.empty() ? 0 : m_cache.pages.back().items.size();
        const size_t expected = before + before / 4;
        m_cache.pages.emplace_back();
        page().items.reserve(expected);
        m_pageOpen = true;
        resetCalculations(ResetKind::Page, {});
        if (m_inFlight)
            accumulate(*m_inFlight, true);
        page().pageNumber = m_pageNumber;
        page().pageCount = pageCount();
        m_y = m_report.page.marginTop;
        const Frame &frame = m_frames.back();
        m_bodyBottom = pageBottom();
        if (frame.footer && frame.footer->visible)
            m_bodyBottom -= frame.footer->height;
        m_bodyTop = m_y;
        if (frame.header) {
            m_inPageBand = true;
            placeBand(*frame.header, frame.pipeline);
            m_inPageBand = false;
        }
        m_bodyTop = m_y;
        m_pageBodyTops.push_back(m_bodyTop);
        reprintGroupHeaders();
    }

    // The headers of the groups that continue on a new page and ask for it, outermost first, below the page
    // header; they belong to the page's top, so a group starting below them still counts as at the top.
    void reprintGroupHeaders()
    {
        if (m_reprinting)
            return;
        m_reprinting = true;
        for (const OpenGroup &open : m_openGroups)
            if (open.group->reprintHeader && open.group->header && open.group->header->visible)
                placeBand(*open.group->header, open.pipeline);
        m_reprinting = false;
        m_bodyTop = m_y;
        m_pageBodyTops.back() = m_bodyTop;
    }

    void finishPage()
    {
        flushColumns();
        m_pageBodyEnds.resize(m_cache.pages.size());
        m_pageBodyEnds.back() = m_y;
        const Frame &frame = m_frames.back();
        if (frame.footer && frame.footer->visible) {
            m_y = pageBottom() - frame.footer->height;
            m_bodyBottom = pageBottom();
            m_inPageBand = true;
            placeBand(*frame.footer, frame.pipeline);
            m_inPageBand = false;
        }
        page().pageCount = pageCount();
        m_pageOpen = false;
    }

    int pageCount() const
    {
        const size_t segment = m_counts.size() - 1;
        if (segment < m_knownCounts.size())
            return m_knownCounts[segment];
        return m_counts.back();
    }

    // --- sections and groups ---

    // A section without a pipeline of its own prints its bands once, with the values of `context`.
    void printSection(ReportSection &section, ReportPipeline *context = nullptr)
    {
        ReportPipeline *pipeline = section.pipeline.isEmpty() ? nullptr : m_engine.pipeline(section.pipeline);
        if (!section.pipeline.isEmpty() && !pipeline)
            reportRaise(QString::fromUtf8(_STR_PipelineUnknown).arg(section.pipeline));
        if (pipeline)
            pipeline->first();
        ReportPipeline *values = pipeline ? pipeline : context;
        ReportBand *detail = section.band(BandKind::Detail);
        if (ReportBand *title = section.band(BandKind::Title)) {
            // a caption over rows stays with the first of them
            if (pipeline && !pipeline->eof())
                moveToFittingPage(*title, followingHeight(section, 0, detail));
            printBand(*title, values);
        }
        if (!pipeline) {
            if (detail)
                printDetail(*detail, values);
        } else {
            printRows(section, *pipeline, detail);
        }
        if (ReportBand *summary = section.band(BandKind::Summary))
            printBand(*summary, values);
        flushColumns();
    }

    // A band that will not fit on the rest of the page by its design height starts the next page before
    // its events run, so that they see the page it prints on (a contents list records it).
    // `following`: the height of what must stay on the page with the band.
    void moveToFittingPage(const ReportBand &band, double following = 0)
    {
        if (!band.visible || band.columns > 1 || !m_pageOpen)
            return;
        if (m_y + band.height + following > m_bodyBottom + Epsilon && !atPageTop())
            newPage(false);
    }

    void printRows(ReportSection &section, ReportPipeline &pipeline, ReportBand *detail)
    {
        const size_t groupCount = section.groups.size();
        std::vector<int> groupFields;
        for (const auto &group : section.groups)
            groupFields.push_back(pipeline.fieldIndex(group->field));
        std::vector<QVariant> last(groupCount);
        bool first = true;
        for (; !pipeline.eof(); pipeline.next()) {
            if (m_engine.m_cancelled)
                reportRaise(QString::fromUtf8(_STR_ReportCancelled));
            step();
            if (detail)
                event(detail->beforeGenerate);
            size_t level = groupCount;
            for (size_t g = 0; g < groupCount; ++g)
                if (first || pipeline.valueRef(groupFields[g]) != last[g]) {
                    level = g;
                    break;
                }
            if (!first)
                for (size_t g = groupCount; g-- > level;) {
                    m_openGroups.pop_back();
                    groupFooter(*section.groups[g], pipeline);
                }
            for (size_t g = level; g < groupCount; ++g) {
                last[g] = pipeline.valueRef(groupFields[g]);
                groupHeader(*section.groups[g], pipeline, followingHeight(section, g + 1, detail));
                m_openGroups.push_back({section.groups[g].get(), &pipeline});
            }
            // The record counts on the page its band prints on (calculations reset per page): a band that
            // does not fit moves first, and a page begun while the band prints counts the record again.
            if (detail)
                moveToFittingPage(*detail);
            accumulate(pipeline, false);
            const ReportPipeline *outer = std::exchange(m_inFlight, &pipeline);
            if (detail)
                printDetail(*detail, &pipeline);
            m_inFlight = outer;
            first = false;
        }
        if (!first)
            for (size_t g = groupCount; g-- > 0;) {
                m_openGroups.pop_back();
                groupFooter(*section.groups[g], pipeline);
            }
    }

    // The design height of what prints after a group header of a record: the headers of the inner groups
    // from `from` on and the detail band. A header keeps with it, so that it is not left alone at a page's foot.
    static double followingHeight(const ReportSection &section, size_t from, const ReportBand *detail)
    {
        double height = detail && detail->visible && detail->columns <= 1 ? detail->height : 0;
        for (size_t g = from; g < section.groups.size(); ++g)
            if (section.groups[g]->header && section.groups[g]->header->visible)
                height += section.groups[g]->header->height;
        return height;
    }

    void groupHeader(ReportGroup &group, ReportPipeline &pipeline, double following)
    {
        resetCalculations(ResetKind::Group, group.name);
        event(group.beforeHeader);
        flushColumns();
        if (group.newPage && m_pageOpen && (!atPageTop() || (group.resetPageNumber && m_pageNumber > 1)))
            newPage(group.resetPageNumber);
        else if (group.newPage && !m_pageOpen)
            newPage(group.resetPageNumber);
        if (group.keepTogether) {
            ensurePage();
            m_keep.push_back({m_cache.pages.size() - 1, page().items.size(), m_y, m_counts.size(), atPageTop(), page().outline.isEmpty(), QString()});
        }
        if (!group.header)
            return;
        const size_t pagesBefore = m_cache.pages.size();
        const size_t itemsBefore = m_pageOpen ? page().items.size() : 0;
        moveToFittingPage(*group.header, following);
        printBand(*group.header, &pipeline);
        // the page's outline entry names the first group whose header printed on it: by the first value the
        // header shows ("1.A", not the caption "Třída:" before it), else by its first text
        if (!m_pageOpen)
            return;
        const size_t from = m_cache.pages.size() == pagesBefore ? itemsBefore : 0;
        QString caption;
        for (size_t i = from; i < page().items.size(); ++i) {
            const ReportItem &item = page().items[i];
            const QString text = item.kind == ReportItemKind::Text && !item.pageBand ? item.text.trimmed() : QString();
            if (text.isEmpty())
                continue;
            const ReportComponent *component = group.header->find(item.component);
            if (component && component->isDataBound()) {
                caption = text;
                break;
            }
            if (caption.isEmpty())
                caption = text;
        }
        if (page().outline.isEmpty())
            page().outline = caption;
        if (group.keepTogether && !m_keep.empty())
            m_keep.back().outline = caption;
    }

    void groupFooter(ReportGroup &group, ReportPipeline &pipeline)
    {
        event(group.onBreak);
        if (group.footer)
            printBand(*group.footer, &pipeline);
        if (group.keepTogether && !m_keep.empty()) {
            const KeepMark mark = m_keep.back();
            m_keep.pop_back();
            keepTogether(mark);
        }
    }

    // A group kept together that broke across pages moves to the next page as a whole, when it was not
    // already at the top of its page and fits on one page.
    void keepTogether(const KeepMark &mark)
    {
        flushColumns();
        const size_t lastPage = m_cache.pages.size() - 1;
        if (lastPage == mark.page || mark.atTop || !m_pageOpen || m_counts.size() != mark.segments)
            return;
        const auto partTop = [&](size_t p) { return p == mark.page ? mark.y : m_pageBodyTops[p]; };
        double height = 0;
        for (size_t p = mark.page; p <= lastPage; ++p)
            height += (p == lastPage ? m_y : m_pageBodyEnds[p]) - partTop(p);
        if (height > m_bodyBottom - m_pageBodyTops.back() + Epsilon)
            return; // taller than a page: it stays broken
        // take the group off its pages: its items move (the pages after the first are dropped, the first keeps
        // what precedes the group and its page bands)
        std::vector<ReportItem> moved;
        size_t count = 0;
        for (size_t p = mark.page; p <= lastPage; ++p)
            count += m_cache.pages[p].items.size() - (p == mark.page ? mark.item : 0);
        moved.reserve(count);
        double offset = 0; // where the current page's part starts within the group
        for (size_t p = mark.page; p <= lastPage; ++p) {
            std::vector<ReportItem> &items = m_cache.pages[p].items;
            const double top = partTop(p);
            for (size_t i = p == mark.page ? mark.item : 0; i < items.size(); ++i) {
                if (items[i].pageBand)
                    continue;
                moved.push_back(std::move(items[i]));
                moved.back().rect.translate(0, offset - top);
            }
            offset += (p == lastPage ? m_y : m_pageBodyEnds[p]) - top;
        }
        std::vector<ReportItem> &start = m_cache.pages[mark.page].items;
        size_t kept = mark.item;
        for (size_t i = mark.item; i < start.size(); ++i)
            if (start[i].pageBand) {
                if (kept != i)
                    start[kept] = std::move(start[i]);
                ++kept;
            }
        start.erase(start.begin() + std::ptrdiff_t(kept), start.end());
        if (mark.outlineFree)
            m_cache.pages[mark.page].outline.clear();
        const size_t removed = lastPage - mark.page;
        m_cache.pages.resize(mark.page + 1);
        m_pageBodyTops.resize(mark.page + 1);
        m_pageBodyEnds.resize(mark.page + 1);
        // the page now ends where the group began: an outer group kept together measures from there
        m_pageBodyEnds[mark.page] = mark.y;
        m_counts.back() -= int(removed);
        m_pageNumber -= int(removed);
        m_pageOpen = false;
        newPage(false);
        if (page().outline.isEmpty())
            page().outline = mark.outline;
        page().items.reserve(page().items.size() + moved.size());
        for (ReportItem &item : moved) {
            item.rect.translate(0, m_y);
            page().items.push_back(std::move(item));
        }
        m_y += height;
    }

    void printDetail(ReportBand &band, ReportPipeline *pipeline)
    {
        moveToFittingPage(band);
        event(band.beforePrint);
        if (!band.visible)
            return;
        const int count = std::max(1, band.repeatCount);
        for (int i = 1; i <= count; ++i) {
            m_engine.m_repetition = i;
            placeBand(band, pipeline);
        }
        m_engine.m_repetition = 0;
    }

    void printBand(ReportBand &band, ReportPipeline *pipeline)
    {
        moveToFittingPage(band);
        event(band.beforePrint);
        if (band.visible)
            placeBand(band, pipeline);
    }

    void printSubReport(ReportComponent &component, ReportPipeline *parentPipeline)
    {
        ReportSection &section = *component.subreport;
        ReportPipeline *pipeline = section.pipeline.isEmpty() ? parentPipeline : m_engine.pipeline(section.pipeline);
        if (!section.pipeline.isEmpty() && !pipeline)
            reportRaise(QString::fromUtf8(_STR_PipelineUnknown).arg(section.pipeline));
        if (pipeline && pipeline != parentPipeline) {
            pipeline->first();
            if (pipeline->isEmpty())
                return; // a subreport without rows prints nothing, not even its title
        }
        if (component.subreportKind == SubReportKind::Child) {
            flushColumns();
            printSection(section, parentPipeline);
            return;
        }
        // A section: its own pages with its own header and footer.
        if (m_pageOpen)
            finishPage();
        m_frames.push_back({section.band(BandKind::PageHeader), section.band(BandKind::PageFooter), pipeline});
        newPage(component.resetPageNumber);
        printSection(section, parentPipeline);
        if (m_pageOpen)
            finishPage();
        m_frames.pop_back();
    }

    // --- bands ---

    // Places a band at the current position: its components in parts separated by subreports and page
    // breaks, which print where they stand.
    void placeBand(ReportBand &band, ReportPipeline *pipeline)
    {
        step();
        const std::shared_ptr<const TopOrder> order = byTop(band.components);
        const std::vector<ReportComponent *> &components = order->components;
        std::vector<Placed> placed;
        placed.reserve(components.size());
        double partTop = 0;
        size_t partBegin = 0; // a part: the components since the last subreport or page break
        for (size_t i = 0; i < components.size(); ++i) {
            ReportComponent *component = components[i];
            if (!splitsBand(component))
                continue;
            placePart(std::span(components).subspan(partBegin, i - partBegin), pipeline, partTop, component->top, band.columns, placed);
            partBegin = i + 1;
            if (component->visible) {
                event(component->onPrint);
                if (component->kind == ComponentKind::SubReport && m_inPageBand)
                    reportRaise(QString::fromUtf8(_STR_ReportPageBandSubReport).arg(component->name));
                // a break where a page begins would leave that page blank
                if (component->kind == ComponentKind::PageBreak && !m_inPageBand && m_pageOpen && !atPageTop())
                    newPage(false);
                else if (component->kind == ComponentKind::SubReport && component->visible && component->subreport)
                    printSubReport(*component, pipeline);
            }
            partTop = component->top + component->height;
        }
        placePart(std::span(components).subspan(partBegin), pipeline, partTop, std::max(band.height, partTop), band.columns, placed);
    }

    void placePart(std::span<ReportComponent *const> components, ReportPipeline *pipeline, double top, double bottom,
                   int columns, std::vector<Placed> &placed)
    {
        if (components.empty() && bottom - top <= Epsilon)
            return;
        if (!m_inPageBand)
            ensurePage();
        Block block = layout(components, pipeline, top, bottom, placed);
        if (columns > 1 && !m_inPageBand) {
            placeInColumn(std::move(block), columns);
            return;
        }
        flushColumns();
        put(std::move(block), contentLeft());
    }

    void placeInColumn(Block block, int columns)
    {
        const double width = contentWidth() / columns;
        if (m_column == 0 || m_columns != columns) {
            flushColumns();
            if (m_y + block.height > m_bodyBottom + Epsilon && !atPageTop())
                newPage(false);
            m_rowTop = m_y;
            m_rowHeight = 0;
            m_columns = columns;
        }
        countItems(block.items.size());
        if (m_column == 0)
            ++m_blocks; // the columns of one row stand side by side: one block
        const double saved = m_y;
        m_y = m_rowTop;
        const double left = contentLeft() + width * m_column;
        for (ReportItem &item : block.items) {
            item.block = m_blocks;
            item.rect.translate(left, m_y);
            page().items.push_back(std::move(item));
        }
        m_y = saved;
        m_rowHeight = std::max(m_rowHeight, block.height);
        if (++m_column == columns)
            flushColumns();
    }

    void flushColumns()
    {
        if (m_column == 0 && m_rowHeight == 0)
            return;
        m_y = std::max(m_y, m_rowTop + m_rowHeight);
        m_column = 0;
        m_rowHeight = 0;
    }

    // Puts a block on pages: on the rest of this page when it fits, else on the next page, else split at
    // the page's end (texts at a line boundary, anything else moved whole to the next page).
    void put(Block block, double left)
    {
        while (true) {
            const double available = m_bodyBottom - m_y;
            if (block.height <= available + Epsilon || m_inPageBand) {
                countItems(block.items.size());
                ++m_blocks;
                for (ReportItem &item : block.items) {
                    item.pageBand = m_inPageBand;
                    item.block = m_blocks;
                    item.rect.translate(left, m_y);
                    page().items.push_back(std::move(item));
                }
                m_y += block.height;
                return;
            }
            const double pageHeight = m_bodyBottom - m_bodyTop;
            if (!atPageTop() && block.height <= pageHeight + Epsilon) {
                newPage(false);
                continue;
            }
            Block rest = split(block, std::max(available, 0.0));
            if (rest.items.empty() && rest.height <= Epsilon) {
                m_y += block.height; // nothing would move: place as it is
                return;
            }
            countItems(block.items.size());
            ++m_blocks;
            for (ReportItem &item : block.items) {
                item.block = m_blocks;
                item.rect.translate(left, m_y);
                page().items.push_back(std::move(item));
            }
            newPage(false);
            block = std::move(rest);
        }
    }

    // Keeps in `block` what fits above `cut` and returns the rest. Texts that cross the cut break at their last
    // whole line; the rest continues from the earliest such break, so what stood below a text stays below it.
    static Block split(Block &block, double cut)
    {
        struct Break
        {
            size_t index;
            double fits; // points of the document kept on this page
        };
        std::vector<Break> breaks;
        double restart = cut;
        for (size_t i = 0; i < block.items.size(); ++i) {
            const ReportItem &item = block.items[i];
            if (item.kind != ReportItemKind::Document || item.rect.bottom() <= cut + Epsilon || item.rect.top() >= cut - 1)
                continue;
            const double fits = reportDocumentBreak(*item.document, item.documentTop, (cut - item.rect.top()) * PointsPerMm);
            breaks.push_back({i, fits});
            restart = std::min(restart, item.rect.top() + fits / PointsPerMm);
        }
        Block rest;
        std::vector<ReportItem> keep;
        size_t next = 0;
        for (size_t i = 0; i < block.items.size(); ++i) {
            ReportItem &item = block.items[i];
            if (next < breaks.size() && breaks[next].index == i) {
                const double fits = breaks[next++].fits;
                ReportItem second = item;
                item.documentHeight = fits;
                item.rect.setHeight(fits / PointsPerMm);
                second.documentTop = item.documentTop + fits;
                second.documentHeight -= fits;
                second.rect = QRectF(second.rect.left(), item.rect.bottom() - restart, second.rect.width(),
                                     second.documentHeight / PointsPerMm);
                keep.push_back(std::move(item));
                rest.items.push_back(std::move(second));
            } else if (item.rect.bottom() <= cut + Epsilon && item.rect.top() < restart - Epsilon) {
                keep.push_back(std::move(item));
            } else if (item.rect.top() <= Epsilon && item.kind != ReportItemKind::Document) {
                // starts the part and is higher than the page: cut at the page's end, or no page would hold it
                item.rect.setHeight(cut);
                keep.push_back(std::move(item));
            } else {
                item.rect.translate(0, -std::min(restart, item.rect.top()));
                rest.items.push_back(std::move(item));
            }
        }
        for (const ReportItem &item : rest.items)
            rest.height = std::max(rest.height, item.rect.bottom());
        rest.height = std::max(rest.height, block.height - restart);
        block.items = std::move(keep);
        block.height = cut;
        return rest;
    }

    // Lays out components between `top` and `bottom` of their band (or region) into a block.
    Block layout(std::span<ReportComponent *const> components, ReportPipeline *pipeline, double top, double bottom,
                 std::vector<Placed> &placed)
    {
        Block block;
        block.items.reserve(components.size());
        double growth = components.empty() ? 0 : -1e9;
        // A stretching component (a text, a region) that reaches below the part's designed bottom still ends
        // inside the block: else the band printed next would print over it.
        double holds = 0;
        std::vector<size_t> growingShapes; // items of shapes that stretch with their band
        for (ReportComponent *component : components) {
            event(component->onPrint);
            double shift = 0;
            bool found = false;
            if (!component->shiftRelativeTo.isEmpty()) {
                for (const Placed &p : placed)
                    if (p.component->name.compare(component->shiftRelativeTo, Qt::CaseInsensitive) == 0) {
                        shift = p.actualBottom - p.designBottom;
                        found = true;
                    }
            }
            if (!found) {
                bool any = false;
                double best = 0;
                for (const Placed &p : placed)
                    if (p.designBottom <= component->top + Epsilon && p.designBottom > top - Epsilon) {
                        best = any ? std::max(best, p.actualBottom - p.designBottom) : p.actualBottom - p.designBottom;
                        any = true;
                    }
                shift = any ? best : 0;
            }
            const double designBottom = component->top + component->height;
            const double actualTop = component->top + shift;
            double height = 0;
            if (component->visible) {
                if (component->kind == ComponentKind::Shape && component->stretch)
                    growingShapes.push_back(block.items.size());
                height = makeItems(*component, pipeline, actualTop - top, block.items);
            }
            const double actualBottom = component->visible ? actualTop + height : actualTop;
            placed.push_back({component, designBottom, actualBottom});
            growth = std::max(growth, actualBottom - designBottom);
            if (component->visible && component->stretch)
                holds = std::max(holds, actualBottom - top);
        }
        block.height = std::max({0.0, bottom - top + std::min(growth, 1e9), std::min(holds, 1e9)});
        if (components.empty())
            block.height = bottom - top;
        // A stretching shape (the shading of a row) grows with its band, keeping its distance to the band's bottom.
        const double bandGrowth = block.height - (bottom - top);
        for (size_t index : growingShapes)
            if (index < block.items.size() && bandGrowth > 0)
                block.items[index].rect.setHeight(block.items[index].rect.height() + bandGrowth);
        return block;
    }

    // Makes the items of one visible component at `y` (relative to the block); returns its height.
    double makeItems(ReportComponent &c, ReportPipeline *bandPipeline, double y, std::vector<ReportItem> &items)
    {
        switch (c.kind) {
        case ComponentKind::PageBreak:
        case ComponentKind::SubReport:
            return 0;
        case ComponentKind::Region:
            return makeRegion(c, bandPipeline, y, items);
        case ComponentKind::Grid:
            return makeGrid(c, bandPipeline, y, items);
        default:
            break;
        }
        // the item is made where it stays in the block (a run makes one for every value it prints)
        const QVariant &value = c.isDataBound() ? fieldValue(c, bandPipeline) : NoValue;
        ReportItem &item = items.emplace_back();
        setUpItem(item, c, y);
        switch (c.kind) {
        case ComponentKind::Label:
        case ComponentKind::DBText:
        case ComponentKind::SystemVariable: {
            item.kind = ReportItemKind::Text;
            const QString formatted = c.kind == ComponentKind::DBText ? reportFormatValue(value, c.displayFormat) : QString();
            item.text = c.kind == ComponentKind::Label ? c.text : c.kind == ComponentKind::DBText ? formatted : systemText(c.variable);
            if (!c.onGetText.isEmpty() && m_engine.m_sink)
                item.text = m_engine.m_sink->getText(c.onGetText, item.text);
            if (c.kind == ComponentKind::DBText)
                item.number = numberShown(value, formatted, item.text);
            if (c.wordWrap && c.stretch)
                item.rect.setHeight(std::max(c.height, reportTextHeight(item.text, c.font, c.width, true)));
            break;
        }
        case ComponentKind::Memo:
        case ComponentKind::DBMemo:
        case ComponentKind::RichText:
        case ComponentKind::DBRichText: {
            const bool rich = c.kind == ComponentKind::RichText || c.kind == ComponentKind::DBRichText;
            const QByteArray content = c.isDataBound() ? (value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8())
                                                       : c.text.toUtf8();
            item.kind = ReportItemKind::Document;
            const ReportEngine::LaidOutDocument &laidOut = m_engine.laidOutDocument(content, rich, c.font, c.width);
            item.document = laidOut.document;
            item.text = laidOut.text;
            item.documentHeight = laidOut.height;
            const double height = item.documentHeight / PointsPerMm;
            if (c.stretch)
                item.rect.setHeight(height);
            else
                item.documentHeight = std::min(item.documentHeight, c.height * PointsPerMm);
            break;
        }
        case ComponentKind::Image:
        case ComponentKind::DBImage: {
            item.kind = ReportItemKind::Image;
            // the first pass only counts pages, which no picture changes: pictures are decoded once, in the second
            if (m_engine.m_pass == 1)
                break;
            const QByteArray bytes = c.kind == ComponentKind::Image ? QByteArray::fromBase64(c.text.toLatin1())
                                   : c.autoDisplay                  ? reportPictureBytes(value)
                                                                    : QByteArray();
            const ReportPicture &picture = preparedPicture(bytes, item.rect.size());
            if (!picture.problem.isEmpty())
                warn(c, picture.problem);
            item.image = picture.image;
            item.jpeg = picture.jpeg;
            item.imageSize = picture.size;
            break;
        }
        case ComponentKind::Shape:
            item.kind = ReportItemKind::Shape;
            item.shape = c.shape;
            item.fillColor = c.fillColor;
            item.penWidth = c.penWidth;
            break;
        case ComponentKind::Line:
            item.kind = ReportItemKind::Line;
            item.penWidth = c.penWidth;
            break;
        case ComponentKind::CheckBox:
        case ComponentKind::DBCheckBox:
            item.kind = ReportItemKind::CheckBox;
            item.checked = c.kind == ComponentKind::CheckBox ? reportValueIsTrue(c.text, c.trueValue) : reportValueIsTrue(value, c.trueValue);
            break;
        case ComponentKind::Region:
        case ComponentKind::Grid:
        case ComponentKind::PageBreak:
        case ComponentKind::SubReport:
            break; // made above
        case ComponentKind::Variable: {
            item.kind = ReportItemKind::Text;
            item.text = reportFormatValue(c.value, c.displayFormat);
            const QString formatted = item.text;
            if (!c.onGetText.isEmpty() && m_engine.m_sink)
                item.text = m_engine.m_sink->getText(c.onGetText, item.text);
            item.number = numberShown(c.value, formatted, item.text);
            break;
        }
        case ComponentKind::Barcode:
        case ComponentKind::DBBarcode: {
            item.kind = ReportItemKind::Barcode;
            const QString data = c.kind == ComponentKind::Barcode ? c.text : reportValueText(value);
            auto symbol = std::make_shared<ReportBarcodeSymbol>(reportBarcode(c.barcode, data));
            if (!symbol->error.isEmpty())
                warn(c, symbol->error);
            item.text = symbol->isEmpty() ? QString() : data;
            item.barcode = std::move(symbol);
            break;
        }
        case ComponentKind::Chart:
        case ComponentKind::DBChart:
            item.kind = ReportItemKind::Chart;
            item.chart = c.chart;
            item.chartValues = c.kind == ComponentKind::Chart ? chartLines(c.text) : chartRows(c, bandPipeline);
            for (const auto &[label, number] : item.chartValues)
                item.text += (item.text.isEmpty() ? QString() : QStringLiteral("\n")) + label + u' ' + reportValueText(number);
            break;
        }
        return item.rect.height();
    }

    // What every item of a component starts with: its component, rectangle and text settings.
    static void setUpItem(ReportItem &item, const ReportComponent &c, double y)
    {
        item.component = c.name;
        item.rect = QRectF(c.left, y, c.width, c.height);
        item.font = c.font;
        item.alignment = c.alignment;
        item.wordWrap = c.wordWrap;
    }

    double makeRegion(ReportComponent &c, ReportPipeline *bandPipeline, double y, std::vector<ReportItem> &items)
    {
        ReportItem item;
        setUpItem(item, c, y);
        std::vector<Placed> inner;
        Block children = layout(byTop(c.children)->components, bandPipeline, 0, c.height, inner);
        const double height = c.stretch ? children.height : c.height;
        if (c.penWidth > 0 || !c.fillColor.isEmpty()) {
            item.kind = ReportItemKind::Shape;
            item.fillColor = c.fillColor;
            item.penWidth = c.penWidth;
            item.rect.setHeight(height);
            items.push_back(std::move(item));
        }
        for (ReportItem &child : children.items) {
            child.rect.translate(c.left, y);
            items.push_back(std::move(child));
        }
        return height;
    }

    double makeGrid(ReportComponent &c, ReportPipeline *bandPipeline, double y, std::vector<ReportItem> &items)
    {
        // the borders: every row and column line across the whole grid
        const double cellWidth = c.width / c.gridColumns;
        const double cellHeight = c.height / c.gridRows;
        if (c.penWidth > 0) {
            ReportItem border;
            setUpItem(border, c, y);
            border.kind = ReportItemKind::Line;
            border.penWidth = c.penWidth;
            for (int r = 0; r <= c.gridRows; ++r) {
                border.rect = QRectF(c.left, y + r * cellHeight, c.width, 0);
                items.push_back(border);
            }
            for (int col = 0; col <= c.gridColumns; ++col) {
                border.rect = QRectF(c.left + col * cellWidth, y, 0, c.height);
                items.push_back(border);
            }
        }
        // each component fills its cell, inset from the borders; its own geometry is put back afterwards,
        // so a template saved after printing stays as it was
        constexpr double Inset = 0.5;
        for (const auto &cell : c.children) {
            event(cell->onPrint);
            if (!cell->visible)
                continue;
            const std::tuple saved(cell->left, cell->width, cell->height, cell->stretch);
            cell->left = c.left + cell->cellColumn * cellWidth + Inset;
            cell->width = std::max(0.0, cellWidth - 2 * Inset);
            cell->height = std::max(0.0, cellHeight - 2 * Inset);
            cell->stretch = false;
            makeItems(*cell, bandPipeline, y + cell->cellRow * cellHeight + Inset, items);
            std::tie(cell->left, cell->width, cell->height, cell->stretch) = saved;
        }
        return c.height;
    }

    // A data-bound chart's values: every row of its pipeline (as the master's current row shows them); the
    // pipeline's position is kept, since the band printing the chart may be walking it.
    std::vector<std::pair<QString, double>> chartRows(const ReportComponent &c, ReportPipeline *bandPipeline)
    {
        std::vector<std::pair<QString, double>> values;
        ReportPipeline *pipeline = c.pipeline.isEmpty() ? bandPipeline : m_engine.pipeline(c.pipeline);
        if (!pipeline)
            return values;
        const int valueField = pipeline->fieldIndex(c.field);
        const int labelField = pipeline->fieldIndex(c.labelField);
        if (valueField < 0) {
            warn(c, QString::fromUtf8(_STR_PipelineFieldUnknown).arg(pipeline->name(), c.field));
            return values;
        }
        const int position = pipeline->recordNo();
        for (pipeline->first(); !pipeline->eof(); pipeline->next()) {
            bool ok = false;
            const double number = pipeline->value(valueField).toDouble(&ok);
            const QString label = labelField >= 0 ? reportValueText(pipeline->value(labelField)) : QString::number(pipeline->recordNo() + 1);
            values.emplace_back(label, ok && std::isfinite(number) ? number : 0.0);
        }
        pipeline->first();
        for (int i = 0; i < position && !pipeline->eof(); ++i)
            pipeline->next();
        return values;
    }

    // --- variables ---

    void collectCalculations(ReportSection &section, const QString &pipeline)
    {
        const QString own = section.pipeline.isEmpty() ? pipeline : section.pipeline;
        std::vector<ReportBand *> bands;
        for (const auto &band : section.bands)
            bands.push_back(band.get());
        for (const auto &group : section.groups)
            for (ReportBand *band : {group->header.get(), group->footer.get()})
                if (band)
                    bands.push_back(band);
        for (ReportBand *band : bands)
            collectCalculations(band->components, own);
    }

    void collectCalculations(const std::vector<std::unique_ptr<ReportComponent>> &components, const QString &pipeline)
    {
        for (const auto &c : components) {
            if (c->kind == ComponentKind::Variable && c->calc != CalcKind::None) {
                Calculation calculation;
                calculation.component = c.get();
                calculation.pipeline = c->pipeline.isEmpty() ? pipeline : c->pipeline;
                if (!m_engine.pipeline(calculation.pipeline))
                    warn(*c, QString::fromUtf8(_STR_PipelineUnknown).arg(calculation.pipeline));
                m_calculations.push_back(std::move(calculation));
                resetCalculation(m_calculations.back());
            }
            collectCalculations(c->children, pipeline);
            if (c->subreport)
                collectCalculations(*c->subreport, pipeline);
        }
    }

    static void resetCalculation(Calculation &calculation)
    {
        calculation.sum = 0;
        calculation.count = 0;
        calculation.extreme = QVariant();
        const CalcKind kind = calculation.component->calc;
        calculation.component->value = kind == CalcKind::Sum ? QVariant(0.0) : kind == CalcKind::Count ? QVariant(0) : QVariant();
    }

    void resetCalculations(ResetKind reset, const QString &group)
    {
        for (Calculation &calculation : m_calculations)
            if (calculation.component->reset == reset
                && (reset != ResetKind::Group || calculation.component->resetGroup.compare(group, Qt::CaseInsensitive) == 0))
                resetCalculation(calculation);
    }

    // Adds the current record of a pipeline to the calculations over it (or only to those reset per page).
    void accumulate(const ReportPipeline &pipeline, bool pageOnly)
    {
        for (Calculation &calculation : m_calculations) {
            ReportComponent &c = *calculation.component;
            if (calculation.pipeline.compare(pipeline.name(), Qt::CaseInsensitive) != 0 || (pageOnly && c.reset != ResetKind::Page))
                continue;
            const int field = c.field.isEmpty() ? -1 : fieldIndex(c, pipeline);
            if (!c.field.isEmpty() && field < 0) {
                warn(c, QString::fromUtf8(_STR_PipelineFieldUnknown).arg(pipeline.name(), c.field));
                continue;
            }
            const QVariant value = field < 0 ? QVariant() : pipeline.value(field);
            if (c.calc == CalcKind::Count) {
                if (c.field.isEmpty() || (value.isValid() && !value.isNull()))
                    c.value = ++calculation.count;
                continue;
            }
            if (!value.isValid() || value.isNull())
                continue;
            if (c.calc == CalcKind::Min || c.calc == CalcKind::Max) {
                const QVariant comparable = isNumber(value) ? QVariant(value.toDouble()) : value;
                const QPartialOrdering order = calculation.extreme.isValid() ? QVariant::compare(comparable, calculation.extreme)
                                                                             : QPartialOrdering::Unordered;
                if (!calculation.extreme.isValid() || (c.calc == CalcKind::Min ? order == QPartialOrdering::Less : order == QPartialOrdering::Greater))
                    calculation.extreme = comparable;
                c.value = calculation.extreme;
                continue;
            }
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok || !std::isfinite(number))
                continue;
            calculation.sum += number;
            ++calculation.count;
            c.value = c.calc == CalcKind::Sum ? calculation.sum : calculation.sum / calculation.count;
        }
    }

    // The layout order of a band's (or region's) components: sorted once, and again only when a script moved one.
    std::shared_ptr<const TopOrder> byTop(const std::vector<std::unique_ptr<ReportComponent>> &components)
    {
        std::shared_ptr<const TopOrder> &order = m_orders[&components];
        if (!order || !order->holds(components))
            order = std::make_shared<const TopOrder>(components);
        return order;
    }

    struct FieldSlot
    {
        const ReportPipeline *pipeline = nullptr;
        const QString *names = nullptr; // the pipeline's field names it was looked up in
        QString field;
        int index = -1;
        QString pipelineName;           // the name of the pipeline the component names, as looked up
        ReportPipeline *named = nullptr; // that pipeline
    };

    // The index of a component's field in a pipeline: looked up by name once per component and pipeline.
    int fieldIndex(const ReportComponent &c, const ReportPipeline &pipeline) { return fieldIndex(m_fieldSlots[&c], c, pipeline); }
    int fieldIndex(FieldSlot &slot, const ReportComponent &c, const ReportPipeline &pipeline)
    {
        // the field's name compared by where its text is: the slot holds the text it looked up, so another text
        // cannot be in the same place (a name set anew with the same text is merely looked up again)
        if (slot.pipeline != &pipeline || slot.names != pipeline.fieldNames().constData() || slot.field.constData() != c.field.constData()
            || slot.field.size() != c.field.size()) {
            slot.pipeline = &pipeline;
            slot.names = pipeline.fieldNames().constData();
            slot.field = c.field;
            slot.index = pipeline.fieldIndex(c.field);
        }
        return slot.index;
    }

    // A problem that does not stop the report, told once per component.
    void warn(const ReportComponent &c, const QString &message)
    {
        const QString key = c.name.isEmpty() ? message : c.name;
        if (m_warned.contains(key))
            return;
        m_warned.insert(key);
        m_cache.warnings << (c.name.isEmpty() ? message : QString::fromUtf8(_STR_ComponentProblem).arg(c.name, message));
    }

    // The value as the pipeline holds it (valid until the pipeline moves).
    const QVariant &fieldValue(const ReportComponent &c, ReportPipeline *bandPipeline)
    {
        FieldSlot &slot = m_fieldSlots[&c];
        ReportPipeline *pipeline = bandPipeline;
        if (!c.pipeline.isEmpty()) {
            // the pipeline a component names, looked up again only when the name is another text (the slot
            // holds the name it looked up, so the name's text cannot be another one in the same place)
            if (slot.pipelineName.constData() != c.pipeline.constData() || slot.pipelineName.size() != c.pipeline.size()) {
                slot.pipelineName = c.pipeline;
                slot.named = m_engine.pipeline(c.pipeline);
            }
            pipeline = slot.named;
        }
        if (!pipeline)
            return NoValue;
        if (pipeline != bandPipeline)
            pipeline->follow();
        return pipeline->valueRef(fieldIndex(slot, c, *pipeline));
    }

    QString systemText(SystemVariableKind variable)
    {
        const QDateTime &time = m_engine.m_printTime;
        // the print time stands for the whole run: its texts are made once, for every page footer
        const auto once = [](QString &text, const auto &make) -> const QString & {
            if (text.isNull())
                text = make();
            return text;
        };
        switch (variable) {
        case SystemVariableKind::PageNumber:
            return QString::number(m_pageNumber);
        case SystemVariableKind::PageCount:
            return QString::number(pageCount());
        case SystemVariableKind::PageSet:
            return once(m_pageSetFormat, [] { return QString::fromUtf8(_STR_PageSet); }).arg(m_pageNumber).arg(pageCount());
        case SystemVariableKind::Date:
            return once(m_dateText, [&] { return time.date().toString(QStringLiteral("d.M.yyyy")); });
        case SystemVariableKind::Time:
            return once(m_timeText, [&] { return time.time().toString(QStringLiteral("H:mm:ss")); });
        case SystemVariableKind::PrintDateTime:
            return once(m_dateTimeText, [&] { return time.toString(QStringLiteral("d.M.yyyy H:mm:ss")); });
        }
        return {};
    }

    void event(const QString &function)
    {
        if (!function.isEmpty() && m_engine.m_sink) {
            step();
            m_engine.m_sink->runEvent(function);
        }
    }

    // One step of the pass: bounded in number, and a point where the run may be cancelled and shows how far
    // it got.
    void step()
    {
        if (++m_steps > m_limits.layoutSteps)
            reportRaise(QString::fromUtf8(_STR_ReportTooMuchWork).arg(m_limits.layoutSteps));
        // the window's stop ends the run at once (a row under way included); cancel() at the next row
        if (m_engine.m_control && m_engine.m_control->cancelled())
            reportRaise(QString::fromUtf8(_STR_ReportCancelled));
        if (m_engine.m_control && (m_steps & 63) == 0)
            m_engine.m_control->step(QString::fromUtf8(_STR_ProgressPages), qint64(m_cache.pages.size()));
    }

    // The picture of the bytes for a frame, prepared once per run: equal pictures (a logo on every page, one
    // photo in many rows) share one copy. A JPEG picture is kept as its JPEG bytes only and decoded where it
    // is drawn. What the run keeps of its different pictures is bounded.
    const ReportPicture &preparedPicture(const QByteArray &bytes, const QSizeF &frameMm)
    {
        QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        key += QByteArray::number(frameMm.width()) + 'x' + QByteArray::number(frameMm.height());
        const auto found = m_pictures.constFind(key);
        if (found != m_pictures.cend())
            return *found;
        ReportPicture made = reportPictureFor(bytes, frameMm);
        if (!made.jpeg.isEmpty())
            made.image = QImage();
        m_pictureBytes += made.jpeg.size() + made.image.sizeInBytes();
        if (m_pictureBytes > qint64(m_limits.pictureMegabytes) * 1024 * 1024)
            reportRaise(QString::fromUtf8(_STR_ReportPicturesTooLarge).arg(m_limits.pictureMegabytes));
        return *m_pictures.insert(key, std::move(made));
    }

    // Items about to be put on the pages; the run's items are bounded.
    void countItems(size_t count)
    {
        m_items += qint64(count);
        if (m_items > m_limits.items)
            reportRaise(QString::fromUtf8(_STR_ReportTooManyItems).arg(m_limits.items));
    }

    ReportEngine &m_engine;
    Report &m_report;
    ReportPageCache &m_cache;
    std::vector<int> m_knownCounts;
    const ReportLimits m_limits;
    qint64 m_steps = 0;
    qint64 m_items = 0;
    QHash<QByteArray, ReportPicture> m_pictures; // by the SHA-1 of their bytes and their frame
    qint64 m_pictureBytes = 0;
    std::vector<int> m_counts;
    std::vector<Frame> m_frames;
    std::vector<double> m_pageBodyTops;
    std::vector<double> m_pageBodyEnds; // where the body's content ended on finished pages
    std::vector<KeepMark> m_keep;
    std::vector<OpenGroup> m_openGroups;
    bool m_reprinting = false;
    std::vector<Calculation> m_calculations;
    QSet<QString> m_warned;
    std::unordered_map<const void *, std::shared_ptr<const TopOrder>> m_orders; // by the components' list
    std::unordered_map<const ReportComponent *, FieldSlot> m_fieldSlots;
    const ReportPipeline *m_inFlight = nullptr; // the record whose detail band is being printed
    QString m_pageSetFormat;
    QString m_dateText;
    QString m_timeText;
    QString m_dateTimeText;
    bool m_pageOpen = false;
    bool m_inPageBand = false;
    int m_pageNumber = 0;
    double m_y = 0;
    double m_bodyTop = 0;
    double m_bodyBottom = 0;
    int m_column = 0;
    int m_columns = 1;
    double m_rowTop = 0;
    double m_rowHeight = 0;
    int m_blocks = 0; // blocks put so far (ReportItem::block)
};

ReportEngine::ReportEngine(Report &report, ReportData &data)
    : m_report(report), m_data(data), m_printTime(QDateTime::currentDateTime()), m_cache(std::make_unique<ReportPageCache>()),
      m_documents(std::make_unique<LaidOutDocuments>())
{
}

ReportEngine::~ReportEngine() = default;

const ReportEngine::LaidOutDocument &ReportEngine::laidOutDocument(const QByteArray &content, bool rich, const ReportFont &font, double width)
{
    LaidOutKey key{content, font, width, rich};
    auto found = m_documents->byKey.constFind(key);
    if (found != m_documents->byKey.constEnd())
        return *found;
    LaidOutDocument laidOut;
    laidOut.document = reportDocument(content, rich, font, width);
    laidOut.text = laidOut.document->toPlainText();
    laidOut.height = laidOut.document->size().height();
    if (m_documents->bytes + content.size() > LaidOutDocuments::MaxBytes) {
        m_documents->last = std::move(laidOut);
        return m_documents->last;
    }
    m_documents->bytes += content.size();
    return *m_documents->byKey.insert(key, std::move(laidOut));
}

bool ReportEngine::generate(QString *error)
{
    const Report snapshot = reportCopy(m_report);
    std::vector<int> counts;
    try {
        for (m_pass = 1; m_pass <= 2; ++m_pass) {
            if (m_pass == 2)
                m_report = reportCopy(snapshot);
            m_cache = std::make_unique<ReportPageCache>();
            m_cache->documentName = m_report.documentName;
            m_cache->page = m_report.page;
            Run run(*this, *m_cache, counts);
            m_run = &run;
            run.execute();
            m_run = nullptr;
            counts = run.segmentCounts();
        }
        m_pass = 0;
        *m_documents = {};
        return true;
    } catch (const koException &failure) {
        m_run = nullptr;
        m_pass = 0;
        *m_documents = {};
        if (error)
            *error = failure.Message();
        return false;
    } catch (const std::bad_alloc &) {
        // what the bounds of a run did not foresee: the pages made so far are let go, and the reason is told
        m_run = nullptr;
        m_pass = 0;
        *m_documents = {};
        m_cache = std::make_unique<ReportPageCache>();
        if (error)
            *error = QString::fromUtf8(_STR_ReportOutOfMemory);
        return false;
    }
}

std::unique_ptr<ReportPageCache> ReportEngine::takePages()
{
    auto result = std::move(m_cache);
    m_cache = std::make_unique<ReportPageCache>();
    return result;
}

int ReportEngine::currentPageNumber() const
{
    return m_run ? m_run->pageNumber() : 0;
}

ReportPipeline *ReportEngine::pipeline(const QString &name) const
{
    return m_data.pipeline(name);
}

QStringList ReportPageCache::pageTexts(int pageIndex) const
{
    std::vector<const ReportItem *> items;
    for (const ReportItem &item : pages.at(size_t(pageIndex)).items)
        if (!item.text.isEmpty())
            items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const ReportItem *a, const ReportItem *b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList texts;
    for (const ReportItem *item : items)
        texts << item->text;
    return texts;
}

std::vector<std::pair<int, const ReportItem *>> ReportPageCache::itemsOf(const QString &component) const
{
    std::vector<std::pair<int, const ReportItem *>> result;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const ReportItem &item : pages[p].items)
            if (item.component == component)
                result.emplace_back(int(p), &item);
    return result;
}
