#pragma once

#include "koReportExport.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// The report model: what a template holds. Lengths are millimetres; positions are relative to the band (or
// region) that holds the component. Script event properties name functions of the report's script.

struct KOREPORT_EXPORT ReportFont
{
    QString family = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const ReportFont &) const = default;
};

enum class ComponentKind {
    Label,        // fixed text
    DBText,       // a field's value with a display format
    Memo,         // fixed multi-line text that stretches
    DBMemo,       // a field's text that stretches
    RichText,     // fixed rich text (RTF) that stretches and breaks across pages
    DBRichText,   // a field's stored rich text (plain or compressed RTF)
    Image,        // a fixed picture
    DBImage,      // a picture from a blob field, or from the file a text field names
    Shape,        // rectangle, rounded rectangle or ellipse, filled or not
    Line,         // along the top edge when wider than high, else along the left edge
    CheckBox,     // a fixed mark
    DBCheckBox,   // checked when the field's text equals the true value
    PageBreak,    // the rest of the band continues on a new page
    SystemVariable,
    Region,       // a box of components that hides, moves and shifts as one
    SubReport,    // a child flow of bands over its own pipeline, or a section with its own pages
    Barcode,      // a fixed text as a barcode of the chosen symbology
    DBBarcode,    // a field's value as a barcode
    Variable,     // a value the script sets, or a calculation over a field's rows (sum, count, ...)
    Chart,        // a bar or pie chart of fixed values (lines "label=value" of its text)
    DBChart,      // a bar or pie chart of a pipeline's rows: labels from one field, values from another
    Grid,         // a table of rows × columns of equal cells with borders; its components fill their cells
};

enum class SystemVariableKind { PageNumber, PageCount, PageSet, Date, Time, PrintDateTime };
enum class TextAlignment { Left, Center, Right };
enum class ShapeKind { Rectangle, RoundRect, Ellipse };
enum class SubReportKind { Child, Section };
enum class BarcodeKind { Code128, Ean13, Code39, QrCode };
// What a variable computes from its field at each record its pipeline prints; None: the script sets it.
enum class CalcKind { None, Sum, Count, Average, Min, Max };
// When a calculation starts again: never, on each new page, or at each header of the named group.
enum class ResetKind { Report, Page, Group };
enum class ChartKind { Bar, Pie };

struct ReportSection;

struct KOREPORT_EXPORT ReportComponent
{
    ComponentKind kind = ComponentKind::Label;
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool visible = true;
    ReportFont font;
    QString text;             // caption, memo lines, RTF, or the picture's bytes in base64
    QString pipeline;         // data-bound components: empty means the band's pipeline
    QString field;
    QString displayFormat;    // "0 %", "h:nn:ss", "dd.mm.yyyy", ...
    TextAlignment alignment = TextAlignment::Left;
    bool wordWrap = false;
    bool stretch = false;     // memos, rich texts and regions grow with their content; shapes with their band
    QString shiftRelativeTo;  // moves with the bottom of the named component of the same band
    QString trueValue = QStringLiteral("True"); // check boxes
    bool autoDisplay = true;  // data pictures: off, the field's picture is not loaded (the frame stays empty)
    SystemVariableKind variable = SystemVariableKind::PageNumber;
    ShapeKind shape = ShapeKind::Rectangle;
    QString fillColor;        // "#rrggbb"; empty: not filled
    double penWidth = 0.2;    // millimetres; 0: no outline
    QString onPrint;          // before the component is placed
    QString onGetText;        // may replace the text it shows
    std::vector<std::unique_ptr<ReportComponent>> children; // region, grid
    std::unique_ptr<ReportSection> subreport;               // subreport
    SubReportKind subreportKind = SubReportKind::Child;
    bool resetPageNumber = false; // sections: page numbers and "page x of y" count within the section
    BarcodeKind barcode = BarcodeKind::Code128;
    CalcKind calc = CalcKind::None;
    ResetKind reset = ResetKind::Report;
    QString resetGroup;       // variables reset per group: the group's name
    ChartKind chart = ChartKind::Bar;
    QString labelField;       // data-bound charts: the field that names each value (the row number if empty)
    int gridRows = 1;         // grids
    int gridColumns = 1;
    int cellRow = 0;          // a grid's component: the cell it fills (its own position and size are not used)
    int cellColumn = 0;
    // Variables: the value while a report is generated (set by the script or the calculation); not saved.
    QVariant value;

