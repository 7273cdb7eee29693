/*
 * Builds the designer's property panel: a title over a two-column table of captions and editors
 * for the selected components, or else the current band, or else the report itself. Each rebuild
 * makes a new list of properties, each with the value read from the model (invalid when selected
 * components differ) and an apply function. Editing calls apply(), which runs that function
 * through the document's tryChange, so each edit becomes one undo step or a refusal. The
 * document's changed and selectionChanged signals schedule a rebuild for the next event-loop turn,
 * which recreates every editor and gives focus back to the one with the same key. Component and
 * band setters find their targets again by name or band index when they run, so they work on
 * whatever objects the template holds at that moment.
 */
#include "ReportDesignerProperties.h"

#include "ReportDesignerDocument.h"
#include "ReportModel.h"
#include "koReportDesignerResStr.h"

#include <QApplication>
#include <QBoxLayout>
#include <QRegularExpression>
#include <QUndoStack>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace {

using Type = ReportDesignerProperties::Type;
using Kind = ComponentKind;

// Kinds that show text; they get the alignment, word wrap and font rows.
bool textKind(Kind k)
{
    return k == Kind::Label || k == Kind::Memo || k == Kind::DBText || k == Kind::DBMemo || k == Kind::SystemVariable
        || k == Kind::Variable || k == Kind::CheckBox || k == Kind::DBCheckBox;
}

// Kinds bound to data; they get the pipeline and field rows.
bool dataKind(Kind k)
{
    return k == Kind::DBText || k == Kind::DBMemo || k == Kind::DBRichText || k == Kind::DBImage || k == Kind::DBCheckBox
        || k == Kind::DBBarcode || k == Kind::Variable || k == Kind::DBChart;
}

// Turns the UTF-8 resource strings used for captions, choice lists and messages into QString.
QString fromUtf8(const char *text)
{
    return QString::fromUtf8(text);
}

// A property of components: which kinds have it, how to read it and how to set it (an empty text: done).
struct ComponentProperty
{
    // Matched against the editors' object names ("property_" + key) and against the keys that
    // apply() and editor() look up.
    const char *key;
    const char *caption;
    Type type;
    QStringList choices;
    // The minimum and maximum only set the editor's range, and zero for both lets makeEditor use
    // its defaults (MaxLength as the top); the setters do their own clamping.
    double minimum;
    double maximum;
    // A property is shown for a selection only when this holds for the kind of every selected
    // component.
    std::function<bool(Kind)> applies;
    std::function<QVariant(const ReportComponent &)> get;
    // Returns an empty string when the value was taken, or else the refusal message, which makes
    // tryChange leave the template as it was.
    std::function<QString(ReportComponent &, const QVariant &)> set;
};

