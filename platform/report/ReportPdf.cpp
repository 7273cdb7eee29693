#include "ReportPdf.h"

#include "ReportError.h"
#include "ReportPainter.h"
#include "ReportPdfRewrite.h"
#include "koReportResStr.h"
#include "koSystemLibrary.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

namespace {

// Draws the pages onto the device as they come: Qt's PDF writer writes each page and each picture when it is
// done, so a file holds what is written, not the memory.
void draw(const ReportPageCache &pages, QIODevice &device)
{
    QPdfWriter writer(&device);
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

// Copies `size` bytes of `in` from `from` to `out`, a megabyte at a time.
bool copyPart(QIODevice &in, qint64 from, qint64 size, QIODevice &out)
{
    if (!in.seek(from))
        return false;
    QByteArray chunk;
    while (size > 0) {
        chunk = in.read(std::min<qint64>(size, 1 << 20));
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
        size -= chunk.size();
    }
    return true;
}

// The document information Qt does not set (author, producer) and the title, written into Qt's own file as it
// is copied, reading no more of it than its cross-reference table and its information object: Qt writes the
// information as an object of its own, with the creation date last, and a classic cross-reference table, so
// the object is rewritten where it stands and the offsets behind it move. Writes nothing when the file is not
// laid out so; the caller then rewrites it with qpdf.
enum class Copied { NotLaidOut, Written, WriteFailed };

Copied copyWithInformation(QIODevice &pdf, const QString &title, QIODevice &out)
{
    const qint64 size = pdf.size();
    const qint64 tailAt = std::max<qint64>(0, size - 1024);
    if (!pdf.seek(tailAt))
        return Copied::NotLaidOut;
    const QByteArray last = pdf.read(size - tailAt);
    const qsizetype startXrefInLast = last.lastIndexOf("startxref");
    if (startXrefInLast < 0)
        return Copied::NotLaidOut;
    const qint64 startXref = tailAt + startXrefInLast;
    bool ok = false;
    const qint64 xref = last.mid(startXrefInLast + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= startXref || !pdf.seek(xref))
        return Copied::NotLaidOut;
    // the table and the trailer, counted from the table's start
    const QByteArray table = pdf.read(startXref - xref);
    if (!table.startsWith("xref\n0 "))
        return Copied::NotLaidOut;
    const qsizetype countEnd = table.indexOf('\n', 7);
    const qsizetype count = countEnd < 0 ? 0 : table.mid(7, countEnd - 7).trimmed().toLongLong(&ok);
    const qsizetype entries = countEnd + 1;
    const qsizetype trailer = entries + count * 20;
    if (!ok || count <= 1 || trailer > table.size() || !table.mid(trailer).startsWith("trailer\n"))
        return Copied::NotLaidOut;
    std::vector<qint64> offsets(size_t(count), 0);
    for (qsizetype i = 1; i < count; ++i) {
        const qsizetype entry = entries + i * 20;
        if (table.at(entry + 10) != ' ' || table.at(entry + 16) != ' ' || table.at(entry + 19) != '\n')
            return Copied::NotLaidOut;
        if (table.at(entry + 17) == 'n')
            offsets[size_t(i)] = table.mid(entry, 10).toLongLong(&ok);
        if (!ok)
            return Copied::NotLaidOut;
    }
    const QByteArray trailerText = table.mid(trailer);
    const qsizetype infoKey = trailerText.indexOf("/Info ");
    const qsizetype info = infoKey < 0 ? 0 : trailerText.mid(infoKey + 6).split(' ').value(0).toLongLong(&ok);
    if (!ok || info <= 0 || info >= count || offsets[size_t(info)] <= 0)
        return Copied::NotLaidOut;
    // the object ends where the next one in the file begins
    const qint64 infoAt = offsets[size_t(info)];
    qint64 infoEnd = xref;
    for (const qint64 offset : offsets)
        if (offset > infoAt && offset < infoEnd)
            infoEnd = offset;
    if (infoEnd - infoAt > 1 << 20 || !pdf.seek(infoAt))
        return Copied::NotLaidOut;
    const QByteArray object = pdf.read(infoEnd - infoAt);
    const qsizetype created = object.lastIndexOf("\n/CreationDate (");
    const QByteArray start = QByteArray::number(info) + " 0 obj\n<<\n";
    if (!object.startsWith(start + "/Title ") || !object.endsWith(">>\nendobj\n") || created < 0)
        return Copied::NotLaidOut;
    // Qt writes the title's UTF-16 as a literal string: a byte of 13 in it ("č" is 01 0D) reads as a line end,
    // which a reader turns into 10 ("Ċ"); in hexadecimal it stays as it is
    const QByteArray rewritten = start + "/Title " + pdfText(title) + "\n/Creator " + pdfText(QString::fromUtf8(_STR_PdfProducer))
                                 + "\n/Author " + pdfText(QString::fromUtf8(_STR_PdfAuthor)) + "\n/Producer "
                                 + pdfText(QString::fromUtf8(_STR_PdfProducer)) + object.mid(created);
    const qint64 shift = rewritten.size() - object.size();

    if (!copyPart(pdf, 0, infoAt, out) || out.write(rewritten) != rewritten.size()
        || !copyPart(pdf, infoEnd, xref - infoEnd, out))
        return Copied::WriteFailed;
    QByteArray result = table.left(entries);
    result.reserve(table.size() + 128);
    char entry[21];
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView original = QByteArrayView(table).sliced(entries + i * 20, 20);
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
        const QByteArray id = QCryptographicHash::hash(rewritten + QByteArray::number(size), QCryptographicHash::Md5).toHex();
        const qsizetype dictionaryEnd = trailerText.lastIndexOf(">>");
        result += trailerText.left(dictionaryEnd);
        result += "/ID [<" + id + "><" + id + ">]\n";
        result += trailerText.mid(dictionaryEnd);
    }
    result += "startxref\n" + QByteArray::number(xref + shift) + "\n%%EOF\n";
    return out.write(result) == result.size() ? Copied::Written : Copied::WriteFailed;
}

// The rewrite through qpdf, from its library beside this one (ReportPdfRewrite.h), loaded once and kept for
// the process; raises when it cannot be loaded.
ReportPdfRewriteFunction pdfRewrite()
{
    struct Loaded
    {
        ReportPdfRewriteFunction function = nullptr;
        QString error;
    };
    static const Loaded loaded = [] {
        Loaded result;
        const QString fileName =
            TkoSystemLibrary::BesideCodeOf(reinterpret_cast<const void *>(&reportToPdf), QString::fromLatin1(ReportPdfRewriteLibrary));
        TkoSystemLibrary library(QFile::encodeName(fileName).constData());
        if (void *entry = library.Function(ReportPdfRewriteEntry))
            result.function = reinterpret_cast<ReportPdfRewriteFunction>(entry);
        else
            result.error = QString::fromUtf8(_STR_PdfLibraryMissing).arg(fileName, library.Reason());
        return result;
    }();
    if (!loaded.function)
        reportRaise(loaded.error);
    return loaded.function;
}

// Sets the document information Qt does not (author, producer) and the title, and encrypts when asked,
// writing onto `out` (named `outName` in messages); qpdf rewrites the whole file for that, which an
// unencrypted file of Qt's needs not. `file` names the PDF Qt wrote when it is in a file (qpdf then reads
// from it only what it needs), else `pdf` holds it.
void finish(QIODevice &pdf, const QString &file, const QString &title, const ReportPdfOptions &options, QIODevice &out,
            const QString &outName)
{
    if (options.ownerPassword.isEmpty()) {
        switch (copyWithInformation(pdf, title, out)) {
        case Copied::Written:
            return;
        case Copied::WriteFailed:
            reportRaise(QString::fromUtf8(_STR_OutputWrite).arg(outName, out.errorString()));
        case Copied::NotLaidOut:
            break;
        }
    }
    ReportPdfRewrite job;
    job.pdf = &pdf;
    job.file = file;
    job.title = title;
    job.ownerPassword = options.ownerPassword;
    job.userPassword = options.userPassword;
    job.out = &out;
    switch (pdfRewrite()(job)) {
    case ReportPdfRewriteResult::Written:
        return;
    case ReportPdfRewriteResult::WriteFailed:
        reportRaise(QString::fromUtf8(_STR_OutputWrite).arg(outName, out.errorString()));
    case ReportPdfRewriteResult::OutOfMemory:
        throw std::bad_alloc();
    case ReportPdfRewriteResult::Failed:
        break;
    }
    reportRaise(QString::fromUtf8(_STR_PdfEncrypt).arg(job.error));
}

} // namespace