    ReportComponent();
    ReportComponent(ReportComponent &&) noexcept;
    ReportComponent &operator=(ReportComponent &&) noexcept;
    ~ReportComponent();
    bool operator==(const ReportComponent &other) const;
    bool isDataBound() const;
};

enum class BandKind { Title, PageHeader, Detail, GroupHeader, GroupFooter, Summary, PageFooter };

struct KOREPORT_EXPORT ReportBand
{
    BandKind kind = BandKind::Detail;
    QString name;             // for scripts
    double height = 0;
    bool visible = true;
    int columns = 1;          // detail bands: rows placed left to right in this many columns
    int repeatCount = 1;      // detail bands: printed this many times per record (at least once)
    QString beforePrint;      // before the band of each record is placed
    QString beforeGenerate;   // before each record is generated, before any group header of it
    std::vector<std::unique_ptr<ReportComponent>> components;

    bool operator==(const ReportBand &other) const;
    ReportComponent *find(const QString &name) const;
    // Whether a component of the kind may stand in the band: no subreport in a page header or footer (it
    // would print itself again on each page it begins).
    bool accepts(ComponentKind kind) const;
    // The first component (at any depth) the band may not hold; null when there is none.
    const ReportComponent *refused() const;
};

struct KOREPORT_EXPORT ReportGroup
{
    QString name;
    QString field;            // a field of the section's pipeline; the group breaks when its value changes
    bool newPage = false;
    bool resetPageNumber = false; // page numbers and "page x of y" count within the group
    bool keepTogether = false;
    bool reprintHeader = false;   // the header is printed again at the top of each page the group continues on
    QString beforeHeader;
    QString onBreak;
    std::unique_ptr<ReportBand> header;
    std::unique_ptr<ReportBand> footer;

    bool operator==(const ReportGroup &other) const;
};

// A flow of bands over one pipeline: the report's body, a child subreport or a section.
struct KOREPORT_EXPORT ReportSection
{
    QString pipeline;
    std::vector<std::unique_ptr<ReportBand>> bands;     // title, page header, detail, summary, page footer
    std::vector<std::unique_ptr<ReportGroup>> groups;   // outermost first

    ReportSection();
    ReportSection(ReportSection &&) noexcept;
    ReportSection &operator=(ReportSection &&) noexcept;
    ~ReportSection();
    bool operator==(const ReportSection &other) const;
    ReportBand *band(BandKind kind) const;
};

// A data view: one SELECT whose WHERE the engine may extend with bound criteria. Detail views list the master
// pipeline and the fields that link them (";"-separated, pairwise).
struct KOREPORT_EXPORT ReportView
{
    QString name;
    QString pipeline;
    QString sql;
    QString master;
    QString masterFields;
    QString detailFields;
    QString keyField;         // the ID column the criteria restrict; empty: "ID" of the first table after FROM

    bool operator==(const ReportView &) const = default;
};

struct KOREPORT_EXPORT ReportPageSetup
{
    double width = 210;
    double height = 297;
    double marginLeft = 15;
    double marginTop = 15;
    double marginRight = 15;
    double marginBottom = 15;

    bool operator==(const ReportPageSetup &) const = default;
};

struct KOREPORT_EXPORT Report
{
    // 2 added barcodes, variables, charts and grids; templates of version 1 are read as well.
    static constexpr int FormatVersion = 2;

    QString name;
    QString documentName;
    ReportPageSetup page;
    std::vector<ReportView> views;
    QString script;           // JavaScript: functions named by the events, GlobalOnCreate, GlobalOnDestroy
    ReportSection body;

    bool operator==(const Report &other) const;
    // Back to an empty layout: no views, no script, no bands; page setup and names stay.
    void resetLayout();
    // A component anywhere in the report, by name (case-insensitive); null when there is none.
    ReportComponent *findComponent(const QString &name) const;
    // A named band anywhere in the report (case-insensitive); null when there is none.
    ReportBand *findBand(const QString &name) const;
};

// A copy of the whole report as a template holds it (the values variables take while a report is
// generated are not copied): what generating puts back after its scripts changed the model.
KOREPORT_EXPORT Report reportCopy(const Report &report);
