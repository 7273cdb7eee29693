#include "ReportPipeline.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

ReportPipeline::ReportPipeline(const QString &name, const QStringList &fieldNames, std::vector<QVariantList> rows)
    : m_name(name), m_fieldNames(fieldNames), m_rows(std::move(rows))
{
}

int ReportPipeline::fieldIndex(const QString &field) const
{
    // Scripts ask for fields by name on every row: a name once asked is found by its exact spelling (the
    // field names never change). A script that asks for endless names only fills the table so far.
    const auto known = m_fieldLookup.constFind(field);
    if (known != m_fieldLookup.constEnd())
        return *known;
    int index = -1;
    for (int i = 0; i < m_fieldNames.size() && index < 0; ++i)
        if (m_fieldNames[i].compare(field, Qt::CaseInsensitive) == 0)
            index = i;
    if (m_fieldLookup.size() < MaxFieldLookups)
        m_fieldLookup.insert(field, index);
    return index;
}

QString ReportPipeline::keyOf(const QVariantList &row, const QList<int> &fields)
{
    QString key;
    for (int field : fields) {
        const QVariant &value = row.value(field);
        // Engines give the same integer as int, qlonglong or double; the text of a whole number is one key.
        if (value.typeId() == QMetaType::Double && value.toDouble() == double(qint64(value.toDouble())))
            key += QString::number(qint64(value.toDouble()));
        else
            key += value.isNull() ? QStringLiteral("\x1e") : value.toString();
        key += u'\x1f';
    }
    return key;
}

bool ReportPipeline::numberKeyOf(const QVariantList &row, const QList<int> &fields, qint64 &key)
{
    // The same rows link as by their texts (keyOf): a value whose text there is the plain text of a whole
    // number links by that number.
    if (fields.size() != 1)
        return false;
    const QVariant &value = row.value(fields[0]);
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::UInt:
        key = value.toLongLong();
        return true;
    case QMetaType::Double:
        if (value.toDouble() != double(qint64(value.toDouble())))
            return false;
        key = qint64(value.toDouble());
        return true;
    default: {
        const QString text = value.toString();
        if (text.isEmpty() || text.size() > 20)
            return false;
        bool ok = false;
        key = text.toLongLong(&ok);
        return ok && QString::number(key) == text;
    }
    }
}

ReportPipeline::LinkedRows ReportPipeline::rowsLinkedTo(const QVariantList &masterRow) const
{
    qint64 number = 0;
    if (m_numberLinks && numberKeyOf(masterRow, m_masterFields, number))
        return m_byNumber.value(number);
    return m_byKey.value(keyOf(masterRow, m_masterFields));
}

void ReportPipeline::setMaster(ReportPipeline *master, const QList<int> &masterFields, const QList<int> &detailFields)
{
    m_master = master;
    m_masterFields = masterFields;
    m_visible = {};
    m_linkedRow = -2;
    m_byNumber.clear();
    m_byKey.clear();
    m_linked.clear();
    // one link field on both sides: a whole number on the one side may meet its text on the other
    const bool numbers = masterFields.size() == 1 && detailFields.size() == 1;
    m_numberLinks = numbers;
    // Each link is numbered as it is first met and its rows counted; then the links are given their places in
    // m_linked one after another and their rows put there in their order: one table of all links instead of
    // a list for each. While the links are counted, a link's entry holds its number.
    std::vector<int> linkOf(m_rows.size());
    std::vector<LinkedRows> links;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        qint64 number = 0;
        LinkedRows &entry = numbers && numberKeyOf(m_rows[i], detailFields, number) ? m_byNumber[number]
                                                                                   : m_byKey[keyOf(m_rows[i], detailFields)];
        if (entry.count == 0) {
            entry = {int(links.size()), 1};
            links.emplace_back();
        }
        linkOf[i] = entry.start;
        ++links[size_t(entry.start)].count;
    }
    int start = 0;
    for (LinkedRows &link : links) {
        link.start = start;
        start += link.count;
    }
    for (LinkedRows &entry : m_byNumber)
        entry = links[size_t(entry.start)];
    for (LinkedRows &entry : m_byKey)
        entry = links[size_t(entry.start)];
    m_linked.resize(m_rows.size());
    std::vector<int> filled(links.size(), 0);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const size_t link = size_t(linkOf[i]);
        m_linked[size_t(links[link].start + filled[link]++)] = int(i);
    }
}

void ReportPipeline::first()
{
    m_cursor = 0;
    if (!m_master)
        return;
    // the rows linked to the master's row stay the same while the master stays on it
    const int masterRow = m_master->rowIndex();
    if (masterRow == m_linkedRow)
        return;
    m_linkedRow = masterRow;
    m_visible = masterRow < 0 ? LinkedRows() : rowsLinkedTo(m_master->m_rows[size_t(masterRow)]);
}

