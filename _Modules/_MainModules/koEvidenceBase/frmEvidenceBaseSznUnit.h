#pragma once

#include <koFormDataController.h>
#include <koListForm.h>
#include <koProgressIntfUnit.h>
#include <koSheetUtils.h>

#include <functional>

class DataSet;
class QAction;
class TkoDataSource;
class TkoGrid;
class TkoLookupComboBox;
class TkoMemo;
class TkoPanelRC;
class TkoSheetCollection;
class TkoSpinEdit;
class TkoTextEdit;
class QPrinter;

// The controller of the records lists. The account of a record is made or regrouped while the record is being
// saved; when the save then fails, that account work is undone, so a failed save leaves neither a record nor an
// account behind. A deletion that fails half-way reads the list again.
class TkoEvidenceFormDataController : public TkoFormDataController
{
    Q_OBJECT

public:
    using TkoFormDataController::TkoFormDataController;

    // Undoes the account work of a save that did not go through.
    std::function<void()> OnUndoAccountWork;

    void OnClickPost(QObject *aSender) override;
    void OnClickDel(QObject *aSender) override;
};

// The list window of one records table: the grid, the detail sheet with the current record's editors in two
// columns, the sheets other modules registered, the commands of the records and, in selection mode, OK and
// "Storno".
class TfrmEvidenceBaseSzn : public TkoListForm, public IkoGetFormDataController
{
    Q_OBJECT
    Q_INTERFACES(IkoGetFormDataController)

public:
    TkoFormDataController *GetFormDataController() override { return fdcSzn; }
    DataSet *DataSetSzn() const;

    QAction *mnuReports = nullptr;

protected:
    TfrmEvidenceBaseSzn(QWidget *aParent, const QString &aName, const QString &aTableName, const QString &aHeader,
                        const QString &aDetailCaption, TkoSheetCollection *aSheets);

    TkoTextEdit *AddText(const QString &aLabel, const QString &aField, int aMaxLength);
    void AddColumn(const QString &aField, const QString &aCaption, GridCellKind aKind = GridCellKind::Text);
    void AddLookupColumn(const QString &aName, const QString &aField, const QString &aCaption,
                         const QString &aTextField);
    // The rights of the logged-in user on the list, in normal and in selection mode alike: a user who is no
    // administrator and has aOwnRight sees only the own record; records are created, changed and deleted only
    // with the whole right of the list (aListRight without aOwnRight).
    void ApplyRights(const QString &aListRight, const QString &aOwnRight);
    bool MayEdit() const { return m_mayEdit; }

    void FirstShown() override;

private:
    bool m_mayEdit = false;
};

// The employees and students lists: each record may have a user account.
class TfrmEvidenceBasePersons : public TfrmEvidenceBaseSzn
{
    Q_OBJECT

public:
    ~TfrmEvidenceBasePersons() override;

    TkoPanelRC *pnlRodneCislo = nullptr;
    TkoLookupComboBox *dtGroupID = nullptr;
    TkoMemo *dtPopis = nullptr;
    QAction *mnuNewPassword = nullptr;

    // Prints the login sheet; tests replace it. True when printed.
    static std::function<bool(QWidget *aParent, const QString &aText)> PrintLoginSheet;

    // Gives the current record's account a new password and shows it (administrators only).
    void NewPassword();

protected:
    TfrmEvidenceBasePersons(QWidget *aParent, const QString &aName, const QString &aTableName, const QString &aHeader,
                            const QString &aDetailCaption, TkoSheetCollection *aSheets);

    // Whether a new record gets an account (employees always; students in the mode of own accounts).
    virtual bool RecordsHaveAccounts() = 0;
    void AddPersonEditors(bool aWithTitle);
    void WirePersonEvents();

    // Every group but the administrators' (the captions of the grid) and the groups the user may give (the
    // editor's list).
    TkoDataSource *m_srcGroups = nullptr;
    TkoDataSource *m_srcGivableGroups = nullptr;

private:
    void SaveAccount();
    void UndoAccountWork();
    void AccountWorkDone();
    void DeleteRecord(DataSet *aDataSet, int32_t aID, bool &aAllow);
    void ShowLogin(const QString &aLogin, const QString &aPassword);

    int32_t m_loadedGroupID = -1;
    int32_t m_createdUserID = -1;
    int32_t m_regroupedUserID = -1;
    int32_t m_regroupedFrom = -1;
    QString m_createdLogin;
    QString m_createdPassword;
};

class TfrmEvidenceBaseSznZam : public TfrmEvidenceBasePersons
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmEvidenceBaseSznZam(QWidget *aParent = nullptr);

    TkoTextEdit *dtJmeno = nullptr;

protected:
    bool RecordsHaveAccounts() override { return true; }
    void showEvent(QShowEvent *aEvent) override;
};

class TfrmEvidenceBaseSznStudentu : public TfrmEvidenceBasePersons
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmEvidenceBaseSznStudentu(QWidget *aParent = nullptr);

    TkoTextEdit *dtJmeno = nullptr;
    TkoLookupComboBox *dtTridaID = nullptr;
    QAction *mnuImport = nullptr;

protected:
    bool RecordsHaveAccounts() override;
    void showEvent(QShowEvent *aEvent) override;

private:
    bool ValidateRodneCislo();
    TkoDataSource *m_srcTrid = nullptr;
};

class TfrmEvidenceBaseSznTrid : public TfrmEvidenceBaseSzn
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmEvidenceBaseSznTrid(QWidget *aParent = nullptr);

    TkoSpinEdit *dtRocnik = nullptr;
    TkoTextEdit *dtOznaceni = nullptr;
    TkoLookupComboBox *dtTridniUcitelID = nullptr;
    TkoMemo *dtPopis = nullptr;

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    TkoDataSource *m_srcZam = nullptr;
};

// The "Studenti" sheet of the classes list: the students of the current class, read-only.
class TframeEvidenceBaseSznStudentu : public QWidget, public IkoSheetFrame
{
    Q_OBJECT
    Q_INTERFACES(IkoSheetFrame)

public:
    Q_INVOKABLE explicit TframeEvidenceBaseSznStudentu(QWidget *aParent = nullptr);
    ~TframeEvidenceBaseSznStudentu() override;

    void UpdateContent(int32_t aID) override;
    QString GetCaption() override;
    void AttachToFormSaver(QObject *aFormSaver) override;

    TkoGrid *grdSznStudentu = nullptr;

private:
    TkoDataSource *m_source = nullptr;
    TkoFormDataController *m_controller = nullptr;
};

// The login name made from a surname: letters without their diacritics and digits, lower case, at most twenty
// characters; aFallback when nothing is left.
Q_DECL_EXPORT QString koLoginBaseName(const QString &aSurname, const QString &aFallback);
