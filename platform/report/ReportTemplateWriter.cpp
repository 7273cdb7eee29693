/*
 * Serializes a Report model into an indented XML template, either as bytes or into a file. Writer
 * walks the model from the top: page setup, data views, script, then the body section with its
 * bands and groups. It recurses through components, their region and grid children, and subreport
 * sections, all into one QXmlStreamWriter that fills a caller's byte array. Most attributes are
 * written only when they differ from a default, so a loader has to apply those same defaults when
 * an attribute is absent. save returns the bytes, and saveFile writes them through QSaveFile.
 */
#include "ReportTemplate.h"
#include "ReportTemplateNames.h"

#include "ReportModel.h"
#include "koReportResStr.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

// Uses up to 15 significant digits and drops trailing zeros, so 12.5 becomes "12.5" and 1.0/3
// becomes "0.333333333333333". QString::number ignores the locale, so the decimal separator is
// always a dot, even though the designer dialog uses a Czech locale.
QString number(double value)
{
    return QString::number(value, 'g', 15);
}

class Writer
{
public:
    // Writes into the array the caller owns, so that array must outlive the writer. Indentation is
    // one space per level.
    explicit Writer(QByteArray *out) : m_xml(out) { m_xml.setAutoFormatting(true); m_xml.setAutoFormattingIndent(1); }

    // Writes the whole document in one pass, so a reader meets the parts in this order: page
    // setup, views, script, body.
    void report(const Report &report)
    {
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QStringLiteral("report"));
        // The format version is written unconditionally, unlike nearly every other attribute.
        m_xml.writeAttribute(QStringLiteral("version"), QString::number(Report::FormatVersion));
        text(u"name", report.name);
        text(u"documentName", report.documentName);
        // A default-constructed page setup is the reference point, so only sizes and margins that
        // were changed appear in the output.
        const ReportPageSetup defaults;
        length(u"pageWidth", report.page.width, defaults.width);
        length(u"pageHeight", report.page.height, defaults.height);
        length(u"marginLeft", report.page.marginLeft, defaults.marginLeft);
        length(u"marginTop", report.page.marginTop, defaults.marginTop);
        length(u"marginRight", report.page.marginRight, defaults.marginRight);
        length(u"marginBottom", report.page.marginBottom, defaults.marginBottom);
        for (const ReportView &view : report.views)
            this->view(view);
        // The script element is left out when the script is empty, while the sql element of a view
        // is always written.
        if (!report.script.isEmpty())
            textElement(QStringLiteral("script"), report.script);
        m_xml.writeStartElement(QStringLiteral("body"));
        text(u"pipeline", report.body.pipeline);
        sectionContent(report.body);
        m_xml.writeEndElement();
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
    }

