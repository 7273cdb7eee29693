/*
 * Keeps the process-wide component palette and the designer's data settings, each in a
 * function-local static. The built-in table is built once on first use, while registered entries
 * sit in a separate list where a class name occurs at most once. `items()` merges the two lists:
 * it drops every built-in entry whose kind has a registered entry, inserts each registered entry
 * at its position within its page, then groups the result by page. `itemFor` answers per kind,
 * preferring the latest registered entry.
 */
#include "ReportDesignerRegistry.h"

#include "koReportDesignerResStr.h"

#include <algorithm>

namespace {

// These are page keys, not shown text: entries store them and `pageCaption` maps exactly these
// three to their captions.
const QString StandardPage = QStringLiteral("Standard Components");
const QString DataPage = QStringLiteral("Data Components");
const QString AdvancedPage = QStringLiteral("Advanced Components");

QList<ReportDesignerPaletteItem> makeBuiltIn()
{
    struct Entry
    {
        const char *className;
        ComponentKind kind;
        // A reference to one of the page keys above, so each built-in entry shares that key's
        // text.
        const QString &page;
        const char *caption;
    };
    static const Entry entries[] = {
        {"TppLabel", ComponentKind::Label, StandardPage, _STR_KindLabel},
        {"TppMemo", ComponentKind::Memo, StandardPage, _STR_KindMemo},
        {"TppRichText", ComponentKind::RichText, StandardPage, _STR_KindRichText},
        {"TppSystemVariable", ComponentKind::SystemVariable, StandardPage, _STR_KindSystemVariable},
        {"TppVariable", ComponentKind::Variable, StandardPage, _STR_KindVariable},
        {"TppImage", ComponentKind::Image, StandardPage, _STR_KindImage},
        {"TppShape", ComponentKind::Shape, StandardPage, _STR_KindShape},
        {"TppLine", ComponentKind::Line, StandardPage, _STR_KindLine},
        {"TppBarcode", ComponentKind::Barcode, StandardPage, _STR_KindBarcode},
        {"TppCheckBox", ComponentKind::CheckBox, StandardPage, _STR_KindCheckBox},
        {"TppChart", ComponentKind::Chart, StandardPage, _STR_KindChart},
        {"TppDBText", ComponentKind::DBText, DataPage, _STR_KindDBText},
        {"TppDBMemo", ComponentKind::DBMemo, DataPage, _STR_KindDBMemo},
        {"TppDBRichText", ComponentKind::DBRichText, DataPage, _STR_KindDBRichText},
        {"TppDBImage", ComponentKind::DBImage, DataPage, _STR_KindDBImage},
        {"TppDBCheckBox", ComponentKind::DBCheckBox, DataPage, _STR_KindDBCheckBox},
        {"TppDBBarcode", ComponentKind::DBBarcode, DataPage, _STR_KindDBBarcode},
        {"TppDBChart", ComponentKind::DBChart, DataPage, _STR_KindDBChart},
        {"TppRegion", ComponentKind::Region, AdvancedPage, _STR_KindRegion},
        {"TppSubReport", ComponentKind::SubReport, AdvancedPage, _STR_KindSubReport},
        {"TppGrid", ComponentKind::Grid, AdvancedPage, _STR_KindGrid},
        {"TppPageBreak", ComponentKind::PageBreak, AdvancedPage, _STR_KindPageBreak},
    };
    // The built-in list keeps the table's order, which is also the order of their pages' first
    // appearance.
    QList<ReportDesignerPaletteItem> items;
    for (const Entry &entry : entries) {
        ReportDesignerPaletteItem item;
        item.className = QString::fromLatin1(entry.className);
        item.kind = entry.kind;
        item.page = entry.page;
        item.caption = QString::fromUtf8(entry.caption);
        items << item;
    }
    return items;
}

const QList<ReportDesignerPaletteItem> &builtIn()
{
    // Built on the first call and never changed afterwards; `items()` and `itemFor` only read it.
    static const QList<ReportDesignerPaletteItem> items = makeBuiltIn();
    return items;
}

QList<ReportDesignerPaletteItem> &registered()
{
    static QList<ReportDesignerPaletteItem> items;
    return items;
}

ReportDesignerDataSettings &settings()
{
    static ReportDesignerDataSettings value;
    return value;
}

} // namespace