// Builds the table once, on the first call, as a function-local static. Each entry pairs a getter
// with a setter made from a pointer to member, so a few helpers serve most fields.
const QList<ComponentProperty> &componentProperties()
{
    const double max = ReportDesignerDocument::MaxLength;
    auto all = [](Kind) { return true; };
    // Stores the value's string form in the member and never refuses.
    auto text = [](QString ReportComponent::*member) {
        return std::pair{std::function<QVariant(const ReportComponent &)>([member](const ReportComponent &c) { return c.*member; }),
                         std::function<QString(ReportComponent &, const QVariant &)>([member](ReportComponent &c, const QVariant &v) {
                             c.*member = v.toString();
                             return QString();
                         })};
    };
    // Clamps into [low, high]: with width's range of 0..MaxLength, typing -5 stores 0.
    auto length = [](double ReportComponent::*member, double low, double high) {
        return std::pair{std::function<QVariant(const ReportComponent &)>([member](const ReportComponent &c) { return c.*member; }),
                         std::function<QString(ReportComponent &, const QVariant &)>([member, low, high](ReportComponent &c, const QVariant &v) {
                             c.*member = std::clamp(v.toDouble(), low, high);
                             return QString();
                         })};
    };
    auto flag = [](bool ReportComponent::*member) {
        return std::pair{std::function<QVariant(const ReportComponent &)>([member](const ReportComponent &c) { return c.*member; }),
                         std::function<QString(ReportComponent &, const QVariant &)>([member](ReportComponent &c, const QVariant &v) {
                             c.*member = v.toBool();
                             return QString();
                         })};
    };
    // Stores the index as the member's own enum type E, clamped to 0..count-1: with count 3, an
    // index of 7 becomes 2. The getter gives the int back for the combo box.
    auto choice = [](auto ReportComponent::*member, int count) {
        using E = std::remove_reference_t<decltype(std::declval<ReportComponent>().*member)>;
        return std::pair{std::function<QVariant(const ReportComponent &)>([member](const ReportComponent &c) { return int(c.*member); }),
                         std::function<QString(ReportComponent &, const QVariant &)>([member, count](ReportComponent &c, const QVariant &v) {
                             c.*member = E(std::clamp(v.toInt(), 0, count - 1));
                             return QString();
                         })};
    };
    // The choices, minimum and maximum default to none and 0, so most rows pass only the accessor
    // pair.
    auto entry = [](const char *key, const char *caption, Type type, std::function<bool(Kind)> applies, auto access,
                    QStringList choices = {}, double minimum = 0, double maximum = 0) {
        return ComponentProperty{key, caption, type, choices, minimum, maximum, applies, access.first, access.second};
    };
    // A predicate that is true only for the listed kinds; the lambda holds its own copy of the
    // list.
    auto kinds = [](std::initializer_list<Kind> list) {
        const QList<Kind> own(list);
        return std::function<bool(Kind)>([own](Kind k) { return own.contains(k); });
    };

    // This order is the row order in the table; the name and cell rows come first.
    static const QList<ComponentProperty> properties = {
        entry("left", _STR_PropLeft, Type::Length, all, length(&ReportComponent::left, -max, max)),
        entry("top", _STR_PropTop, Type::Length, all, length(&ReportComponent::top, -max, max)),
        entry("width", _STR_PropWidth, Type::Size, all, length(&ReportComponent::width, 0, max)),
        entry("height", _STR_PropHeight, Type::Size, all, length(&ReportComponent::height, 0, max)),
        entry("visible", _STR_PropVisible, Type::Bool, all, flag(&ReportComponent::visible)),
        entry("text", _STR_PropText, Type::Text, kinds({Kind::Label, Kind::Memo, Kind::RichText, Kind::Barcode, Kind::Chart}),
              text(&ReportComponent::text)),
        entry("pipeline", _STR_PropPipeline, Type::Text, dataKind, text(&ReportComponent::pipeline)),
        entry("field", _STR_PropField, Type::Text, dataKind, text(&ReportComponent::field)),
        entry("labelField", _STR_PropLabelField, Type::Text, kinds({Kind::DBChart}), text(&ReportComponent::labelField)),
        entry("displayFormat", _STR_PropDisplayFormat, Type::Text, kinds({Kind::DBText, Kind::Variable, Kind::SystemVariable}),
              text(&ReportComponent::displayFormat)),
        entry("variable", _STR_PropVariable, Type::Choice, kinds({Kind::SystemVariable}), choice(&ReportComponent::variable, 6),
              fromUtf8(_STR_ChoicesVariable).split(u'|')),
        entry("calc", _STR_PropCalc, Type::Choice, kinds({Kind::Variable}), choice(&ReportComponent::calc, 6),
              fromUtf8(_STR_ChoicesCalc).split(u'|')),
        entry("reset", _STR_PropReset, Type::Choice, kinds({Kind::Variable}), choice(&ReportComponent::reset, 3),
              fromUtf8(_STR_ChoicesReset).split(u'|')),
        entry("resetGroup", _STR_PropResetGroup, Type::Text, kinds({Kind::Variable}), text(&ReportComponent::resetGroup)),
        entry("alignment", _STR_PropAlignment, Type::Choice, textKind, choice(&ReportComponent::alignment, 3),
              fromUtf8(_STR_ChoicesAlignment).split(u'|')),
        entry("wordWrap", _STR_PropWordWrap, Type::Bool, textKind, flag(&ReportComponent::wordWrap)),
        entry("stretch", _STR_PropStretch, Type::Bool,
              kinds({Kind::Memo, Kind::DBMemo, Kind::RichText, Kind::DBRichText, Kind::Region}), flag(&ReportComponent::stretch)),
        entry("autoDisplay", _STR_PropAutoDisplay, Type::Bool, kinds({Kind::DBImage}), flag(&ReportComponent::autoDisplay)),
        entry("trueValue", _STR_PropTrueValue, Type::Text, kinds({Kind::DBCheckBox}), text(&ReportComponent::trueValue)),
        entry("shape", _STR_PropShape, Type::Choice, kinds({Kind::Shape}), choice(&ReportComponent::shape, 3),
              fromUtf8(_STR_ChoicesShape).split(u'|')),
        entry("barcode", _STR_PropBarcode, Type::Choice, kinds({Kind::Barcode, Kind::DBBarcode}), choice(&ReportComponent::barcode, 4),
              QStringList{"Code 128", "EAN-13", "Code 39", "QR"}),
        entry("chart", _STR_PropChart, Type::Choice, kinds({Kind::Chart, Kind::DBChart}), choice(&ReportComponent::chart, 2),
              fromUtf8(_STR_ChoicesChart).split(u'|')),
        entry("subreportKind", _STR_PropSubReportKind, Type::Choice, kinds({Kind::SubReport}),
              choice(&ReportComponent::subreportKind, 2), fromUtf8(_STR_ChoicesSubReport).split(u'|')),
        entry("resetPageNumber", _STR_PropResetPageNumber, Type::Bool, kinds({Kind::SubReport}), flag(&ReportComponent::resetPageNumber)),
        entry("fillColor", _STR_PropFillColor, Type::Text, kinds({Kind::Shape}),
              std::pair{std::function<QVariant(const ReportComponent &)>([](const ReportComponent &c) { return c.fillColor; }),
                        std::function<QString(ReportComponent &, const QVariant &)>([](ReportComponent &c, const QVariant &v) {
                            // An empty value is taken and clears the colour. Any other value must
                            // be '#' and six hex digits and is stored lower-cased, so "#FFAA00"
                            // becomes "#ffaa00" and "red" is refused.
                            const QString value = v.toString().trimmed();
                            static const QRegularExpression colour(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
                            if (!value.isEmpty() && !colour.match(value).hasMatch())
                                return fromUtf8(_STR_PropBadColor).arg(value);
                            c.fillColor = value.toLower();
                            return QString();
                        })}),
        entry("penWidth", _STR_PropPenWidth, Type::Number, kinds({Kind::Shape, Kind::Line, Kind::Grid}),
              length(&ReportComponent::penWidth, 0, 100), {}, 0, 100),
        entry("fontFamily", _STR_PropFontFamily, Type::Text, textKind,
              std::pair{std::function<QVariant(const ReportComponent &)>([](const ReportComponent &c) { return c.font.family; }),
                        std::function<QString(ReportComponent &, const QVariant &)>([](ReportComponent &c, const QVariant &v) {
                            // A blank family is refused rather than stored; otherwise the trimmed
                            // name is kept.
                            if (v.toString().trimmed().isEmpty())
                                return fromUtf8(_STR_PropEmptyFont);
                            c.font.family = v.toString().trimmed();
                            return QString();
                        })}),
        entry("fontSize", _STR_PropFontSize, Type::Number, textKind,
              std::pair{std::function<QVariant(const ReportComponent &)>([](const ReportComponent &c) { return c.font.size; }),
                        std::function<QString(ReportComponent &, const QVariant &)>([](ReportComponent &c, const QVariant &v) {
                            // Sizes outside the editor's range are pulled in: 0 becomes 1 and 800
                            // becomes 500.
                            c.font.size = std::clamp(v.toDouble(), 1.0, 500.0);
                            return QString();
                        })}, {}, 1, 500),
        entry("fontBold", _STR_PropFontBold, Type::Bool, textKind,
              std::pair{std::function<QVariant(const ReportComponent &)>([](const ReportComponent &c) { return c.font.bold; }),
                        std::function<QString(ReportComponent &, const QVariant &)>([](ReportComponent &c, const QVariant &v) {
                            c.font.bold = v.toBool();
                            return QString();
                        })}),
        entry("fontItalic", _STR_PropFontItalic, Type::Bool, textKind,
              std::pair{std::function<QVariant(const ReportComponent &)>([](const ReportComponent &c) { return c.font.italic; }),
                        std::function<QString(ReportComponent &, const QVariant &)>([](ReportComponent &c, const QVariant &v) {
                            c.font.italic = v.toBool();
                            return QString();
                        })}),
        entry("fontUnderline", _STR_PropFontUnderline, Type::Bool, textKind,
              std::pair{std::function<QVariant(const ReportComponent &)>([](const ReportComponent &c) { return c.font.underline; }),
                        std::function<QString(ReportComponent &, const QVariant &)>([](ReportComponent &c, const QVariant &v) {
                            c.font.underline = v.toBool();
                            return QString();
                        })}),
        entry("gridRows", _STR_PropGridRows, Type::Integer, kinds({Kind::Grid}),
              std::pair{std::function<QVariant(const ReportComponent &)>([](const ReportComponent &c) { return c.gridRows; }),
                        std::function<QString(ReportComponent &, const QVariant &)>([](ReportComponent &c, const QVariant &v) {
                            // Children in rows that were cut move into the new last row: going
                            // from 5 rows to 3 moves a child at row 4 to row 2, so no child points
                            // past the grid.
                            c.gridRows = std::clamp(v.toInt(), 1, 200);
                            for (auto &child : c.children)
                                child->cellRow = std::min(child->cellRow, c.gridRows - 1);
                            return QString();
                        })}, {}, 1, 200),
        entry("gridColumns", _STR_PropGridColumns, Type::Integer, kinds({Kind::Grid}),
              std::pair{std::function<QVariant(const ReportComponent &)>([](const ReportComponent &c) { return c.gridColumns; }),
                        std::function<QString(ReportComponent &, const QVariant &)>([](ReportComponent &c, const QVariant &v) {
                            // As with rows, columns run 1..50, and children past the new last
                            // column move into it.
                            c.gridColumns = std::clamp(v.toInt(), 1, 50);
                            for (auto &child : c.children)
                                child->cellColumn = std::min(child->cellColumn, c.gridColumns - 1);
                            return QString();
                        })}, {}, 1, 50),
        entry("shiftRelativeTo", _STR_PropShiftRelativeTo, Type::Text, all, text(&ReportComponent::shiftRelativeTo)),
        entry("onPrint", _STR_PropOnPrint, Type::Text, all, text(&ReportComponent::onPrint)),
        entry("onGetText", _STR_PropOnGetText, Type::Text, kinds({Kind::Label, Kind::DBText, Kind::SystemVariable, Kind::Variable}),
              text(&ReportComponent::onGetText)),
    };
    return properties;
}

} // namespace

