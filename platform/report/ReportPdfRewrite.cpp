// libkoReportQpdf: the PDF rewrite of the report outputs through qpdf (ReportPdfRewrite.h).
#include "ReportPdfRewrite.h"

#include "koReportResStr.h"

#include <QFile>
#include <QIODevice>

// Only qpdf's std::shared_ptr interfaces are used, never its old PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pl_Function.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <new>

namespace {

// Loads the PDF from job.file when it names one, else all of job.pdf from its start, sets the
// document information (adding an indirect /Info dictionary when the trailer has none) and streams
// qpdf's output into job.out; any qpdf failure leaves as an exception for koReportPdfRewrite.
void rewrite(ReportPdfRewrite &job, bool &written)
{
    QPDF document;
    // Declared outside the branch so the buffer qpdf reads from stays alive until writing ends.
    QByteArray bytes;
    if (job.file.isEmpty()) {
        job.pdf->seek(0);
        bytes = job.pdf->readAll();
        document.processMemoryFile("report.pdf", bytes.constData(), size_t(bytes.size()));
    } else {
        document.processFile(QFile::encodeName(job.file).constData());
    }
    QPDFObjectHandle trailer = document.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = document.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(job.title.toStdString()));
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(_STR_PdfAuthor));
    info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(_STR_PdfProducer));
    QPDFWriter writer(document);
    QIODevice &out = *job.out;
    // After the first short write `written` stays false and, by the short-circuit, nothing more
    // reaches the device.
    Pl_Function pipeline("report output", nullptr, [&out, &written](unsigned char const *data, size_t length) {
        written = written && out.write(reinterpret_cast<const char *>(data), qint64(length)) == qint64(length);
    });
    writer.setOutputPipeline(&pipeline);
    writer.setStaticID(false);
    // An empty owner password writes the PDF unencrypted; an empty user password lets anyone open
    // an encrypted one.
    if (!job.ownerPassword.isEmpty()) {
        const QByteArray owner = job.ownerPassword.toUtf8();
        const QByteArray user = job.userPassword.toUtf8();
        // Accessibility, extraction and assembly are allowed, annotation, form filling and other
        // changes are not; printing is full, metadata is encrypted and AES is used.
        writer.setR4EncryptionParametersInsecure(user.constData(), owner.constData(), true, true, true, false, false,
                                                 false, qpdf_r3p_full, true, true);
    }
    writer.write();
}

} // namespace

extern "C" Q_DECL_EXPORT ReportPdfRewriteResult koReportPdfRewrite(ReportPdfRewrite &job)
{
    bool written = true;
    try {
        rewrite(job, written);
    } catch (const std::bad_alloc &) {
        return ReportPdfRewriteResult::OutOfMemory;
    } catch (const std::exception &failure) {
        job.error = QString::fromUtf8(failure.what());
        return ReportPdfRewriteResult::Failed;
    } catch (...) {
        job.error = QString::fromUtf8(_STR_PdfUnknownFailure);
        return ReportPdfRewriteResult::Failed;
    }
    // Written only when qpdf finished and every chunk reached job.out whole.
    return written ? ReportPdfRewriteResult::Written : ReportPdfRewriteResult::WriteFailed;
}
