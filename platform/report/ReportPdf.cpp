#include "ReportPdf.h"

#include "ReportError.h"
#include "ReportPainter.h"
#include "koReportResStr.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

// Only qpdf's std::shared_ptr interfaces are used, never its old PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <vector>

namespace {

QByteArray draw(const ReportPageCache &pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(pages.documentName);
    writer.setCreator(QString::fromUtf8(_STR_PdfProducer));
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QSizeF(pages.page.width, pages.page.height), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter(&writer);
    ReportPagePainter pagePainter(painter, writer.resolution() / 25.4);
    for (size_t i = 0; i < pages.pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        pagePainter.paintPage(pages.pages[i]);
    }
    painter.end();
    return bytes;
}

// A PDF text string: UTF-16BE with its byte order mark, in hexadecimal (nothing to escape).
QByteArray pdfText(const QString &text)
{
    QByteArray utf16 = "\xFE\xFF";
    for (const QChar c : text) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xFF);
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

// The document information Qt does not set (author, producer), written into Qt's own file without reading it
// whole again: Qt writes the information as an object of its own, with the creation date last, and a classic
// cross-reference table, so the object is rewritten where it stands and the offsets behind it move. Returns
// nothing when the file is not laid out so; the caller then rewrites it with qpdf.
QByteArray withInformation(const QByteArray &pdf)
{
    const qsizetype startXref = pdf.lastIndexOf("startxref");
    if (startXref < 0)
        return {};
    bool ok = false;
    const qsizetype xref = pdf.mid(startXref + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= startXref || !pdf.mid(xref).startsWith("xref\n0 "))
        return {};
    const qsizetype countEnd = pdf.indexOf('\n', xref + 7);
    const qsizetype count = countEnd < 0 ? 0 : pdf.mid(xref + 7, countEnd - xref - 7).trimmed().toLongLong(&ok);
    const qsizetype entries = countEnd + 1;
    const qsizetype trailer = entries + count * 20;
    if (!ok || count <= 1 || trailer > startXref || !pdf.mid(trailer).startsWith("trailer\n"))
        return {};
    std::vector<qsizetype> offsets(size_t(count), 0);
    for (qsizetype i = 1; i < count; ++i) {
        const qsizetype entry = entries + i * 20;
        if (pdf.at(entry + 10) != ' ' || pdf.at(entry + 16) != ' ' || pdf.at(entry + 19) != '\n')
            return {};
        if (pdf.at(entry + 17) == 'n')
            offsets[size_t(i)] = pdf.mid(entry, 10).toLongLong(&ok);
        if (!ok)
            return {};
    }
    const QByteArray trailerText = pdf.mid(trailer, startXref - trailer);
    const qsizetype infoKey = trailerText.indexOf("/Info ");
    const qsizetype info = infoKey < 0 ? 0 : trailerText.mid(infoKey + 6).split(' ').value(0).toLongLong(&ok);
    if (!ok || info <= 0 || info >= count || offsets[size_t(info)] <= 0)
        return {};
    // the object ends where the next one in the file begins
    const qsizetype infoAt = offsets[size_t(info)];
    qsizetype infoEnd = xref;
    for (const qsizetype offset : offsets)
        if (offset > infoAt && offset < infoEnd)
            infoEnd = offset;
    const QByteArray object = pdf.mid(infoAt, infoEnd - infoAt);
    const qsizetype created = object.lastIndexOf("\n/CreationDate (");
    const qsizetype producer = created < 0 ? -1 : object.lastIndexOf("\n/Producer ", created);
    if (!object.startsWith(QByteArray::number(info) + " 0 obj\n<<\n") || !object.endsWith(">>\nendobj\n") || producer < 0)
        return {};
    const QByteArray rewritten = object.left(producer) + "\n/Author " + pdfText(QString::fromUtf8(_STR_PdfAuthor))
                                 + "\n/Producer " + pdfText(QString::fromUtf8(_STR_PdfProducer)) + object.mid(created);
    const qsizetype shift = rewritten.size() - object.size();

    QByteArray result;
    result.reserve(pdf.size() + shift + 128);
    result += QByteArrayView(pdf).first(infoAt);
    result += rewritten;
    result += QByteArrayView(pdf).sliced(infoEnd, entries - infoEnd);
    char entry[21];
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView original = QByteArrayView(pdf).sliced(entries + i * 20, 20);
        if (offsets[size_t(i)] > infoAt) {
            std::snprintf(entry, sizeof entry, "%010lld", static_cast<long long>(offsets[size_t(i)] + shift));
            result += QByteArrayView(entry, 10);
            result += original.sliced(10);
        } else {
            result += original;
        }
    }
    if (trailerText.contains("/ID")) {
        result += trailerText;
    } else {
        // an identifier, as the file would get from any PDF library: a digest of its information and size
        const QByteArray id = QCryptographicHash::hash(rewritten + QByteArray::number(pdf.size()), QCryptographicHash::Md5).toHex();
        const qsizetype dictionaryEnd = trailerText.lastIndexOf(">>");
        result += trailerText.left(dictionaryEnd);
        result += "/ID [<" + id + "><" + id + ">]\n";
        result += trailerText.mid(dictionaryEnd);
    }
    result += "startxref\n" + QByteArray::number(xref + shift) + "\n%%EOF\n";
    return result;
}

// Sets the document information Qt does not (author, producer) and encrypts when asked; qpdf rewrites the
// whole file for that, which an unencrypted file of Qt's needs not.
QByteArray finish(const QByteArray &pdf, const ReportPdfOptions &options)
{
    if (options.ownerPassword.isEmpty()) {
        QByteArray result = withInformation(pdf);
        if (!result.isEmpty())
            return result;
    }
    QPDF document;
    document.processMemoryFile("report.pdf", pdf.constData(), size_t(pdf.size()));
    QPDFObjectHandle trailer = document.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = document.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(_STR_PdfAuthor));
    info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(_STR_PdfProducer));
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.setStaticID(false);
    if (!options.ownerPassword.isEmpty()) {
        const QByteArray owner = options.ownerPassword.toUtf8();
        const QByteArray user = options.userPassword.toUtf8();
        writer.setR4EncryptionParametersInsecure(user.constData(), owner.constData(), true, true, true, false, false,
                                                 false, qpdf_r3p_full, true, true);
    }
    writer.write();
    std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(out->getBuffer()), qsizetype(out->getSize()));
}

} // namespace

QByteArray reportToPdf(const ReportPageCache &pages, const ReportPdfOptions &options)
{
    const QByteArray pdf = draw(pages);
    try {
        return finish(pdf, options);
    } catch (const std::exception &failure) {
        reportRaise(QString::fromUtf8(_STR_PdfEncrypt).arg(QString::fromUtf8(failure.what())));
    }
}

bool reportSavePdf(const ReportPageCache &pages, const QString &fileName, const ReportPdfOptions &options, QString *error)
{
    try {
        const QByteArray pdf = reportToPdf(pages, options);
        QSaveFile file(fileName);
        if (file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() && file.commit())
            return true;
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(fileName, file.errorString());
    } catch (const koException &failure) {
        if (error)
            *error = failure.Message();
    }
    return false;
}