// Builds the title and table and fills them right away; later fills come through scheduleRebuild.
ReportDesignerProperties::ReportDesignerProperties(ReportDesignerDocument *document, QWidget *parent)
    : QWidget(parent), m_document(document)
{
    m_title = new QLabel(this);
    // Plain text, so a component name is never read as markup.
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("properties"));
    m_table->setHorizontalHeaderLabels({fromUtf8(_STR_PropColumnName), fromUtf8(_STR_PropColumnValue)});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Cells are never selected or edited as items; every value is edited through the cell widget
    // that makeEditor puts in column 1.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are a little taller than the font so spin boxes and combo boxes fit.
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_title);
    layout->addWidget(m_table);
    // Both signals only schedule a rebuild, so a burst of them leads to a single rebuild.
    connect(document, &ReportDesignerDocument::changed, this, &ReportDesignerProperties::scheduleRebuild);
    connect(document, &ReportDesignerDocument::selectionChanged, this, &ReportDesignerProperties::scheduleRebuild);
    rebuild();
}

// m_pending is cleared only by rebuild itself, so any further calls between scheduling and the
// rebuild do nothing.
void ReportDesignerProperties::scheduleRebuild()
{
    // an editor's own signal may have caused the change, so it is replaced only after that signal returns
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, &ReportDesignerProperties::rebuild);
}