QByteArray reportToPdf(const ReportPageCache &pages, const ReportPdfOptions &options)
{
    QByteArray drawn;
    {
        QBuffer buffer(&drawn);
        buffer.open(QIODevice::WriteOnly);
        draw(pages, buffer);
    }
    QBuffer pdf(&drawn);
    pdf.open(QIODevice::ReadOnly);
    QByteArray result;
    QBuffer out(&result);
    out.open(QIODevice::WriteOnly);
    try {
        finish(pdf, QString(), pages.documentName, options, out, QString());
    } catch (const koException &) {
        throw;
    } catch (const std::exception &failure) {
        reportRaise(QString::fromUtf8(_STR_PdfEncrypt).arg(QString::fromUtf8(failure.what())));
    }
    return result;
}

// The pages are drawn into a temporary file beside the PDF and copied into it with the information set: a
// report of any size passes through the disk, never the memory, and the file is replaced only when whole.
bool reportSavePdf(const ReportPageCache &pages, const QString &fileName, const ReportPdfOptions &options, QString *error)
{
    const auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QFileInfo target(fileName);
    QTemporaryFile drawn(target.dir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!drawn.open())
        return fail(QString::fromUtf8(_STR_OutputWrite).arg(fileName, drawn.errorString()));
    QSaveFile file(fileName);
    try {
        draw(pages, drawn);
        if (!drawn.flush() || drawn.error() != QFileDevice::NoError)
            return fail(QString::fromUtf8(_STR_OutputWrite).arg(fileName, drawn.errorString()));
        if (!file.open(QIODevice::WriteOnly))
            return fail(QString::fromUtf8(_STR_OutputWrite).arg(fileName, file.errorString()));
        finish(drawn, drawn.fileName(), pages.documentName, options, file, fileName);
        if (file.commit())
            return true;
        return fail(QString::fromUtf8(_STR_OutputWrite).arg(fileName, file.errorString()));
    } catch (const koException &failure) {
        file.cancelWriting();
        return fail(failure.Message());
    } catch (const std::bad_alloc &) {
        file.cancelWriting();
        return fail(QString::fromUtf8(_STR_OutputMemory).arg(fileName));
    } catch (const std::exception &failure) {
        file.cancelWriting();
        return fail(QString::fromUtf8(_STR_PdfEncrypt).arg(QString::fromUtf8(failure.what())));
    }
}
