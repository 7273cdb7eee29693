/*
 * Reads a template's XML into a Report by recursive descent over a QXmlStreamReader and refuses
 * anything it does not expect. Reader walks the elements with next(), which returns at each
 * child's start and stops at the parent's end. One Attrs object per element hands out typed
 * attribute values and then refuses any attribute left over. Every refusal is thrown as a Refusal
 * carrying its message and is caught only in ReportTemplate::load. load reads into a fresh Report
 * and moves its parts into the caller's report only once the whole document has been accepted.
 */
#include "ReportTemplate.h"
#include "ReportTemplateNames.h"

#include "ReportModel.h"
#include "ReportSqlCheck.h"
#include "koReportResStr.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>
#include <optional>

namespace {

// Lengths beyond a few metres are no page of this world; refusing them keeps the layout's arithmetic sane.
constexpr double MaxLength = 10000;

// Carries a refusal's message from any depth of the reader up to load, the only place where it is
// caught.
struct Refusal
{
    QString message;
};

[[noreturn]] void refuse(const QString &message)
{
    throw Refusal{message};
}

// The attributes of one element; each is taken at most once, and any left at the end is unknown.
class Attrs
{
public:
    // Copies the element's name, line and attributes when constructed, so it must be made while
    // the reader stands on the element's start; later reading moves the reader on.
    explicit Attrs(const QXmlStreamReader &xml)
        : m_element(xml.name().toString()), m_line(xml.lineNumber()), m_attributes(xml.attributes())
    {
    }

    // An absent attribute gives the default; an attribute that is present but empty gives the
    // empty text.
    QString text(QStringView name, const QString &defaultValue = {})
    {
        const std::optional<QString> value = take(name);
        return value ? *value : defaultValue;
    }
    // Accepts only finite numbers within [min, max]. With the default bounds a length may be as
    // low as -MaxLength; callers pass 0 or 10 as min for sizes. For example, pageWidth="5" with
    // min 10 is refused, and the message names the attribute, the element and the line.
    double length(QStringView name, double defaultValue = 0, double min = -MaxLength, double max = MaxLength)
    {
        const std::optional<QString> value = take(name);
        if (!value)
            return defaultValue;
        bool ok = false;
        const double result = value->toDouble(&ok);
        if (!ok || !std::isfinite(result) || result < min || result > max)
            bad(name, *value);
        return result;
    }
    // For example, columns="17" against the range 1..16 is refused, and so is columns="2.5", which
    // toInt rejects.
    int integer(QStringView name, int defaultValue, int min, int max)
    {
        const std::optional<QString> value = take(name);
        if (!value)
            return defaultValue;
        bool ok = false;
        const int result = value->toInt(&ok);
        if (!ok || result < min || result > max)
            bad(name, *value);
        return result;
    }
    // Only "0" and "1" are accepted; "true" or "yes" is refused.
    bool flag(QStringView name, bool defaultValue)
    {
        const std::optional<QString> value = take(name);
        if (!value)
            return defaultValue;
        if (*value != u"0" && *value != u"1")
            bad(name, *value);
        return *value == u"1";
    }
    // parse is one of the name lookups. The dereference is reached only when there is a value,
    // since bad never returns.
    template <typename E>
    E choice(QStringView name, E defaultValue, std::optional<E> (*parse)(QStringView))
    {
        const std::optional<QString> value = take(name);
        if (!value)
            return defaultValue;
        const std::optional<E> result = parse(*value);
        if (!result)
            bad(name, *value);
        return *result;
    }
    // Refuses the first attribute nobody asked for.
    void finish() const
    {
        // An attribute counts as asked for once take has looked it up. An attribute that a kind
        // never reads, such as variable on a label, stays unasked and is refused here.
        for (const QXmlStreamAttribute &attribute : m_attributes)
            if (!m_used.contains(attribute.qualifiedName().toString()))
                refuse(QString::fromUtf8(_STR_TemplateUnknownAttribute)
                           .arg(m_element, attribute.qualifiedName().toString(), QString::number(m_line)));
    }

private:
    // Marks the name as used before looking, so an absent attribute is recorded as well; only the
    // first attribute with that name is returned.
    std::optional<QString> take(QStringView name)
    {
        m_used.insert(name.toString());
        for (const QXmlStreamAttribute &attribute : m_attributes)
            if (attribute.qualifiedName() == name)
                return attribute.value().toString();
        return std::nullopt;
    }
    [[noreturn]] void bad(QStringView name, const QString &value) const
    {
        // The offending value is cut to 80 characters in the message.
        refuse(QString::fromUtf8(_STR_TemplateBadValue)
                   .arg(name.toString(), m_element, value.left(80), QString::number(m_line)));
    }