void ReportPipeline::follow()
{
    if (!m_master)
        return;
    m_master->follow();
    if (m_master->rowIndex() != m_linkedRow)
        first();
}

void ReportPipeline::next()
{
    if (!eof())
        ++m_cursor;
}

int ReportPipeline::rowIndex() const
{
    return eof() ? -1 : visibleRow(m_cursor);
}

QVariant ReportPipeline::value(int field) const
{
    return valueRef(field);
}

const QVariant &ReportPipeline::valueRef(int field) const
{
    static const QVariant none;
    if (m_cursor >= int(visibleCount()) || field < 0 || field >= m_fieldNames.size())
        return none;
    const QVariantList &row = m_rows[size_t(visibleRow(m_cursor))];
    return field < row.size() ? row[field] : none;
}

QVariant ReportPipeline::valueAhead(int field, int ahead) const
{
    const int position = m_cursor + ahead;
    if (position < 0 || position >= int(visibleCount()) || field < 0 || field >= m_fieldNames.size())
        return {};
    return m_rows[size_t(visibleRow(position))].value(field);
}

QString reportValueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("H:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

bool reportValueIsTrue(const QVariant &value, const QString &trueValue)
{
    if (value.isNull())
        return false;
    if (reportValueText(value) == trueValue)
        return true;
    // A boolean field reads as a number where the engine has no boolean type: "True" is any number but
    // zero, "False" is zero.
    const bool askTrue = trueValue.compare(u"True", Qt::CaseInsensitive) == 0;
    if (!askTrue && trueValue.compare(u"False", Qt::CaseInsensitive) != 0)
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() == askTrue;
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    return isNumber && (number != 0) == askTrue;
}

namespace {

QTime timeOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time();
    const QString text = value.toString();
    QTime time = QTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODateWithMs).time();
    return time;
}

QDateTime dateTimeOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    QDateTime result = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!result.isValid())
        result = QDate::fromString(value.toString(), Qt::ISODate).startOfDay();
    return result;
}

} // namespace

QString reportFormatValue(const QVariant &value, const QString &displayFormat)
{
    if (displayFormat.isEmpty() || value.isNull())
        return reportValueText(value);
    const QString format = displayFormat.trimmed();
    // Number formats: "0", "0.00", "0 %" (the value is a percentage already), "#,##0.00"
    if (format.startsWith(u'0') || format.startsWith(u'#')) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return reportValueText(value);
        const qsizetype point = format.indexOf(u'.');
        int decimals = 0;
        if (point >= 0)
            while (point + 1 + decimals < format.size() && format[point + 1 + decimals] == u'0')
                ++decimals;
        QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
        if (!format.contains(u','))
            czech.setNumberOptions(QLocale::OmitGroupSeparator);
        QString text = czech.toString(number, 'f', decimals);
        const qsizetype suffixAt = format.indexOf(QRegularExpression(QStringLiteral("[^0#.,]")));
        if (suffixAt >= 0)
            text += format.mid(suffixAt);
        return text;
    }
    // Date and time formats of the designer: d, dd, m, mm (month, or minutes after h), yyyy, h, hh, nn, ss.
    QString qtFormat = format;
    qtFormat.replace(QStringLiteral("nn"), QStringLiteral("mm"));
    const bool hasDate = format.contains(u'y') || format.contains(u'd');
    const bool hasTime = format.contains(u'h') || format.contains(u"nn") || format.contains(u's');
    if (hasDate) {
        if (hasTime)
            qtFormat = format.left(format.indexOf(u'h')).replace(u'm', u'M') + format.mid(format.indexOf(u'h')).replace(QStringLiteral("nn"), QStringLiteral("mm"));
        else
            qtFormat = format.toUpper().replace(QStringLiteral("DD"), QStringLiteral("dd")).replace(QStringLiteral("D"), QStringLiteral("d")).replace(QStringLiteral("YYYY"), QStringLiteral("yyyy")).replace(QStringLiteral("YY"), QStringLiteral("yy"));
        const QDateTime dateTime = dateTimeOf(value);
        return dateTime.isValid() ? dateTime.toString(qtFormat) : reportValueText(value);
    }
    if (hasTime) {
        const QTime time = timeOf(value);
        return time.isValid() ? time.toString(qtFormat) : reportValueText(value);
    }
    return reportValueText(value);
}

QByteArray reportPictureBytes(const QVariant &value)
{
    // bytes are a picture or nothing; they never name a file, whatever their size
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    // a text names a picture file; only a regular file is read (a pipe or a device would never end)
    const QString fileName = value.toString();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return {};
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage reportPicture(const QVariant &value)
{
    return QImage::fromData(reportPictureBytes(value));
}