namespace {

// Rows for the report itself. Their setters write to the Report passed in, the template that
// tryChange is changing, while the shown values are read now, at build time.
QList<ReportDesignerProperties::Property> reportProperties(ReportDesignerDocument *document)
{
    using P = ReportDesignerProperties::Property;
    const Report &report = document->report();
    auto textOf = [](QString Report::*member) {
        return [member](Report &r, const QVariant &v) {
            r.*member = v.toString();
            return QString();
        };
    };
    // Page lengths clamp between low and MaxLength: the page width and height to at least 10 mm,
    // the margins to at least 0.
    auto pageLength = [](double ReportPageSetup::*member, double low) {
        return [member, low](Report &r, const QVariant &v) {
            r.page.*member = std::clamp(v.toDouble(), low, ReportDesignerDocument::MaxLength);
            return QString();
        };
    };
    return {
        P{"name", fromUtf8(_STR_PropName), Type::Text, {}, 0, 0, report.name, textOf(&Report::name)},
        P{"documentName", fromUtf8(_STR_PropDocumentName), Type::Text, {}, 0, 0, report.documentName, textOf(&Report::documentName)},
        P{"bodyPipeline", fromUtf8(_STR_PropBodyPipeline), Type::Text, {}, 0, 0, report.body.pipeline,
          [](Report &r, const QVariant &v) {
              r.body.pipeline = v.toString();
              return QString();
          }},
        P{"pageWidth", fromUtf8(_STR_PropPageWidth), Type::Size, {}, 10, ReportDesignerDocument::MaxLength, report.page.width,
          pageLength(&ReportPageSetup::width, 10)},
        P{"pageHeight", fromUtf8(_STR_PropPageHeight), Type::Size, {}, 10, ReportDesignerDocument::MaxLength, report.page.height,
          pageLength(&ReportPageSetup::height, 10)},
        P{"marginLeft", fromUtf8(_STR_PropMarginLeft), Type::Size, {}, 0, 0, report.page.marginLeft, pageLength(&ReportPageSetup::marginLeft, 0)},
        P{"marginTop", fromUtf8(_STR_PropMarginTop), Type::Size, {}, 0, 0, report.page.marginTop, pageLength(&ReportPageSetup::marginTop, 0)},
        P{"marginRight", fromUtf8(_STR_PropMarginRight), Type::Size, {}, 0, 0, report.page.marginRight, pageLength(&ReportPageSetup::marginRight, 0)},
        P{"marginBottom", fromUtf8(_STR_PropMarginBottom), Type::Size, {}, 0, 0, report.page.marginBottom,
          pageLength(&ReportPageSetup::marginBottom, 0)},
    };
}

// Rows for the band at this index into bands(). An index past the end gives an entry with a null
// band pointer, and so no rows.
QList<ReportDesignerProperties::Property> bandProperties(ReportDesignerDocument *document, int index)
{
    using P = ReportDesignerProperties::Property;
    const ReportDesignerBand band = document->bands().value(index);
    if (!band.band)
        return {};
    // the band is found again at the time of the change: recorded states replace the model's objects
    auto bandAt = [document, index](Report &) { return document->bands().value(index); };
    auto bandText = [bandAt](QString ReportBand::*member) {
        return [bandAt, member](Report &r, const QVariant &v) {
            bandAt(r).band->*member = v.toString();
            return QString();
        };
    };
    // Every band gets height, visible, name and before-print rows; the height clamps to
    // 0..MaxLength.
    QList<P> result = {
        P{"height", fromUtf8(_STR_PropHeight), Type::Size, {}, 0, 0, band.band->height,
          [bandAt](Report &r, const QVariant &v) {
              bandAt(r).band->height = std::clamp(v.toDouble(), 0.0, ReportDesignerDocument::MaxLength);
              return QString();
          }},
        P{"visible", fromUtf8(_STR_PropVisible), Type::Bool, {}, 0, 0, band.band->visible,
          [bandAt](Report &r, const QVariant &v) {
              bandAt(r).band->visible = v.toBool();
              return QString();
          }},
        P{"bandName", fromUtf8(_STR_PropName), Type::Text, {}, 0, 0, band.band->name, bandText(&ReportBand::name)},
        P{"beforePrint", fromUtf8(_STR_PropBeforePrint), Type::Text, {}, 0, 0, band.band->beforePrint, bandText(&ReportBand::beforePrint)},
    };
    // Only the detail band gets columns (1..16), repeat count (1..1000) and before-generate; the
    // spin box ranges and the setter clamps use the same bounds.
    if (band.band->kind == BandKind::Detail) {
        result << P{"columns", fromUtf8(_STR_PropColumns), Type::Integer, {}, 1, 16, band.band->columns,
                    [bandAt](Report &r, const QVariant &v) {
                        bandAt(r).band->columns = std::clamp(v.toInt(), 1, 16);
                        return QString();
                    }}
               << P{"repeatCount", fromUtf8(_STR_PropRepeatCount), Type::Integer, {}, 1, 1000, band.band->repeatCount,
                    [bandAt](Report &r, const QVariant &v) {
                        bandAt(r).band->repeatCount = std::clamp(v.toInt(), 1, 1000);
                        return QString();
                    }}
               << P{"beforeGenerate", fromUtf8(_STR_PropBeforeGenerate), Type::Text, {}, 0, 0, band.band->beforeGenerate,
                    bandText(&ReportBand::beforeGenerate)};
    }
    // A band that belongs to a group also shows its group's settings; the setters reach the group
    // through the band found again at change time.
    if (band.group) {
        auto groupText = [bandAt](QString ReportGroup::*member) {
            return [bandAt, member](Report &r, const QVariant &v) {
                bandAt(r).group->*member = v.toString();
                return QString();
            };
        };
        auto groupFlag = [bandAt](bool ReportGroup::*member) {
            return [bandAt, member](Report &r, const QVariant &v) {
                bandAt(r).group->*member = v.toBool();
                return QString();
            };
        };
        result << P{"groupName", fromUtf8(_STR_PropGroupName), Type::Text, {}, 0, 0, band.group->name, groupText(&ReportGroup::name)}
               << P{"groupField", fromUtf8(_STR_PropGroupField), Type::Text, {}, 0, 0, band.group->field, groupText(&ReportGroup::field)}
               << P{"newPage", fromUtf8(_STR_PropNewPage), Type::Bool, {}, 0, 0, band.group->newPage, groupFlag(&ReportGroup::newPage)}
               << P{"resetPageNumber", fromUtf8(_STR_PropResetPageNumber), Type::Bool, {}, 0, 0, band.group->resetPageNumber,
                    groupFlag(&ReportGroup::resetPageNumber)}
               << P{"keepTogether", fromUtf8(_STR_PropKeepTogether), Type::Bool, {}, 0, 0, band.group->keepTogether,
                    groupFlag(&ReportGroup::keepTogether)}
               << P{"reprintHeader", fromUtf8(_STR_PropReprintHeader), Type::Bool, {}, 0, 0, band.group->reprintHeader,
                    groupFlag(&ReportGroup::reprintHeader)}
               << P{"beforeHeader", fromUtf8(_STR_PropBeforeHeader), Type::Text, {}, 0, 0, band.group->beforeHeader,
                    groupText(&ReportGroup::beforeHeader)}
               << P{"onBreak", fromUtf8(_STR_PropOnBreak), Type::Text, {}, 0, 0, band.group->onBreak, groupText(&ReportGroup::onBreak)};
    }
    return result;
}

// Rows for the selected components: the name when one is selected, its cell when that one sits in
// a grid, then every component property that applies to all of them. Setters capture names, not
// pointers, and look the components up again when they run.
QList<ReportDesignerProperties::Property> selectionProperties(ReportDesignerDocument *document)
{
    using P = ReportDesignerProperties::Property;
    const QList<ReportComponent *> selected = document->selectedComponents();
    const QStringList names = document->selection();
    QList<P> result;
    // The name row only appears for a single selection, since names must stay unique.
    if (selected.size() == 1) {
        result << P{"name", fromUtf8(_STR_PropName), Type::Text, {}, 0, 0, selected.first()->name,
                    [document, name = names.first()](Report &, const QVariant &v) {
                        // The new name is refused when it is empty, or when component()
                        // (case-insensitive) finds another component with it. Renaming "Label1" to
                        // "label1" finds the component itself, so it is taken.
                        const QString value = v.toString().trimmed();
                        if (value.isEmpty())
                            return fromUtf8(_STR_PropEmptyName);
                        ReportComponent *other = document->component(value);
                        ReportComponent *own = document->component(name);
                        if (other && other != own)
                            return fromUtf8(_STR_PropNameTaken).arg(value);
                        // Renames the component found under the old name; apply() then moves the
                        // selection to the new name.
                        if (own)
                            own->name = value;
                        return QString();
                    }};
    }
    // a grid's components fill their cells: the cell stands for the position and size
    const bool inCells = std::any_of(names.begin(), names.end(), [&](const QString &name) {
        const ReportComponent *grid = document->containerOf(name);
        return grid && grid->kind == ComponentKind::Grid;
    });
    // inCells is true as soon as any selected component is in a grid, which hides the position
    // rows for the whole selection. Cell rows appear only when that is the single selected
    // component.
    if (inCells && selected.size() == 1) {
        const ReportComponent *grid = document->containerOf(names.first());
        // Clamps to the holding grid's count at change time: with 4 rows the range is 0..3. The
        // max(1, ...) keeps the upper bound at no less than 0.
        auto cell = [document, name = names.first()](int ReportComponent::*member, int ReportComponent::*limit) {
            return [document, name, member, limit](Report &, const QVariant &v) {
                ReportComponent *c = document->component(name);
                const ReportComponent *holder = document->containerOf(name);
                if (c && holder)
                    c->*member = std::clamp(v.toInt(), 0, std::max(1, holder->*limit) - 1);
                return QString();
            };
        };
        result << P{"cellRow", fromUtf8(_STR_PropCellRow), Type::Integer, {}, 0, double(std::max(1, grid->gridRows) - 1),
                    selected.first()->cellRow, cell(&ReportComponent::cellRow, &ReportComponent::gridRows)}
               << P{"cellColumn", fromUtf8(_STR_PropCellColumn), Type::Integer, {}, 0, double(std::max(1, grid->gridColumns) - 1),
                    selected.first()->cellColumn, cell(&ReportComponent::cellColumn, &ReportComponent::gridColumns)};
    }
    for (const ComponentProperty &property : componentProperties()) {
        // Properties that do not apply to every selected kind are skipped. A label and a shape
        // together keep only shared rows such as left, visible and onPrint.
        if (!std::all_of(selected.begin(), selected.end(), [&](ReportComponent *c) { return property.applies(c->kind); }))
            continue;
        // Inside a grid the cell decides the position and size, so those rows and shiftRelativeTo
        // are left out.
        if (inCells && QStringList({"left", "top", "width", "height", "shiftRelativeTo"}).contains(QString::fromLatin1(property.key)))
            continue;
        // The shown value is the first component's value. It turns into an invalid QVariant as
        // soon as another component differs, and the editors then show it as blank, partly checked
        // or no choice.
        QVariant value = property.get(*selected.first());
        for (ReportComponent *c : selected)
            if (property.get(*c) != value)
                value = QVariant();
        result << P{property.key, fromUtf8(property.caption), property.type, property.choices, property.minimum, property.maximum, value,
                    [document, names, set = property.set](Report &, const QVariant &v) {
                        for (const QString &name : names)
                            if (ReportComponent *c = document->component(name))
                                if (QString refusal = set(*c, v); !refusal.isEmpty())
                                    return refusal;
                        return QString();
                    }};
    }
    return result;
}

} // namespace

