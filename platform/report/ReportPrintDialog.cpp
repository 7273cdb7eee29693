/*
 * Provides the print dialog and free functions that send a page cache to a printer or save it in
 * one of seven file formats. The dialog gathers its controls into ReportPrintSettings through
 * settings() and checks them with validate(). accept() then hands them to reportPrintTo, which
 * routes to reportSaveAs when printing to a file and to reportPrint otherwise. Page ranges are
 * 1-based and inclusive, with 0 and 0 meaning all pages, and rangeError is the range check used by
 * both the dialog and the free functions. Failures stay in the open dialog as a red message line.
 * The file chooser is one process-wide function that can be replaced.
 */
#include "ReportPrintDialog.h"

#include "ReportExport.h"
#include "ReportPrint.h"
#include "koReportResStr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Gives the order of the format box and the list of extensions that formatChanged recognises as
// replaceable.
constexpr ReportFileFormat AllFormats[] = {ReportFileFormat::Pdf, ReportFileFormat::Xlsx, ReportFileFormat::Html,
                                           ReportFileFormat::Xhtml, ReportFileFormat::Rtf, ReportFileFormat::Text,
                                           ReportFileFormat::Png};

QString defaultChooser(QWidget *parent, const QString &fileName, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, QString::fromUtf8(_STR_PrintChooseFile), fileName, filter);
}

ReportPrintDialog::FileChooser &chooser()
{
    // A function-local static, so it holds the default before its first use; setFileChooser
    // replaces it for every dialog.
    static ReportPrintDialog::FileChooser current = defaultChooser;
    return current;
}

// The pages of the range as a report of their own (1-based, inclusive; 0 and 0: all).
ReportPageCache pagesInRange(const ReportPageCache &pages, int fromPage, int toPage)
{
    if (fromPage <= 0 && toPage <= 0)
        return pages;
    ReportPageCache part;
    part.documentName = pages.documentName;
    part.page = pages.page;
    part.warnings = pages.warnings;
    // The end is capped at the page count. For example, 3 to 0 on 5 pages gives pages 3 to 5, and
    // 2 to 9 gives pages 2 to 5.
    const int last = std::min(toPage > 0 ? toPage : int(pages.pages.size()), int(pages.pages.size()));
    // A start below 1 counts as page 1; indices are converted from 1-based to 0-based.
    for (int i = std::max(fromPage, 1); i <= last; ++i)
        part.pages.push_back(pages.pages[size_t(i - 1)]);
    return part;
}

// Why the pages of the range cannot be printed (no pages at all, or numbers outside them); empty when they can.
QString rangeError(const ReportPageCache &pages, int fromPage, int toPage)
{
    const int pageCount = int(pages.pages.size());
    if (pageCount == 0)
        return QString::fromUtf8(_STR_PrintNoPages);
    // Accepted when both ends are unset, or when 1 <= from <= to <= count. For example, 0 to 3, 4
    // to 2 and 2 to 9 on 5 pages are all refused.
    if ((fromPage <= 0 && toPage <= 0) || (fromPage >= 1 && fromPage <= toPage && toPage <= pageCount))
        return {};
    return QString::fromUtf8(_STR_PrintBadRange).arg(fromPage).arg(toPage).arg(pageCount);
}

bool checkRange(const ReportPageCache &pages, const ReportPrintSettings &settings, QString *error)
{
    const QString refusal = rangeError(pages, settings.fromPage, settings.toPage);
    // The message is written only on refusal and only when the caller passed somewhere to put it.
    if (!refusal.isEmpty() && error)
        *error = refusal;
    return refusal.isEmpty();
}

} // namespace

QString reportFileFormatCaption(ReportFileFormat format)
{
    switch (format) {
    case ReportFileFormat::Pdf: return QString::fromUtf8(_STR_FormatPdf);
    case ReportFileFormat::Xlsx: return QString::fromUtf8(_STR_FormatXlsx);
    case ReportFileFormat::Html: return QString::fromUtf8(_STR_FormatHtml);
    case ReportFileFormat::Xhtml: return QString::fromUtf8(_STR_FormatXhtml);
    case ReportFileFormat::Rtf: return QString::fromUtf8(_STR_FormatRtf);
    case ReportFileFormat::Text: return QString::fromUtf8(_STR_FormatText);
    case ReportFileFormat::Png: return QString::fromUtf8(_STR_FormatPng);
    }
    // Reached only for a value outside the enumeration, which gets an empty caption.
    return {};
}

QString reportFileFormatSuffix(ReportFileFormat format)
{
    switch (format) {
    case ReportFileFormat::Pdf: return QStringLiteral("pdf");
    case ReportFileFormat::Xlsx: return QStringLiteral("xlsx");
    case ReportFileFormat::Html: return QStringLiteral("html");
    case ReportFileFormat::Xhtml: return QStringLiteral("xhtml");
    case ReportFileFormat::Rtf: return QStringLiteral("rtf");
    case ReportFileFormat::Text: return QStringLiteral("txt");
    case ReportFileFormat::Png: return QStringLiteral("png");
    }
    return {};
}