void ReportDesignerRegistry::registerItem(const ReportDesignerPaletteItem &item)
{
    // Removing first means registering the same class name twice replaces the entry instead of
    // duplicating it. The new entry moves to the end, which makes it the latest for `itemFor`.
    unregisterItem(item.className);
    registered() << item;
}

void ReportDesignerRegistry::unregisterItem(const QString &className)
{
    registered().removeIf([&](const ReportDesignerPaletteItem &item) { return item.className == className; });
}

QList<ReportDesignerPaletteItem> ReportDesignerRegistry::items()
{
    QList<ReportDesignerPaletteItem> result = builtIn();
    // a registered entry stands for its kind: the built-in entry of that kind would make the same component
    result.removeIf([](const ReportDesignerPaletteItem &item) {
        // Every built-in entry of a registered kind goes, not just one, because any registered
        // entry with that kind removes it.
        return std::any_of(registered().begin(), registered().end(), [&](const auto &own) { return own.kind == item.kind; });
    });
    // Pages are ordered by first appearance: built-in pages first, then new pages in the order of
    // the registered entries naming them.
    QStringList pages;
    for (const ReportDesignerPaletteItem &item : result)
        if (!pages.contains(item.page))
            pages << item.page;
    for (const ReportDesignerPaletteItem &item : registered()) {
        if (!pages.contains(item.page))
            pages << item.page;
        // a position counts within the item's page
        int index = 0;
        int onPage = 0;
        int insertAt = -1;
        // Example: the page holds A, B, C at indices 2, 3, 4 and position is 1. Index 2 gives
        // onPage 0, which is not 1, so onPage becomes 1 and insertAt becomes 3. Index 3 matches,
        // so the item lands before B. A position of -1, or one past the page's count, leaves
        // insertAt just after C.
        for (; index < result.size(); ++index) {
            if (result[index].page != item.page)
                continue;
            if (item.position >= 0 && onPage == item.position) {
                insertAt = index;
                break;
            }
            ++onPage;
            insertAt = index + 1;
        }
        // No entry of this page exists yet, so the item is appended; the sort below moves it into
        // its page's block.
        if (insertAt < 0)
            insertAt = int(result.size());
        result.insert(insertAt, item);
    }
    // A stable sort groups entries by page order while keeping the order inside each page,
    // including the positions chosen above.
    std::stable_sort(result.begin(), result.end(), [&](const auto &a, const auto &b) {
        return pages.indexOf(a.page) < pages.indexOf(b.page);
    });
    return result;
}

ReportDesignerPaletteItem ReportDesignerRegistry::itemFor(ComponentKind kind)
{
    const QList<ReportDesignerPaletteItem> &own = registered();
    // Reverse order so the most recently registered entry of the kind wins when several registered
    // class names share a kind.
    for (auto it = own.rbegin(); it != own.rend(); ++it)
        if (it->kind == kind)
            return *it;
    for (const ReportDesignerPaletteItem &item : builtIn())
        if (item.kind == kind)
            return item;
    // No entry of any kind: a default entry with an empty class name.
    return {};
}

QString ReportDesignerRegistry::pageCaption(const QString &page)
{
    if (page == StandardPage)
        return QString::fromUtf8(_STR_PageStandard);
    if (page == DataPage)
        return QString::fromUtf8(_STR_PageData);
    if (page == AdvancedPage)
        return QString::fromUtf8(_STR_PageAdvanced);
    // Any other key, such as one a registering library invented, is shown as it stands.
    return page;
}

void ReportDesignerRegistry::setDataSettings(const ReportDesignerDataSettings &value)
{
    // Stored by value; `dataSettings()` hands out a copy each time.
    settings() = value;
}

ReportDesignerDataSettings ReportDesignerRegistry::dataSettings()
{
    return settings();
}
