#pragma once

#include "koReportExport.h"

#include "ReportPageCache.h"
#include "ReportPdf.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The file formats a report can be printed into.
enum class ReportFileFormat { Pdf, Xlsx, Html, Xhtml, Rtf, Text, Png };

// Where and what to print: a printer (by name, empty: the default one) or a file of a format; the pages as
// 1-based numbers of the generated report (0 and 0: all of them); the copies on a printer.
struct KOREPORT_EXPORT ReportPrintSettings
{
    bool toFile = false;
    QString printerName;
    ReportFileFormat format = ReportFileFormat::Pdf;
    QString fileName;
    int fromPage = 0;
    int toPage = 0;
    int copies = 1;
};

// The Czech caption of a format with its file pattern ("PDF (*.pdf)") and its file name extension ("pdf").
KOREPORT_EXPORT QString reportFileFormatCaption(ReportFileFormat format);
KOREPORT_EXPORT QString reportFileFormatSuffix(ReportFileFormat format);

// Writes the pages within the range into a file of the format (PNG: a file per page beside it). False with a
// Czech message when it cannot; the PDF options carry the installation's owner password.
KOREPORT_EXPORT bool reportSaveAs(const ReportPageCache &pages, const ReportPrintSettings &settings,
                                  const ReportPdfOptions &pdf = {}, QString *error = nullptr);
// Prints as the settings say: into the file, or on the printer with its copies.
KOREPORT_EXPORT bool reportPrintTo(const ReportPageCache &pages, const ReportPrintSettings &settings,
                                   const ReportPdfOptions &pdf = {}, QString *error = nullptr);

// The print dialog of a generated report: the printer or printing to a file in a chosen format, the pages
// (all, the current one, a range) and the copies. "Tisk" prints at once; when that fails the dialog stays
// open with the message, so nothing chosen is lost. Without any printer on the system only printing to a
// file is offered.
class KOREPORT_EXPORT ReportPrintDialog : public QDialog
{
    Q_OBJECT

public:
    // Choosing the file goes through one replaceable function, so tests and unattended runs answer it without
    // a person; it gets the proposed file name and the format's filter and returns the chosen name (empty:
    // cancelled). By default it is the desktop's save-file dialog.
    using FileChooser = std::function<QString(QWidget *parent, const QString &fileName, const QString &filter)>;
    // Replaces the chooser; returns the previous one. Null restores the dialog.
    static FileChooser setFileChooser(FileChooser chooser);

    // `currentPage` is 0-based (the page the preview shows).
    ReportPrintDialog(std::shared_ptr<const ReportPageCache> pages, int currentPage = 0, QWidget *parent = nullptr);
    ~ReportPrintDialog() override;

    void setPdfOptions(const ReportPdfOptions &options) { m_pdf = options; }
    // The choices as they stand (the page range resolved to numbers).
    ReportPrintSettings settings() const;
    // The message of the last refused or failed print; empty when there was none.
    QString errorText() const;

    void accept() override;

private:
    void chooseFile();
    void formatChanged();
    void updateControls();
    void showError(const QString &text);
    QString validate() const;

    std::shared_ptr<const ReportPageCache> m_pages;
    int m_currentPage = 0;
    ReportPdfOptions m_pdf;
    QComboBox *m_printer;
    QCheckBox *m_toFile;
    QGroupBox *m_fileGroup;
    QComboBox *m_format;
    QLineEdit *m_fileName;
    QPushButton *m_browse;
    QRadioButton *m_all;
    QRadioButton *m_current;
    QRadioButton *m_range;
    QSpinBox *m_from;
    QSpinBox *m_to;
    QSpinBox *m_copies;
    QLabel *m_copiesLabel;
    QLabel *m_error;
    QPushButton *m_print;
};