// Clears the pending flag first, so changes made from here on schedule a fresh rebuild.
void ReportDesignerProperties::rebuild()
{
    m_pending = false;
    // Finds the focused editor's key by walking up from the focus widget to one named
    // "property_…", so focus survives the rebuild; mid(9) drops that nine-character prefix.
    QString focusKey;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->objectName().startsWith(u"property_")) {
            focusKey = w->objectName().mid(9);
            break;
        }
    // The selection wins over the current band, and the current band wins over the report.
    if (!m_document->selection().isEmpty()) {
        m_properties = selectionProperties(m_document);
        const QStringList names = m_document->selection();
        m_title->setText(names.size() == 1 ? names.first() : fromUtf8(_STR_PropSeveral).arg(names.size()));
    } else if (m_document->currentBand() >= 0) {
        m_properties = bandProperties(m_document, m_document->currentBand());
        m_title->setText(m_document->bands().value(m_document->currentBand()).caption);
    } else {
        m_properties = reportProperties(m_document);
        m_title->setText(fromUtf8(_STR_PropReport));
    }
    // Setting the row count to 0 first removes every old row along with its caption and editor, so
    // no editor from the previous list survives.
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_properties.size()));
    for (int row = 0; row < m_properties.size(); ++row) {
        auto *caption = new QTableWidgetItem(m_properties[row].caption);
        // Captions are enabled only, neither selectable nor editable.
        caption->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(row, 0, caption);
        QWidget *editor = makeEditor(m_properties[row]);
        m_table->setCellWidget(row, 1, editor);
        // Gives focus back to the editor of the same property, so typing or tabbing continues
        // after a change.
        if (m_properties[row].key == focusKey)
            editor->setFocus();
    }
}

