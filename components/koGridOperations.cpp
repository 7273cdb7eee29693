/*
 * Supplies the export and print operations of the grids' header menu. TkoGridExport maps its kind
 * to a caption, an extension, a file filter and one exporter call. DoExport asks for a file name
 * through the replaceable GetSaveFileName, adds the extension when needed, exports, and reports
 * the outcome with message dialogs. A static registration object adds one menu entry per export
 * kind and one for printing when the library is loaded. It removes them again when the object is
 * destroyed.
 */
#include "koGridOperations.h"

#include "koFileDialogs.h"
#include "koFormHeader.h"
#include "koResStrComp.h"

#include <koApplicationServices.h>
#include <koGridExporter.h>
#include <koGridHeaderOperations.h>
#include <koGridView.h>
#include <koMsgDlg.h>
#include <koProgramTitle.h>

#include <QFileInfo>

std::function<QString(QWidget *, const QString &)> TkoGridExport::GetSaveFileName =
    [](QWidget *aParent, const QString &aFilter) {
        // The default chooser always opens with the dialog caption "Export" and no preset file
        // name.
        return koGetSaveFileName(aParent, QStringLiteral("Export"), QString(), aFilter);
    };

QString TkoGridExport::Caption() const
{
    switch (m_kind) {
    case TkoGridExportKind::Excel: return QString::fromUtf8(_STR_ExportToExcel);
    case TkoGridExportKind::Html: return QString::fromUtf8(_STR_ExportToHtml);
    case TkoGridExportKind::Text: return QString::fromUtf8(_STR_ExportToText);
    case TkoGridExportKind::PDF: return QString::fromUtf8(_STR_ExportToPDF);
    }
    return {};
}

QString TkoGridExport::Extension() const
{
    switch (m_kind) {
    case TkoGridExportKind::Excel: return QStringLiteral("xlsx");
    case TkoGridExportKind::Html: return QStringLiteral("html");
    case TkoGridExportKind::Text: return QStringLiteral("txt");
    case TkoGridExportKind::PDF: return QStringLiteral("pdf");
    }
    return {};
}

QString TkoGridExport::FileFilter() const
{
    // HTML is filtered under the plain name "HTML"; the other kinds use their menu caption.
    const QString name = m_kind == TkoGridExportKind::Html ? QStringLiteral("HTML") : Caption();
    return QStringLiteral("%1 (*.%2)").arg(name, Extension());
}

bool TkoGridExport::ExportTo(GridView *aView, const QString &aFileName, QString *aError)
{
    switch (m_kind) {
    case TkoGridExportKind::Excel: return GridExporter::ExportXlsx(*aView, aFileName, aError);
    case TkoGridExportKind::Html: return GridExporter::ExportHtml(*aView, aFileName, aError);
    case TkoGridExportKind::Text: return GridExporter::ExportText(*aView, aFileName, aError);
    case TkoGridExportKind::PDF: return GridExporter::ExportPdf(*aView, aFileName, nullptr, aError);
    }
    // Reached only for a value outside the enumeration.
    return false;
}

void TkoGridExport::DoExport(GridView *aView)
{
    // With no view or with the chooser set to null, nothing happens and no dialog appears.
    if (!aView || !GetSaveFileName)
        return;
    QString fileName = GetSaveFileName(aView->window(), FileFilter());
    if (fileName.isEmpty())
        return;
    // The extension is added only when the name does not already end with it and its last path
    // part has no dot. So "report" becomes "report.xlsx", while "report.csv" is kept as typed,
    // even for an Excel export.
    if (!fileName.endsWith(QLatin1Char('.') + Extension(), Qt::CaseInsensitive) && !QFileInfo(fileName).fileName().contains(QLatin1Char('.')))
        fileName += QLatin1Char('.') + Extension();
    QString error;
    const QString title = koProgramTitle();
    // A failure shows the exporter's message; success is silent except for PDF.
    if (!ExportTo(aView, fileName, &error)) {
        ShowMsgDlg(title, error, mtError, TkoMsgDlgButtons{mbOK});
        return;
    }
    if (m_kind == TkoGridExportKind::PDF)
        ShowMsgDlg(title, QString::fromUtf8(_STR_ExportToFileFinished).arg(fileName), mtInformation,
                   TkoMsgDlgButtons{mbOK});
}

void TkoGridPrint::DoPrint(GridView *aView)
{
    if (aView)
        GridPrinter::Preview(GridSheetOf(*aView), koPrintTitleOf(aView), aView->window());
}

QString koPrintTitleOf(const QWidget *aList)
{
    const QWidget *window = aList ? aList->window() : nullptr;
    if (!window)
        return koProgramTitle();
    // The first form header found with a caption that is not blank wins; the window title is used
    // only when no header has one.
    for (const TkoFormHeader *header : window->findChildren<TkoFormHeader *>()) {
        if (!header->HeaderCaption().trimmed().isEmpty())
            return header->HeaderCaption();
    }
    return window->windowTitle().trimmed().isEmpty() ? koProgramTitle() : window->windowTitle();
}

namespace {
// The entries this library gave the grid layer's header menu. A static object of this library: its destructor
// takes them back when the library is finalized, before its code is unmapped.
class GridOperationsRegistration
{
public:
    GridOperationsRegistration() { Register(); }
    ~GridOperationsRegistration()
    {
        for (int id : m_ids)
            RemoveGridHeaderOperation(id);
    }
    void Register()
    {
        // A non-empty id list means the entries are already in the menu, so a second call adds no
        // duplicates.
        if (!m_ids.isEmpty())
            return;
        const QString submenu = QString::fromUtf8(_STR_koGridExportSubMenu);
        for (TkoGridExportKind kind : {TkoGridExportKind::Excel, TkoGridExportKind::Html, TkoGridExportKind::Text,
                                       TkoGridExportKind::PDF})
            m_ids << AddGridHeaderOperation({TkoGridExport(kind).Caption(), submenu,
                                                  [kind](GridView *view) { TkoGridExport(kind).DoExport(view); }});
        m_ids << AddGridHeaderOperation(
            {QString::fromUtf8(_STR_GridPrint), QString(), [](GridView *view) { TkoGridPrint::DoPrint(view); }});
    }

private:
    Q_DISABLE_COPY_MOVE(GridOperationsRegistration)
    QList<int> m_ids;
};

// The operations exist as soon as the library is loaded, as the grids of every form expect them.
GridOperationsRegistration gridOperations;
} // namespace

void RegisterGridOperations()
{
    // The static object's constructor has normally registered already, so this call usually
    // returns at once.
    gridOperations.Register();
}
