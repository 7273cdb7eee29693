#pragma once

#include "koCompExport.h"

#include <QString>

#include <functional>

class GridView;
class QWidget;

// The grid operations of the header pop-up menu: export of the grid's content (groups expanded, all records) to
// Excel, HTML, text and PDF files under the submenu "Exportovat do", and the print preview. They are registered
// with every grid's header menu when the library is loaded.
enum class TkoGridExportKind { Excel, Html, Text, PDF };

class KOCOMP_EXPORT TkoGridExport
{
public:
    explicit TkoGridExport(TkoGridExportKind aKind) : m_kind(aKind) {}
    virtual ~TkoGridExport() = default;

    TkoGridExportKind Kind() const { return m_kind; }
    QString Caption() const;
    // "Excel (*.xlsx)", "HTML (*.html)", "Text (*.txt)" or "PDF (*.pdf)".
    QString FileFilter() const;
    QString Extension() const;
    // Asks for the file name and exports; nothing when the question is cancelled. Errors are shown, never as
    // success; a PDF ends with the message naming the file.
    void DoExport(GridView *aView);
    // Exports to the file without asking; false with a Czech message in aError on failure.
    bool ExportTo(GridView *aView, const QString &aFileName, QString *aError = nullptr);

    // The file choice; QFileDialog by default, replaced by tests and the command-script mode.
    static std::function<QString(QWidget *aParent, const QString &aFilter)> GetSaveFileName;

private:
    TkoGridExportKind m_kind;
};

class KOCOMP_EXPORT TkoGridExportExcel : public TkoGridExport
{
public:
    TkoGridExportExcel() : TkoGridExport(TkoGridExportKind::Excel) {}
};

class KOCOMP_EXPORT TkoGridExportHtml : public TkoGridExport
{
public:
    TkoGridExportHtml() : TkoGridExport(TkoGridExportKind::Html) {}
};

class KOCOMP_EXPORT TkoGridExportText : public TkoGridExport
{
public:
    TkoGridExportText() : TkoGridExport(TkoGridExportKind::Text) {}
};

class KOCOMP_EXPORT TkoGridExportPDF : public TkoGridExport
{
public:
    TkoGridExportPDF() : TkoGridExport(TkoGridExportKind::PDF) {}
};

class KOCOMP_EXPORT TkoGridPrint
{
public:
    // The print preview of the grid (A4, maximized, modal).
    static void DoPrint(GridView *aView);
};

// Registers the six operations with the grid layer's header menu; done once when koComp is loaded.
KOCOMP_EXPORT void RegisterGridOperations();

// The title printed above a list and on its preview window: the caption of the form header of the window that
// holds it, else that window's title, else the program's title.
KOCOMP_EXPORT QString koPrintTitleOf(const QWidget *aList);