bool reportSaveAs(const ReportPageCache &pages, const ReportPrintSettings &settings, const ReportPdfOptions &pdf, QString *error)
{
    // The checks run in order: range, file name, existing folder, then the name not being a folder
    // itself. Each fills error and stops at the first failure.
    if (!checkRange(pages, settings, error))
        return false;
    if (settings.fileName.trimmed().isEmpty()) {
        if (error)
            *error = QString::fromUtf8(_STR_PrintNoFileName);
        return false;
    }
    // A relative name is resolved against the working directory. The folder must already exist;
    // nothing here creates it.
    const QString folder = QFileInfo(settings.fileName).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(settings.fileName, QString::fromUtf8(_STR_PrintFolderMissing).arg(folder));
        return false;
    }
    if (QFileInfo(settings.fileName).isDir()) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(settings.fileName, QString::fromUtf8(_STR_PrintIsFolder));
        return false;
    }
    const ReportPageCache part = pagesInRange(pages, settings.fromPage, settings.toPage);
    switch (settings.format) {
    case ReportFileFormat::Pdf: return reportSavePdf(part, settings.fileName, pdf, error);
    case ReportFileFormat::Xlsx: return reportSaveXlsx(part, settings.fileName, error);
    case ReportFileFormat::Html: return reportSaveHtml(part, settings.fileName, false, error);
    case ReportFileFormat::Xhtml: return reportSaveHtml(part, settings.fileName, true, error);
    case ReportFileFormat::Rtf: return reportSaveRtf(part, settings.fileName, error);
    case ReportFileFormat::Text: return reportSaveText(part, settings.fileName, error);
    case ReportFileFormat::Png: return reportSavePng(part, settings.fileName, 150, error);
    }
    return false;
}

bool reportPrintTo(const ReportPageCache &pages, const ReportPrintSettings &settings, const ReportPdfOptions &pdf, QString *error)
{
    if (settings.toFile)
        return reportSaveAs(pages, settings, pdf, error);
    if (!checkRange(pages, settings, error))
        return false;
    const QPrinterInfo info = settings.printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                             : QPrinterInfo::printerInfo(settings.printerName);
    QPrinter printer(info, QPrinter::HighResolution);
    // Copy counts below 1 become 1.
    printer.setCopyCount(std::max(1, settings.copies));
    if (settings.fromPage > 0)
        printer.setFromTo(settings.fromPage, settings.toPage);
    return reportPrint(pages, printer, error);
}

ReportPrintDialog::FileChooser ReportPrintDialog::setFileChooser(FileChooser newChooser)
{
    FileChooser previous = chooser();
    // An empty function restores the default chooser. The previous one is returned so a caller can
    // put it back.
    chooser() = newChooser ? std::move(newChooser) : FileChooser(defaultChooser);
    return previous;
}