    QString m_element;
    qint64 m_line;
    QXmlStreamAttributes m_attributes;
    QSet<QString> m_used;
};

// Makes one pass over one document. m_elements counts the start elements of the whole document,
// and m_version is set from the root before any component is read.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_xml(bytes) {}

    void report(Report &report)
    {
        // The first start element is the root; a document without one ends in the XML error
        // message.
        if (!next())
            xmlError();
        if (m_xml.name() != u"report")
            refuse(QString::fromUtf8(_STR_TemplateNotReport).arg(m_xml.name().toString()));
        Attrs attrs(m_xml);
        const QString version = attrs.text(u"version");
        // Only "1" and the current format version are known. A missing version reads as empty text
        // and is refused like any other value. The version is kept so that component can refuse
        // the kinds that version 1 cannot hold.
        m_version = version == u"1" ? 1 : version == QString::number(Report::FormatVersion) ? Report::FormatVersion : 0;
        if (m_version == 0)
            refuse(QString::fromUtf8(_STR_TemplateVersion).arg(version.left(20)));
        report.name = attrs.text(u"name");
        report.documentName = attrs.text(u"documentName");
        // Absent page attributes take the values of a fresh ReportPageSetup. Page sizes must be at
        // least 10 and margins at least 0.
        const ReportPageSetup defaults;
        report.page.width = attrs.length(u"pageWidth", defaults.width, 10);
        report.page.height = attrs.length(u"pageHeight", defaults.height, 10);
        report.page.marginLeft = attrs.length(u"marginLeft", defaults.marginLeft, 0);
        report.page.marginTop = attrs.length(u"marginTop", defaults.marginTop, 0);
        report.page.marginRight = attrs.length(u"marginRight", defaults.marginRight, 0);
        report.page.marginBottom = attrs.length(u"marginBottom", defaults.marginBottom, 0);
        attrs.finish();
        // Views and the script may come in any order, but only before the body. Anything after the
        // body, including a second body, is an unknown element. A script element is accepted only
        // while the script read so far is empty.
        bool bodySeen = false;
        while (next()) {
            if (m_xml.name() == u"view" && !bodySeen) {
                report.views.push_back(view());
            } else if (m_xml.name() == u"script" && !bodySeen && report.script.isEmpty()) {
                report.script = textOnly();
            } else if (m_xml.name() == u"body" && !bodySeen) {
                bodySeen = true;
                sectionContent(report.body, 1);
            } else {
                unknownElement();
            }
        }
        // nothing but comments and white space may follow the report
        while (!m_xml.atEnd()) {
            // A second root element or stray text after the root is refused; comments and
            // processing instructions pass.
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                unknownElement();
            if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace())
                unexpectedText();
        }
        if (m_xml.hasError())
            xmlError();
        // View names must differ without regard to case, so Query_A and query_a are refused as
        // duplicates. This is checked only after every view has been read.
        QSet<QString> names;
        for (const ReportView &view : report.views) {
            if (names.contains(view.name.toLower()))
                refuse(QString::fromUtf8(_STR_TemplateDuplicateView).arg(view.name));
            names.insert(view.name.toLower());
        }
    }