private:
    // Writes nothing when the value equals the default, which is an empty string unless one is
    // passed. An empty name therefore produces no attribute.
    void text(QStringView name, const QString &value, const QString &defaultValue = {})
    {
        if (value != defaultValue)
            m_xml.writeAttribute(name.toString(), value);
    }
    // Compares doubles exactly, so a component at left 0 omits "left", but 0.0000001 is written.
    void length(QStringView name, double value, double defaultValue = 0)
    {
        if (value != defaultValue)
            m_xml.writeAttribute(name.toString(), number(value));
    }
    void integer(QStringView name, int value, int defaultValue)
    {
        if (value != defaultValue)
            m_xml.writeAttribute(name.toString(), QString::number(value));
    }
    // Booleans are written as "1" or "0", and only when they differ from the default passed in.
    // For example, visible is written only when it is false.
    void flag(QStringView name, bool value, bool defaultValue)
    {
        if (value != defaultValue)
            m_xml.writeAttribute(name.toString(), value ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // A text element; carriage returns are written as character references, since XML readers turn a
    // literal CR LF into LF and the text would not come back as it was.
    void textElement(const QString &name, const QString &value)
    {
        m_xml.writeStartElement(name);
        // Splitting on CR and putting a reference between the pieces keeps every CR. "a\r\nb"
        // gives the pieces "a" and "\nb", which are written as "a", &#13;, "\nb". A lone "\r"
        // gives two empty pieces and only the reference. An empty value leaves an empty element.
        const QStringList pieces = value.split(u'\r');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                m_xml.writeEntityReference(QStringLiteral("#13"));
            if (!pieces[i].isEmpty())
                m_xml.writeCharacters(pieces[i]);
        }
        m_xml.writeEndElement();
    }

    void view(const ReportView &view)
    {
        m_xml.writeStartElement(QStringLiteral("view"));
        text(u"name", view.name);
        text(u"pipeline", view.pipeline);
        text(u"master", view.master);
        text(u"masterFields", view.masterFields);
        text(u"detailFields", view.detailFields);
        text(u"keyField", view.keyField);
        // The sql element is always emitted, even when the query is empty.
        textElement(QStringLiteral("sql"), view.sql);
        m_xml.writeEndElement();
    }

    // Bands and groups; the section's pipeline is an attribute of the element that holds them.
    void sectionContent(const ReportSection &section)
    {
        // All bands come first, each with its kind written as a name, and the groups follow them.
        // A reader therefore sees the section's bands before any group header or footer.
        for (const auto &band : section.bands) {
            m_xml.writeStartElement(QStringLiteral("band"));
            text(u"kind", reportBandKindName(band->kind));
            bandContent(*band);
            m_xml.writeEndElement();
        }
        for (const auto &group : section.groups)
            this->group(*group);
    }

    void group(const ReportGroup &group)
    {
        m_xml.writeStartElement(QStringLiteral("group"));
        text(u"name", group.name);
        text(u"field", group.field);
        flag(u"newPage", group.newPage, false);
        flag(u"resetPageNumber", group.resetPageNumber, false);
        flag(u"keepTogether", group.keepTogether, false);
        flag(u"reprintHeader", group.reprintHeader, false);
        text(u"beforeHeader", group.beforeHeader);
        text(u"onBreak", group.onBreak);
        // A group without a header or footer gets no empty header or footer element; the element
        // is omitted entirely.
        if (group.header) {
            m_xml.writeStartElement(QStringLiteral("header"));
            bandContent(*group.header);
            m_xml.writeEndElement();
        }
        if (group.footer) {
            m_xml.writeStartElement(QStringLiteral("footer"));
            bandContent(*group.footer);
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
    }

    void bandContent(const ReportBand &band)
    {
        text(u"name", band.name);
        // Band height defaults to 0, while columns and repeatCount default to 1, so a
        // single-column band with no repeat writes neither.
        length(u"height", band.height);
        flag(u"visible", band.visible, true);
        integer(u"columns", band.columns, 1);
        integer(u"repeatCount", band.repeatCount, 1);
        text(u"beforePrint", band.beforePrint);
        text(u"beforeGenerate", band.beforeGenerate);
        for (const auto &component : band.components)
            this->component(*component);
    }

    void component(const ReportComponent &c, bool inGrid = false)
    {
        // The component defaults come from a default-constructed ReportComponent, so changing its
        // initializers changes which attributes are left out.
        const ReportComponent defaults;
        // The element name is the component kind's name rather than a shared tag, so the kind is
        // read back from the tag itself.
        m_xml.writeStartElement(reportComponentKindName(c.kind));
        text(u"name", c.name);
        length(u"left", c.left);
        length(u"top", c.top);
        length(u"width", c.width);
        length(u"height", c.height);
        flag(u"visible", c.visible, true);
        text(u"fontFamily", c.font.family, defaults.font.family);
        length(u"fontSize", c.font.size, defaults.font.size);
        flag(u"fontBold", c.font.bold, false);
        flag(u"fontItalic", c.font.italic, false);
        flag(u"fontUnderline", c.font.underline, false);
        // When a subreport section exists, the pipeline comes from that section rather than from
        // the component's own pipeline field.
        text(u"pipeline", c.subreport ? c.subreport->pipeline : c.pipeline);
        text(u"field", c.field);
        text(u"displayFormat", c.displayFormat);
        text(u"alignment", reportAlignmentName(c.alignment), reportAlignmentName(defaults.alignment));
        flag(u"wordWrap", c.wordWrap, false);
        flag(u"stretch", c.stretch, false);
        flag(u"autoDisplay", c.autoDisplay, true);
        text(u"shiftRelativeTo", c.shiftRelativeTo);
        text(u"trueValue", c.trueValue, defaults.trueValue);
        // Each kind-specific attribute is written only for the kinds that use it. A stale value
        // left on a component of another kind is dropped on save.
        if (c.kind == ComponentKind::SystemVariable)
            text(u"variable", reportVariableName(c.variable));
        text(u"shape", reportShapeName(c.shape), reportShapeName(defaults.shape));
        text(u"fillColor", c.fillColor);
        length(u"penWidth", c.penWidth, defaults.penWidth);
        text(u"onPrint", c.onPrint);
        text(u"onGetText", c.onGetText);
        if (c.kind == ComponentKind::Barcode || c.kind == ComponentKind::DBBarcode)
            text(u"barcode", reportBarcodeName(c.barcode), reportBarcodeName(defaults.barcode));
        if (c.kind == ComponentKind::Variable) {
            text(u"calc", reportCalcName(c.calc), reportCalcName(defaults.calc));
            text(u"reset", reportResetName(c.reset), reportResetName(defaults.reset));
            text(u"resetGroup", c.resetGroup);
        }
        if (c.kind == ComponentKind::Chart || c.kind == ComponentKind::DBChart) {
            text(u"chart", reportChartName(c.chart), reportChartName(defaults.chart));
            text(u"labelField", c.labelField);
        }
        if (c.kind == ComponentKind::Grid) {
            integer(u"gridRows", c.gridRows, 1);
            integer(u"gridColumns", c.gridColumns, 1);
        }
        // Only children written inside a Grid carry their cell position; Region children never do.
        if (inGrid) {
            integer(u"cellRow", c.cellRow, 0);
            integer(u"cellColumn", c.cellColumn, 0);
        }
        if (c.kind == ComponentKind::SubReport) {
            text(u"subreportKind", reportSubReportKindName(c.subreportKind), reportSubReportKindName(defaults.subreportKind));
            flag(u"resetPageNumber", c.resetPageNumber, false);
        }
        // The text of a SubReport component is never written.
        if (!c.text.isEmpty() && c.kind != ComponentKind::SubReport)
            textElement(QStringLiteral("text"), c.text);
        // Only Region and Grid children are written, recursively. Children held by components of
        // any other kind do not appear in the output.
        if (c.kind == ComponentKind::Region || c.kind == ComponentKind::Grid)
            for (const auto &child : c.children)
                component(*child, c.kind == ComponentKind::Grid);
        // The subreport's section, with its bands and groups, is nested inside the component
        // element. The recursion goes as deep as the model does.
        if (c.kind == ComponentKind::SubReport && c.subreport)
            sectionContent(*c.subreport);
        m_xml.writeEndElement();
    }

    QXmlStreamWriter m_xml;
};

} // namespace

QByteArray ReportTemplate::save(const Report &report)
{
    QByteArray out;
    // The temporary Writer finishes the document within this statement, so out is complete before
    // it is returned.
    Writer(&out).report(report);
    return out;
}

bool ReportTemplate::saveFile(const Report &report, const QString &fileName, QString *error)
{
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit. If open, write
    // or commit fails, the earlier file stays as it was. Short-circuiting means a failed open
    // skips the write and the commit.
    if (file.open(QIODevice::WriteOnly) && file.write(save(report)) >= 0 && file.commit())
        return true;
    // error is optional. When given, it receives the resource message filled with the file name
    // and the device's error text.
    if (error)
        *error = QString::fromUtf8(_STR_TemplateFileWrite).arg(fileName, file.errorString());
    return false;
}
