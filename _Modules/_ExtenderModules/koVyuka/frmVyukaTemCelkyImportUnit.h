#pragma once

#include "koVyukaArchive.h"
#include "koVyukaIntfUnit.h"
#include "koVyukaQDB.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QWidget;
class TkoFormHeader;
class TkoWizard;

// The import wizard: a thematic-unit archive recognised by its content, read and checked whole, its unit
// tree shown and, when its root unit is already in the database, the choice how to merge; the destination
// when imported as new; then the merge with progress.
class KOVYUKA_INTF TfrmVyukaTemCelkyImport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmVyukaTemCelkyImport(QWidget *aParent = nullptr);
    ~TfrmVyukaTemCelkyImport() override;

    // The open dialog: the chosen path, empty when cancelled (tests replace it).
    static std::function<QString(QWidget *aParent)> GetOpenFileName;

    enum Pages
    {
        pageWelcome,
        pageSelectSource,
        pageContent,
        pageSelectDestination,
        pagePreparedToImport,
        pageImporting,
        pageFinish
    };

    TkoFormHeader *Header;
    TkoWizard *wzrdImport;
    QLineEdit *dtSourceFileName;
    QToolButton *btnSourceFileName;
    QWidget *pnlImportFileInfo;
    QLabel *lblFileName;
    QLabel *lblProduct;
    QLabel *lblVersion;
    QLabel *lblRefused;
    QLabel *lblAnalyzing;
    QTreeWidget *tlSourceTemCelky;
    QWidget *pnlImportTypeSelect;
    QRadioButton *rbImportAsNew;
    QRadioButton *rbImportUpdate;
    QRadioButton *rbImportRewrite;
    QTreeWidget *twTemCelky;
    QCheckBox *cbImportAsRoot;
    QLabel *lblPrepared;
    QLabel *lblTemCelek;
    QProgressBar *pbMain;
    QProgressBar *pbTask;
    QLabel *lblResult;

    TkoVyukaImportMode ImportMode() const;
    // Imports the read question database of the older testing product under the chosen destination, one
    // transaction per unit; a unit that fails is reported and skipped. Returns the text of the finish page.
    QString ImportDatabaze(const QString &aVersion);

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    QWidget *CreateWelcome();
    QWidget *CreateSelectSource();
    QWidget *CreateContent();
    QWidget *CreateSelectDestination();
    QWidget *CreatePrepared();
    QWidget *CreateImporting();
    QWidget *CreateFinish();
    void EnterPage(int aPage);
    int NextPage(int aFrom, int aProposed);
    int BackPage(int aFrom, int aProposed);
    // Recognises the file of the edit and fills the information panel; true when it can be imported.
    bool ParseAndCheckFile(bool aTellRefusal);
    void ChooseSource();
    // Reads and checks the whole archive; false (after the message) when it cannot be read.
    bool Analyse();
    void UpdateImportModeControls();
    // Asks before a rewrite that would remove rows; false when the person declines.
    bool ConfirmRewrite();
    void DoImport();

    bool m_valid = false;
    QString m_sourceFile;
    QString m_analysedFile;
    std::unique_ptr<TkoVyukaArchiveContent> m_content;
    bool m_questionDatabase = false; // the chosen file is a question database, not an archive
    std::unique_ptr<TkoVyukaQDB> m_qdb;
    int32_t m_existingRoot = -1;
};