private:
    // The next child element of the current one; false at the current element's end.
    bool next()
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                // The limit counts elements across the whole document, not per parent.
                if (++m_elements > ReportTemplate::MaxElements)
                    refuse(QString::fromUtf8(_STR_TemplateTooLarge));
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            // A document type declaration or an entity reference is refused at once; refuse
            // throws, so neither case falls through into the next one.
            case QXmlStreamReader::DTD:
                refuse(QString::fromUtf8(_STR_TemplateDtd));
            case QXmlStreamReader::Characters:
                // Text between child elements must be white space; element text is read only
                // through textOnly.
                if (!m_xml.isWhitespace())
                    unexpectedText();
                break;
            case QXmlStreamReader::EntityReference:
                refuse(QString::fromUtf8(_STR_TemplateDtd));
            default:
                break;
            }
        }
        // Reaching the end with an error, such as a truncated document, is reported as malformed
        // XML; without an error the loop simply ends the list of children.
        if (m_xml.hasError())
            xmlError();
        return false;
    }

    QString textOnly()
    {
        // Takes no attributes and allows no child elements. readElementText leaves the reader on
        // the element's end, so the caller's next() goes on with the following sibling.
        Attrs(m_xml).finish();
        const QString text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            xmlError();
        return text;
    }

    ReportView view()
    {
        Attrs attrs(m_xml);
        ReportView view;
        view.name = attrs.text(u"name");
        view.pipeline = attrs.text(u"pipeline");
        view.master = attrs.text(u"master");
        view.masterFields = attrs.text(u"masterFields");
        view.detailFields = attrs.text(u"detailFields");
        view.keyField = attrs.text(u"keyField");
        attrs.finish();
        bool sqlSeen = false;
        while (next()) {
            if (m_xml.name() != u"sql" || sqlSeen)
                unknownElement();
            sqlSeen = true;
            view.sql = textOnly();
        }
        // A view without an sql child keeps empty SQL, which reportSqlProblem refuses as empty, so
        // every loaded view holds one accepted statement.
        const QString problem = reportSqlProblem(view.sql);
        if (!problem.isEmpty())
            refuse(QString::fromUtf8(_STR_ViewNotSelect).arg(view.name, problem));
        return view;
    }

    void sectionContent(ReportSection &section, int depth)
    {
        // The body is read at depth 1, and each nested band, group and component adds one.
        checkDepth(depth);
        {
            Attrs attrs(m_xml);
            section.pipeline = attrs.text(u"pipeline");
            attrs.finish();
        }
        sectionChildren(section, depth);
    }

    // Bands and groups of a section whose own attributes have been read.
    void sectionChildren(ReportSection &section, int depth)
    {
        while (next()) {
            if (m_xml.name() == u"band") {
                auto band = std::make_unique<ReportBand>();
                Attrs attrs(m_xml);
                band->kind = attrs.choice(u"kind", BandKind::Detail, reportBandKind);
                // An absent kind gives a detail band. The group header and group footer kinds may
                // come only from a group's header and footer children, so a band that names them
                // directly is refused.
                if (band->kind == BandKind::GroupHeader || band->kind == BandKind::GroupFooter)
                    refuse(QString::fromUtf8(_STR_TemplateBadValue)
                               .arg(QStringLiteral("kind"), QStringLiteral("band"), reportBandKindName(band->kind),
                                    QString::number(m_xml.lineNumber())));
                // The band's Attrs is passed on, so bandContent reads the remaining attributes and
                // then calls finish.
                bandContent(*band, attrs, depth + 1);
                section.bands.push_back(std::move(band));
            } else if (m_xml.name() == u"group") {
                section.groups.push_back(group(depth + 1));
            } else {
                unknownElement();
            }
        }
    }

    std::unique_ptr<ReportGroup> group(int depth)
    {
        auto group = std::make_unique<ReportGroup>();
        Attrs attrs(m_xml);
        group->name = attrs.text(u"name");
        group->field = attrs.text(u"field");
        group->newPage = attrs.flag(u"newPage", false);
        group->resetPageNumber = attrs.flag(u"resetPageNumber", false);
        group->keepTogether = attrs.flag(u"keepTogether", false);
        group->reprintHeader = attrs.flag(u"reprintHeader", false);
        group->beforeHeader = attrs.text(u"beforeHeader");
        group->onBreak = attrs.text(u"onBreak");
        attrs.finish();
        while (next()) {
            // A group holds at most one header and one footer; a second one falls through to
            // unknownElement. The band kind comes from the element's name, and a kind attribute on
            // these elements is unknown because bandContent never asks for it.
            const bool isHeader = m_xml.name() == u"header" && !group->header;
            const bool isFooter = m_xml.name() == u"footer" && !group->footer;
            if (!isHeader && !isFooter)
                unknownElement();
            auto band = std::make_unique<ReportBand>();
            band->kind = isHeader ? BandKind::GroupHeader : BandKind::GroupFooter;
            Attrs bandAttrs(m_xml);
            bandContent(*band, bandAttrs, depth + 1);
            (isHeader ? group->header : group->footer) = std::move(band);
        }
        return group;
    }

    void bandContent(ReportBand &band, Attrs &attrs, int depth)
    {
        checkDepth(depth);
        band.name = attrs.text(u"name");
        band.height = attrs.length(u"height", 0, 0);
        band.visible = attrs.flag(u"visible", true);
        band.columns = attrs.integer(u"columns", 1, 1, 16);
        band.repeatCount = attrs.integer(u"repeatCount", 1, -1000000, 1000000);
        band.beforePrint = attrs.text(u"beforePrint");
        band.beforeGenerate = attrs.text(u"beforeGenerate");
        attrs.finish();
        // The line is taken before the components are read, so a refusal from band.refused() names
        // the line where the band starts, not where it ends.
        const qint64 line = m_xml.lineNumber();
        while (next())
            band.components.push_back(component(depth + 1));
        if (band.refused())
            refuse(QString::fromUtf8(_STR_TemplatePageBandSubReport).arg(line));
    }

    // grid is the enclosing grid when this component is one of its cells; its row and column
    // counts bound the cell's position.
    std::unique_ptr<ReportComponent> component(int depth, const ReportComponent *grid = nullptr)
    {
        checkDepth(depth);
        const std::optional<ComponentKind> kind = reportComponentKind(m_xml.name());
        // barcodes, variables and charts came with version 2
        if (!kind || (m_version < 2 && int(*kind) >= int(ComponentKind::Barcode)))
            unknownElement();
        auto c = std::make_unique<ReportComponent>();
        c->kind = *kind;
        Attrs attrs(m_xml);
        const ReportComponent defaults;
        c->name = attrs.text(u"name");
        c->left = attrs.length(u"left");
        c->top = attrs.length(u"top");
        c->width = attrs.length(u"width", 0, 0);
        c->height = attrs.length(u"height", 0, 0);
        c->visible = attrs.flag(u"visible", true);
        c->font.family = attrs.text(u"fontFamily", defaults.font.family);
        c->font.size = attrs.length(u"fontSize", defaults.font.size, 1, 500);
        c->font.bold = attrs.flag(u"fontBold", false);
        c->font.italic = attrs.flag(u"fontItalic", false);
        c->font.underline = attrs.flag(u"fontUnderline", false);
        c->pipeline = attrs.text(u"pipeline");
        c->field = attrs.text(u"field");
        c->displayFormat = attrs.text(u"displayFormat");
        c->alignment = attrs.choice(u"alignment", defaults.alignment, reportAlignment);
        c->wordWrap = attrs.flag(u"wordWrap", false);
        c->stretch = attrs.flag(u"stretch", false);
        c->autoDisplay = attrs.flag(u"autoDisplay", true);
        c->shiftRelativeTo = attrs.text(u"shiftRelativeTo");
        c->trueValue = attrs.text(u"trueValue", defaults.trueValue);
        // Kind-specific attributes are read only for their own kinds. For example, a barcode
        // attribute on a label stays unasked, and finish refuses it.
        if (c->kind == ComponentKind::SystemVariable)
            c->variable = attrs.choice(u"variable", defaults.variable, reportVariable);
        // shape, fillColor and penWidth are read for every kind, so any component accepts them.
        c->shape = attrs.choice(u"shape", defaults.shape, reportShape);
        c->fillColor = attrs.text(u"fillColor");
        c->penWidth = attrs.length(u"penWidth", defaults.penWidth, 0, 100);
        c->onPrint = attrs.text(u"onPrint");
        c->onGetText = attrs.text(u"onGetText");
        if (c->kind == ComponentKind::Barcode || c->kind == ComponentKind::DBBarcode)
            c->barcode = attrs.choice(u"barcode", defaults.barcode, reportBarcode);
        if (c->kind == ComponentKind::Variable) {
            c->calc = attrs.choice(u"calc", defaults.calc, reportCalc);
            c->reset = attrs.choice(u"reset", defaults.reset, reportReset);
            c->resetGroup = attrs.text(u"resetGroup");
        }
        if (c->kind == ComponentKind::Chart || c->kind == ComponentKind::DBChart) {
            c->chart = attrs.choice(u"chart", defaults.chart, reportChart);
            c->labelField = attrs.text(u"labelField");
        }
        if (c->kind == ComponentKind::Grid) {
            c->gridRows = attrs.integer(u"gridRows", 1, 1, 200);
            c->gridColumns = attrs.integer(u"gridColumns", 1, 1, 50);
        }
        if (grid) {
            // In a grid with gridRows="2", cellRow may be 0 or 1, and cellRow="2" is refused. The
            // grid's own attributes were read before its children, so its counts are already known
            // here.
            c->cellRow = attrs.integer(u"cellRow", 0, 0, grid->gridRows - 1);
            c->cellColumn = attrs.integer(u"cellColumn", 0, 0, grid->gridColumns - 1);
        }
        if (c->kind == ComponentKind::SubReport) {
            c->subreportKind = attrs.choice(u"subreportKind", defaults.subreportKind, reportSubReportKind);
            c->resetPageNumber = attrs.flag(u"resetPageNumber", false);
            // The pipeline attribute was already read into c->pipeline. take does not remove it,
            // so it is read again for the subreport's section, and the component's own copy is
            // cleared.
            c->subreport = std::make_unique<ReportSection>();
            c->subreport->pipeline = attrs.text(u"pipeline");
            c->pipeline.clear();
        }
        attrs.finish();
        // A subreport's children are bands and groups, not text or components, so it returns
        // before the text loop.
        if (c->kind == ComponentKind::SubReport) {
            subreportChildren(*c, depth);
            return c;
        }
        // At most one text child is allowed. A second text child, or any other child of a kind
        // that holds no components, is refused as an unknown element.
        bool textSeen = false;
        while (next()) {
            if (m_xml.name() == u"text" && !textSeen) {
                textSeen = true;
                c->text = textOnly();
            } else if (c->kind == ComponentKind::Region) {
                c->children.push_back(component(depth + 1));
            } else if (c->kind == ComponentKind::Grid) {
                // cells hold simple components: no boxes of components, subreports or page breaks
                const std::optional<ComponentKind> cellKind = reportComponentKind(m_xml.name());
                if (!cellKind || *cellKind == ComponentKind::Region || *cellKind == ComponentKind::Grid
                    || *cellKind == ComponentKind::SubReport || *cellKind == ComponentKind::PageBreak)
                    unknownElement();
                // Each cell gets the grid itself, so that its cellRow and cellColumn are checked
                // against the grid's counts.
                c->children.push_back(component(depth + 1, c.get()));
            } else {
                unknownElement();
            }
        }
        return c;
    }

    // The section is read at depth + 1, and its bands add one more. For example, a subreport at
    // depth 3 has its bands at depth 5 and their components at depth 6.
    void subreportChildren(ReportComponent &c, int depth)
    {
        // A subreport's bands and groups follow its own attributes (its pipeline was read with them).
        sectionChildren(*c.subreport, depth + 1);
    }

    void checkDepth(int depth) const
    {
        // Since the body counts as 1, with MaxDepth at 12 the first element refused is one at
        // depth 13.
        if (depth > ReportTemplate::MaxDepth)
            refuse(QString::fromUtf8(_STR_TemplateTooDeep).arg(m_xml.lineNumber()));
    }
    [[noreturn]] void unknownElement() const
    {
        // The element's name is cut to 80 characters in the message.
        refuse(QString::fromUtf8(_STR_TemplateUnknownElement).arg(m_xml.name().toString().left(80)).arg(m_xml.lineNumber()));
    }
    [[noreturn]] void unexpectedText() const
    {
        refuse(QString::fromUtf8(_STR_TemplateUnknownElement).arg(QStringLiteral("#text")).arg(m_xml.lineNumber()));
    }
    [[noreturn]] void xmlError() const
    {
        refuse(QString::fromUtf8(_STR_TemplateNotXml).arg(m_xml.errorString()).arg(m_xml.lineNumber()));
    }

    QXmlStreamReader m_xml;
    int m_elements = 0;
    int m_version = 0;
};

} // namespace