// Picks the widget by the property's type and connects it only after setting its starting value,
// so creating it never calls apply(). Editors pass their key, not the Property, so each edit
// reaches the current list.
QWidget *ReportDesignerProperties::makeEditor(const Property &property)
{
    const QString key = property.key;
    QWidget *editor = nullptr;
    switch (property.type) {
    case Type::Text: {
        auto *edit = new QLineEdit(property.value.toString());
        // names the template or the data page know are offered while typing
        QStringList offered;
        if (key == u"pipeline" || key == u"bodyPipeline") {
            offered = m_document->pipelineNames();
        } else if (key == u"field" || key == u"labelField" || key == u"groupField") {
            // Field names come from the first selected component's pipeline, or from the body's
            // pipeline when nothing is selected or that component has none.
            QString pipeline = m_document->report().body.pipeline;
            if (const QList<ReportComponent *> selected = m_document->selectedComponents(); !selected.isEmpty() && !selected.first()->pipeline.isEmpty())
                pipeline = selected.first()->pipeline;
            offered = m_document->knownFields(pipeline);
        }
        if (!offered.isEmpty()) {
            auto *completer = new QCompleter(offered, edit);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            edit->setCompleter(completer);
        }
        // editingFinished fires on Return and on focus loss. Apply runs only if the text was
        // edited, and clearing the modified flag first stops a second signal from applying it
        // again.
        connect(edit, &QLineEdit::editingFinished, this, [this, key, edit] {
            if (edit->isModified()) {
                edit->setModified(false);
                apply(key, edit->text());
            }
        });
        editor = edit;
        break;
    }
    case Type::Length: case Type::Size: case Type::Number: {
        auto *spin = new QDoubleSpinBox;
        // Plain numbers get one decimal; millimetre values get two.
        spin->setDecimals(property.type == Type::Number ? 1 : 2);
        // A maximum of 0 in the property means MaxLength. Length rows (left, top) may go down to
        // -max, while the others start at the property's minimum.
        const double max = property.maximum > 0 ? property.maximum : ReportDesignerDocument::MaxLength;
        spin->setRange(property.type == Type::Length ? -max : property.minimum, max);
        if (property.type != Type::Number)
            spin->setSuffix(QStringLiteral(" mm"));
        // Without keyboard tracking, valueChanged fires once typing is done rather than on each
        // keystroke, so a typed number becomes one undo step.
        spin->setKeyboardTracking(false);
        // For a mixed value the box sits at its minimum, which shows the special text (a space)
        // instead, so no number appears.
        spin->setSpecialValueText(property.value.isValid() ? QString() : QStringLiteral(" "));
        spin->setValue(property.value.isValid() ? property.value.toDouble() : spin->minimum());
        // Connected after setValue, so filling the editor does not call apply().
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, key](double value) { apply(key, value); });
        editor = spin;
        break;
    }
    case Type::Integer: {
        auto *spin = new QSpinBox;
        // The range comes straight from the property's integer bounds, such as 1..16 for detail
        // columns.
        spin->setRange(int(property.minimum), int(property.maximum));
        spin->setKeyboardTracking(false);
        spin->setValue(property.value.toInt());
        connect(spin, &QSpinBox::valueChanged, this, [this, key](int value) { apply(key, value); });
        editor = spin;
        break;
    }
    case Type::Bool: {
        auto *check = new QCheckBox;
        // Tristate only for a mixed value, shown partly checked. A click leaves that state, turns
        // tristate off and applies whatever checked state the click produced.
        check->setTristate(!property.value.isValid());
        check->setCheckState(!property.value.isValid() ? Qt::PartiallyChecked : property.value.toBool() ? Qt::Checked : Qt::Unchecked);
        connect(check, &QCheckBox::clicked, this, [this, key, check] {
            check->setTristate(false);
            apply(key, check->isChecked());
        });
        editor = check;
        break;
    }
    case Type::Choice: {
        auto *combo = new QComboBox;
        combo->addItems(property.choices);
        // Index -1 shows no choice for a mixed value. activated fires only on user choice, so
        // setting the index here records nothing.
        combo->setCurrentIndex(property.value.isValid() ? property.value.toInt() : -1);
        connect(combo, &QComboBox::activated, this, [this, key](int index) { apply(key, index); });
        editor = combo;
        break;
    }
    }
    // The object name carries the key for the focus search in rebuild(); the caption becomes the
    // accessible name.
    editor->setObjectName(QStringLiteral("property_") + key);
    editor->setAccessibleName(property.caption);
    return editor;
}

