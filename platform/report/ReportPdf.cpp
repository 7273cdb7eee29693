#include "ReportPdf.h"

#include "ReportError.h"
#include "ReportPainter.h"
#include "koReportResStr.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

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
    const double unitsPerMm = writer.resolution() / 25.4;
    for (size_t i = 0; i < pages.pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        reportPaintPage(painter, pages.pages[i], unitsPerMm);
    }
    painter.end();
    return bytes;
}

// Sets the document information Qt does not (author, producer) and encrypts when asked.
QByteArray finish(const QByteArray &pdf, const ReportPdfOptions &options)
{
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