ReportPrintDialog::ReportPrintDialog(std::shared_ptr<const ReportPageCache> pages, int currentPage, QWidget *parent)
    : QDialog(parent), m_pages(std::move(pages)), m_currentPage(currentPage)
{
    setWindowTitle(QString::fromUtf8(_STR_PrintCaption));
    const int pageCount = m_pages ? int(m_pages->pages.size()) : 0;
    // Keeps the current page a valid index; with no pages it is 0, which the "current page" option
    // shows as page 1.
    m_currentPage = std::clamp(m_currentPage, 0, std::max(pageCount - 1, 0));

    auto *printerGroup = new QGroupBox(QString::fromUtf8(_STR_PrintPrinterGroup), this);
    m_printer = new QComboBox(printerGroup);
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        m_printer->addItem(name == defaultName ? QString::fromUtf8(_STR_PrintDefaultPrinter).arg(name) : name, name);
    if (m_printer->count() == 0)
        m_printer->addItem(QString::fromUtf8(_STR_PrintNoPrinter));
    else if (const int index = m_printer->findData(defaultName); index >= 0)
        m_printer->setCurrentIndex(index);
    auto *printerLabel = new QLabel(QString::fromUtf8(_STR_PrintPrinter), printerGroup);
    printerLabel->setBuddy(m_printer);
    m_toFile = new QCheckBox(QString::fromUtf8(_STR_PrintToFile), printerGroup);
    auto *printerLayout = new QGridLayout(printerGroup);
    printerLayout->addWidget(printerLabel, 0, 0);
    printerLayout->addWidget(m_printer, 0, 1);
    printerLayout->addWidget(m_toFile, 1, 0, 1, 2);
    printerLayout->setColumnStretch(1, 1);

    m_fileGroup = new QGroupBox(QString::fromUtf8(_STR_PrintFileGroup), this);
    m_format = new QComboBox(m_fileGroup);
    for (ReportFileFormat format : AllFormats)
        m_format->addItem(reportFileFormatCaption(format), int(format));
    m_fileName = new QLineEdit(m_fileGroup);
    QString proposed = m_pages ? m_pages->documentName.trimmed() : QString();
    // Backslash, slash, colon and the other characters many file systems refuse in names become
    // underscores. A name that trims to nothing gets a fixed fallback.
    proposed.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    if (proposed.isEmpty())
        proposed = QStringLiteral("sestava");
    // The proposed file is in the home folder, with the .pdf extension of the first format in the
    // box.
    m_fileName->setText(QDir::home().filePath(proposed + QStringLiteral(".pdf")));
    m_browse = new QPushButton(QString::fromUtf8(_STR_PrintBrowse), m_fileGroup);
    // Not auto-default, so Enter in the file name triggers Print rather than Browse.
    m_browse->setAutoDefault(false);
    auto *formatLabel = new QLabel(QString::fromUtf8(_STR_PrintFormat), m_fileGroup);
    formatLabel->setBuddy(m_format);
    auto *fileLabel = new QLabel(QString::fromUtf8(_STR_PrintFileName), m_fileGroup);
    fileLabel->setBuddy(m_fileName);
    auto *fileLayout = new QGridLayout(m_fileGroup);
    fileLayout->addWidget(formatLabel, 0, 0);
    fileLayout->addWidget(m_format, 0, 1, 1, 2);
    fileLayout->addWidget(fileLabel, 1, 0);
    fileLayout->addWidget(m_fileName, 1, 1);
    fileLayout->addWidget(m_browse, 1, 2);
    fileLayout->setColumnStretch(1, 1);

    auto *rangeGroup = new QGroupBox(QString::fromUtf8(_STR_PrintRangeGroup), this);
    m_all = new QRadioButton(QString::fromUtf8(_STR_PrintAll).arg(pageCount), rangeGroup);
    m_current = new QRadioButton(QString::fromUtf8(_STR_PrintCurrent).arg(m_currentPage + 1), rangeGroup);
    m_range = new QRadioButton(QString::fromUtf8(_STR_PrintRange), rangeGroup);
    m_from = new QSpinBox(rangeGroup);
    m_to = new QSpinBox(rangeGroup);
    for (QSpinBox *box : {m_from, m_to})
        box->setRange(1, std::max(pageCount, 1));
    m_from->setValue(1);
    m_to->setValue(std::max(pageCount, 1));
    m_all->setChecked(true);
    auto *rangeLayout = new QGridLayout(rangeGroup);
    rangeLayout->addWidget(m_all, 0, 0, 1, 4);
    rangeLayout->addWidget(m_current, 1, 0, 1, 4);
    rangeLayout->addWidget(m_range, 2, 0);
    rangeLayout->addWidget(m_from, 2, 1);
    rangeLayout->addWidget(new QLabel(QString::fromUtf8(_STR_PrintRangeTo), rangeGroup), 2, 2);
    rangeLayout->addWidget(m_to, 2, 3);
    rangeLayout->setColumnStretch(4, 1);

    m_copies = new QSpinBox(this);
    m_copies->setRange(1, 999);
    m_copiesLabel = new QLabel(QString::fromUtf8(_STR_PrintCopies), this);
    m_copiesLabel->setBuddy(m_copies);
    auto *copiesLayout = new QHBoxLayout;
    copiesLayout->addWidget(m_copiesLabel);
    copiesLayout->addWidget(m_copies);
    copiesLayout->addStretch(1);

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();

    m_print = new QPushButton(QString::fromUtf8(_STR_PrintButton), this);
    m_print->setDefault(true);
    auto *cancel = new QPushButton(QString::fromUtf8(_STR_PrintCancel), this);
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_print);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(printerGroup);
    layout->addWidget(m_fileGroup);
    layout->addWidget(rangeGroup);
    layout->addLayout(copiesLayout);
    layout->addWidget(m_error);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Without a printer only a file remains.
    const bool hasPrinter = !QPrinterInfo::availablePrinterNames().isEmpty();
    // With no printers, the file option is forced on and locked.
    m_toFile->setChecked(!hasPrinter);
    m_toFile->setEnabled(hasPrinter);

    connect(m_toFile, &QCheckBox::toggled, this, &ReportPrintDialog::updateControls);
    connect(m_range, &QRadioButton::toggled, this, &ReportPrintDialog::updateControls);
    connect(m_format, &QComboBox::currentIndexChanged, this, &ReportPrintDialog::formatChanged);
    connect(m_browse, &QPushButton::clicked, this, &ReportPrintDialog::chooseFile);
    // Raising the start pushes the end up with it. Lowering the end below the start is still
    // possible and is left to rangeError.
    connect(m_from, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_to->value() < value)
            m_to->setValue(value);
    });
    connect(m_print, &QPushButton::clicked, this, &ReportPrintDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &ReportPrintDialog::reject);
    updateControls();
    setMinimumWidth(460);
}

