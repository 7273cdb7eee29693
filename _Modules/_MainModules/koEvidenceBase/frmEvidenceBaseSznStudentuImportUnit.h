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
class Q_DECL_EXPORT TfrmEvidenceBaseSznStudentuImport : public QDialog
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
    // What was cut to its column's length (said, not refused).
    QLabel *lblCut = nullptr;
    // The encoding a text file was read in; shown for text files only, a choice reads the file again in it.
    QLabel *lblEncoding = nullptr;
    QComboBox *cbEncoding = nullptr;
    QComboBox *dtGroup = nullptr;
    QRadioButton *rbUpdate = nullptr;
    QRadioButton *rbReplace = nullptr;
    QProgressBar *pbMain = nullptr;
    QTableWidget *grdSummary = nullptr;
    TkoButton *btnPrint = nullptr;
    // The table of an Access database with more than one; shown only then.
    QLabel *lblTable = nullptr;
    QComboBox *cbTable = nullptr;

    // Reads the list; false (with the message shown) when it cannot be used.
    bool LoadTable(const TkoImportTable &aTable);
    // Reads the list from a file of any of the formats read (an Access database: its first table, the others
    // offered in cbTable); false (with one message shown, nothing kept of an earlier list) when it cannot be read.
    bool LoadFile(const QString &aFileName);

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

    void LoadAccessTable(const QString &aTable);
    void ShowEncoding(const QString &aEncoding);
    void ClearList();

    QString m_accessFile;
    // The text file read, while its encoding may be chosen.
    QString m_textFile;
    QList<TkoImportedStudent> m_rows;
    QList<TkoImportedStudent> m_imported;
    bool m_printed = false;
    bool m_imported_ok = false;
    int m_pageImporting = -1;
    int m_pageFinish = -1;
};

