#pragma once

#include <QString>

class QIODevice;

// The rewrite of a PDF by qpdf: the document information set (title, author, producer) and, with an owner
// password, the file encrypted. It lives in a library of its own (libkoReportQpdf.so beside libkoReport.so),
// loaded at the first PDF that needs it, so that qpdf and what it needs (GnuTLS, libjpeg) are not loaded with
// the report engine by every program.
struct ReportPdfRewrite
{
    // The PDF Qt wrote: in `file` when it is a file (qpdf then reads from it only what it needs), else in `pdf`.
    QIODevice *pdf = nullptr;
    QString file;
    QString title;
    QString ownerPassword;
    QString userPassword;
    QIODevice *out = nullptr;
    // Failed: qpdf's reason.
    QString error;
};

enum class ReportPdfRewriteResult { Written, WriteFailed, Failed, OutOfMemory };

// The library's one entry point, found by this name; nothing it raises leaves it.
using ReportPdfRewriteFunction = ReportPdfRewriteResult (*)(ReportPdfRewrite &job);
inline constexpr const char ReportPdfRewriteLibrary[] = "libkoReportQpdf.so";
inline constexpr const char ReportPdfRewriteEntry[] = "koReportPdfRewrite";
