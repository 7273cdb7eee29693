/*
 * Maps each model enumeration to and from the names that the template reader and writer use,
 * through one fixed table of names per enumeration. A value's name is the table entry at the
 * value's integer index, and a name's value is the index of the first entry equal to that name.
 * Each table must therefore list its names in exactly the order of its enumeration's values;
 * reordering either one changes the meaning of every template.
 */
#include "ReportTemplateNames.h"

#include <iterator>

namespace {

// Names in the order of the enumeration's values.
const char *const kComponentKinds[] = {"label", "dbText", "memo", "dbMemo", "richText", "dbRichText", "image",
                                       "dbImage", "shape", "line", "checkBox", "dbCheckBox", "pageBreak",
                                       "systemVariable", "region", "subreport", "barcode", "dbBarcode",
                                       "variable", "chart", "dbChart", "grid"};
// The group header and group footer kinds have names here too. The reader refuses them as the kind
// of a band, because they come only from a group's header and footer children.
const char *const kBandKinds[] = {"title", "pageHeader", "detail", "groupHeader", "groupFooter", "summary", "pageFooter"};
const char *const kAlignments[] = {"left", "center", "right"};
const char *const kVariables[] = {"pageNumber", "pageCount", "pageSet", "date", "time", "printDateTime"};
const char *const kShapes[] = {"rectangle", "roundRect", "ellipse"};
const char *const kSubReportKinds[] = {"child", "section"};
const char *const kBarcodes[] = {"code128", "ean13", "code39", "qr"};
const char *const kCalcs[] = {"none", "sum", "count", "average", "min", "max"};
const char *const kResets[] = {"report", "page", "group"};
const char *const kCharts[] = {"bar", "pie"};

// A linear search of a short table. The comparison is exact and case-sensitive, so "Detail" finds
// nothing, while "detail" gives E(2), the third value of kBandKinds.
template <typename E, size_t N>
std::optional<E> parse(const char *const (&names)[N], QStringView name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return E(i);
    return std::nullopt;
}

} // namespace

// Each name function reads its table at int(value), so it expects a value that its enumeration
// defines. Each parse function returns std::nullopt for a name it does not know, and Attrs::choice
// in the reader turns that into a refusal.
QString reportComponentKindName(ComponentKind kind) { return QLatin1String(kComponentKinds[int(kind)]); }
std::optional<ComponentKind> reportComponentKind(QStringView name) { return parse<ComponentKind>(kComponentKinds, name); }
QString reportBandKindName(BandKind kind) { return QLatin1String(kBandKinds[int(kind)]); }
std::optional<BandKind> reportBandKind(QStringView name) { return parse<BandKind>(kBandKinds, name); }
QString reportAlignmentName(TextAlignment alignment) { return QLatin1String(kAlignments[int(alignment)]); }
std::optional<TextAlignment> reportAlignment(QStringView name) { return parse<TextAlignment>(kAlignments, name); }
QString reportVariableName(SystemVariableKind variable) { return QLatin1String(kVariables[int(variable)]); }
std::optional<SystemVariableKind> reportVariable(QStringView name) { return parse<SystemVariableKind>(kVariables, name); }
QString reportShapeName(ShapeKind shape) { return QLatin1String(kShapes[int(shape)]); }
std::optional<ShapeKind> reportShape(QStringView name) { return parse<ShapeKind>(kShapes, name); }
QString reportSubReportKindName(SubReportKind kind) { return QLatin1String(kSubReportKinds[int(kind)]); }
std::optional<SubReportKind> reportSubReportKind(QStringView name) { return parse<SubReportKind>(kSubReportKinds, name); }
QString reportBarcodeName(BarcodeKind barcode) { return QLatin1String(kBarcodes[int(barcode)]); }
std::optional<BarcodeKind> reportBarcode(QStringView name) { return parse<BarcodeKind>(kBarcodes, name); }
QString reportCalcName(CalcKind calc) { return QLatin1String(kCalcs[int(calc)]); }
std::optional<CalcKind> reportCalc(QStringView name) { return parse<CalcKind>(kCalcs, name); }
QString reportResetName(ResetKind reset) { return QLatin1String(kResets[int(reset)]); }
std::optional<ResetKind> reportReset(QStringView name) { return parse<ResetKind>(kResets, name); }
QString reportChartName(ChartKind chart) { return QLatin1String(kCharts[int(chart)]); }
std::optional<ChartKind> reportChart(QStringView name) { return parse<ChartKind>(kCharts, name); }
