#pragma once

#include "koVyukaIntfUnit.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class TkoFormHeader;
class TkoWizard;

// The export wizard: one thematic unit, with or without its sub-units, into a ".tem" archive. The archive is
// written completely or not at all; an existing destination is replaced only after the person agreed.
class KOVYUKA_INTF TfrmVyukaTemCelkyExport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmVyukaTemCelkyExport(QWidget *aParent = nullptr);
    ~TfrmVyukaTemCelkyExport() override;

    // The unit focused when the source page is first shown (-1: the first one).
    void SetPreselectedID(int32_t aID) { m_preselectedID = aID; }

    // The save dialog: the chosen path, empty when cancelled (tests replace it).
    static std::function<QString(QWidget *aParent, const QString &aProposed)> GetSaveFileName;

    enum Pages { pageWelcome, pageSource, pageDest, pagePreparedForExport, pageExporting, pageFinished };

    TkoFormHeader *Header;
    TkoWizard *wzrdExport;
    QTreeWidget *tlTemCelky;
    QCheckBox *cbIncludeSub;
    QRadioButton *dtExportToFile;
    QLineEdit *dtDestFileName;
    QToolButton *btnDestFileName;
    QLabel *lblTemCelek;
    QLabel *lblIncludeSub;
    QLabel *lblDest;
    QProgressBar *pbMain;
    QProgressBar *pbTask;
    QLabel *lblResult;

private:
    QWidget *CreateWelcome();
    QWidget *CreateSource();
    QWidget *CreateDest();
    QWidget *CreatePrepared();
    QWidget *CreateExporting();
    QWidget *CreateFinished();
    void EnterPage(int aPage);
    int NextPage(int aFrom, int aProposed);
    void UpdatePageDest();
    void ChooseDestination();
    // Whether the destination may be written: a new file, or one the person agreed to replace.
    bool ConfirmOverwrite();
    void DoExport();

    int32_t m_preselectedID = -1;
    // The path whose replacement the person confirmed in the save dialog.
    QString m_confirmedPath;
};