// Looks the key up in the current list (false when it is not shown) and runs its setter through
// tryChange as one undo step named after the caption. Returns whether the template changed.
bool ReportDesignerProperties::apply(const QString &key, const QVariant &value)
{
    const auto it = std::find_if(m_properties.begin(), m_properties.end(), [&](const Property &p) { return p.key == key; });
    if (it == m_properties.end())
        return false;
    const Property property = *it;
    bool changed = false;
    const QString refusal = m_document->tryChange(fromUtf8(_STR_UndoProperty).arg(property.caption), [&](Report &report) {
        return property.apply(report, value);
    }, &changed);
    // The refusal is shown through m_message when one is set. The rebuild puts the model's value
    // back into the editor, so a refused colour text is replaced by the stored colour.
    if (!refusal.isEmpty()) {
        if (m_message)
            m_message(refusal);
        scheduleRebuild();
        return false;
    }
    // The selection holds names, and setSelection drops unknown ones; after a rename the old name
    // is unknown, so the new name is selected to keep the component selected. The report's own
    // name row only shows with no selection, so this skips it.
    if (key == u"name" && !m_document->selection().isEmpty())
        m_document->setSelection({value.toString().trimmed()});
    return changed;
}

// Returns the editor in the row with this key, or null when the current list has no such row. A
// rebuild replaces the editors, so the pointer is good only until then.
QWidget *ReportDesignerProperties::editor(const QString &key) const
{
    for (int row = 0; row < m_properties.size(); ++row)
        if (m_properties[row].key == key)
            return m_table->cellWidget(row, 1);
    return nullptr;
}