bool ReportTemplate::load(const QByteArray &xml, Report &report, QString *error)
{
    try {
        // The size is checked before any parsing. Only the fields read from the template are moved
        // into report, and only after the whole document was accepted, so a refusal leaves report
        // untouched and its other state always stays.
        if (xml.size() > MaxBytes)
            refuse(QString::fromUtf8(_STR_TemplateTooLarge));
        Report loaded;
        Reader(xml).report(loaded);
        report.name = loaded.name;
        report.documentName = loaded.documentName;
        report.page = loaded.page;
        report.views = std::move(loaded.views);
        report.script = std::move(loaded.script);
        report.body.pipeline = loaded.body.pipeline;
        report.body.bands = std::move(loaded.body.bands);
        report.body.groups = std::move(loaded.body.groups);
        return true;
    } catch (const Refusal &refusal) {
        if (error)
            *error = refusal.message;
        return false;
    }
}

bool ReportTemplate::loadFile(const QString &fileName, Report &report, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QString::fromUtf8(_STR_TemplateFileRead).arg(fileName, file.errorString());
        return false;
    }
    // The file's size is checked before it is read, so an oversized file is refused without being
    // loaded; load checks the bytes again.
    if (file.size() > MaxBytes) {
        if (error)
            *error = QString::fromUtf8(_STR_TemplateTooLarge);
        return false;
    }
    return load(file.readAll(), report, error);
}
