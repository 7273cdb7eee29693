#pragma once

#include "koEvidenceBaseImportReader.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QTableWidget;
class TkoButton;
class TkoWizard;

// One student of the imported list, and the login made for it.
struct TkoImportedStudent
{
    int SourceRow = 0; // 1-based row of the file (after the header)
    QString Jmeno, Prijmeni, Ulice, Mesto, PSC, RodneCislo, Mobil, Telefon, EMail, Trida, Stat;
    QDate DatumNarozeni;
    QString Login, Password;
};

// The student import wizard: a list from a file or the clipboard, the group and the mode (add the new students,
// or replace the list), the import itself (one transaction; accounts made with it and removed again when it
// fails), and the overview of the logins and passwords made, with their printout.
class TfrmEvidenceBaseSznStudentuImport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmEvidenceBaseSznStudentuImport(QWidget *aParent = nullptr);
    ~TfrmEvidenceBaseSznStudentuImport() override;

    TkoWizard *wzrdImport = nullptr;
    TkoButton *btnFileImport = nullptr;
    TkoButton *btnClipboard = nullptr;
    QTableWidget *grdPreview = nullptr;
    QLabel *lblProblems = nullptr;
    QComboBox *dtGroup = nullptr;
    QRadioButton *rbUpdate = nullptr;
    QRadioButton *rbReplace = nullptr;
    QProgressBar *pbMain = nullptr;
    QTableWidget *grdSummary = nullptr;
    TkoButton *btnPrint = nullptr;

    // Reads the list; false (with the message shown) when it cannot be used.
    bool LoadTable(const TkoImportTable &aTable);

private:
    QWidget *BuildWelcome();
    QWidget *BuildSelectSource();
    QWidget *BuildContent();
    QWidget *BuildImporting();
    QWidget *BuildFinish();
    void LoadFromFile();
    void LoadFromClipboard();
    bool ConfirmReplace();
    void DoImport();
    int GetTridaID(const QString &aText, QHash<QString, int> &aKnown);
    void ShowSummary();
    void PrintLogins();
    bool FinishAllowed();

    QList<TkoImportedStudent> m_rows;
    QList<TkoImportedStudent> m_imported;
    bool m_printed = false;
    bool m_imported_ok = false;
    int m_pageImporting = -1;
    int m_pageFinish = -1;
};