ReportPrintDialog::~ReportPrintDialog() = default;

ReportPrintSettings ReportPrintDialog::settings() const
{
    ReportPrintSettings result;
    result.toFile = m_toFile->isChecked();
    result.printerName = m_printer->currentData().toString();
    // The item data holds the enumeration value as an int, set when the box was filled.
    result.format = ReportFileFormat(m_format->currentData().toInt());
    result.fileName = m_fileName->text().trimmed();
    result.copies = m_copies->value();
    // Neither branch runs when "all" is checked, so the settings keep their default range.
    if (m_current->isChecked()) {
        result.fromPage = m_currentPage + 1;
        result.toPage = m_currentPage + 1;
    } else if (m_range->isChecked()) {
        result.fromPage = m_from->value();
        result.toPage = m_to->value();
    }
    return result;
}

QString ReportPrintDialog::errorText() const
{
    return m_error->text();
}

void ReportPrintDialog::updateControls()
{
    const bool toFile = m_toFile->isChecked();
    // Also disabled when the only item is the no-printer placeholder, whose data is invalid.
    m_printer->setEnabled(!toFile && m_printer->currentData().isValid());
    m_fileGroup->setEnabled(toFile);
    m_copies->setEnabled(!toFile);
    m_copiesLabel->setEnabled(!toFile);
    m_from->setEnabled(m_range->isChecked());
    m_to->setEnabled(m_range->isChecked());
}

// The file name follows the chosen format: its extension is replaced (or added).
void ReportPrintDialog::formatChanged()
{
    const QString suffix = reportFileFormatSuffix(ReportFileFormat(m_format->currentData().toInt()));
    QString name = m_fileName->text().trimmed();
    if (name.isEmpty())
        return;
    const QFileInfo info(name);
    // suffix() is the text after the last dot. For example, "report.v2" has suffix "v2", which is
    // not a known format, so it becomes "report.v2.xlsx".
    const QString oldSuffix = info.suffix();
    bool known = false;
    for (ReportFileFormat format : AllFormats)
        known = known || oldSuffix.compare(reportFileFormatSuffix(format), Qt::CaseInsensitive) == 0;
    if (known)
        name.chop(oldSuffix.size() + 1);
    m_fileName->setText(name + u'.' + suffix);
}

void ReportPrintDialog::chooseFile()
{
    const QString filter = m_format->currentText();
    // The format's caption is passed as the chooser's filter, and the current name as its starting
    // point.
    const QString chosen = chooser()(this, m_fileName->text(), filter);
    if (chosen.isEmpty())
        return;
    m_fileName->setText(chosen);
    // a name without an extension gets the format's one
    if (QFileInfo(chosen).suffix().isEmpty())
        formatChanged();
}

QString ReportPrintDialog::validate() const
{
    // A dialog built without pages refuses at once.
    if (!m_pages)
        return QString::fromUtf8(_STR_PrintNoPages);
    const ReportPrintSettings chosen = settings();
    if (const QString refusal = rangeError(*m_pages, chosen.fromPage, chosen.toPage); !refusal.isEmpty())
        return refusal;
    // Only emptiness is checked here; the folder checks happen in reportSaveAs when the dialog is
    // accepted.
    if (chosen.toFile && chosen.fileName.isEmpty())
        return QString::fromUtf8(_STR_PrintNoFileName);
    return {};
}

void ReportPrintDialog::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    adjustSize();
}

void ReportPrintDialog::accept()
{
    QString error = validate();
    if (error.isEmpty()) {
        // Export code may throw. Memory exhaustion and other standard exceptions become messages
        // in the dialog rather than leaving it.
        try {
            // Success clears anything the callee wrote; a failure without a message gets a generic
            // write error naming the file.
            if (reportPrintTo(*m_pages, settings(), m_pdf, &error))
                error.clear();
            else if (error.isEmpty())
                error = QString::fromUtf8(_STR_OutputWrite).arg(settings().fileName, QString());
        } catch (const std::bad_alloc &) {
            error = QString::fromUtf8(_STR_OutputMemory).arg(settings().fileName);
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
    }
    if (!error.isEmpty()) {
        showError(error);
        // A missing file name sends the focus to the field that needs it, and the dialog stays
        // open.
        if (error == QString::fromUtf8(_STR_PrintNoFileName))
            m_fileName->setFocus();
        return;
    }
    // Clears any earlier message before the dialog closes.
    showError({});
    QDialog::accept();
}
