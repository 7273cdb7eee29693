#pragma once

#include "koReportExport.h"

#include <QByteArray>
#include <QString>

struct Report;

// The template format (.rtm): versioned XML, UTF-8.
//
//   <report version="2" name=".." documentName=".." pageWidth="210" ... >
//     <view name="Query_x" pipeline="x" master=".." masterFields="ID" detailFields="XID" keyField=".."><sql>SELECT ..</sql></view>
//     <script>function GlobalOnCreate() { .. }</script>
//     <body pipeline="x">
//       <band kind="title|pageHeader|detail|summary|pageFooter" height=".."> components </band>
//       <group name=".." field=".." newPage="1" ..><header height=".."/><footer height=".."/></group>
//     </body>
//   </report>
//
// Components are elements named after their kind (label, dbText, memo, dbMemo, richText, dbRichText, image,
// dbImage, shape, line, checkBox, dbCheckBox, pageBreak, systemVariable, region, subreport, and since version 2
// barcode, dbBarcode, variable, chart, dbChart, grid); their text is a <text> child; a region holds
// components, a grid holds components that fill its cells, a subreport holds bands and groups like <body>.
//
//   <dbBarcode field="Kod" barcode="code128|ean13|code39|qr"/>       (the text of <barcode> is its value)
//   <variable field="Body" calc="none|sum|count|average|min|max" reset="report|page|group" resetGroup="grpX"
//             displayFormat="0.00"/>                                  (calc "none": the script sets Value)
//   <dbImage field="Obrazek" autoDisplay="0"/>                       (off: the field's picture is not loaded)
//   <dbChart chart="bar|pie" pipeline="x" field="Pocet" labelField="Znamka"/>
//                                                                     (the text of <chart>: lines "label=value")
//   <grid gridRows="2" gridColumns="3" penWidth="0.3"><label cellRow="0" cellColumn="1">..</label></grid>
//                                        (no region, grid, subreport or page break in a cell; cells count from 0)
//
// Version 1 templates load as well (they cannot hold the components of version 2); saving writes version 2.
// Attributes equal to their default are not written, and everything is written in one fixed order, so saving a loaded
// template gives the same bytes again.
//
// Reading refuses, with a Czech message naming the element, attribute or value and the line: another
// format version, an unknown element or attribute, a value of the wrong kind or out of range, nesting
// deeper than 12 levels, more than 32 MB or 200,000 elements, a document type definition (entities),
// and a data view whose SQL is anything but one SELECT.
class KOREPORT_EXPORT ReportTemplate
{
public:
    static QByteArray save(const Report &report);
    // On failure the report is left as it was and the message goes to `error`.
    static bool load(const QByteArray &xml, Report &report, QString *error = nullptr);

    static bool saveFile(const Report &report, const QString &fileName, QString *error = nullptr);
    static bool loadFile(const QString &fileName, Report &report, QString *error = nullptr);

    static constexpr qsizetype MaxBytes = 32 * 1024 * 1024;
    static constexpr int MaxDepth = 12;
    static constexpr int MaxElements = 200000;
};
