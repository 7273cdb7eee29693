/*
 * Builds the list windows for employees, students and classes on one shared list form, and a frame
 * that lists the students of one class. For employees and students each record is tied to a user
 * account, and the record's save drives the account work. SaveAccount runs before the post and
 * makes or regroups the account. AccountWorkDone runs once the post has passed and shows any new
 * login. UndoAccountWork reverses the account work when the post throws or leaves the record in
 * editing, and TkoEvidenceFormDataController::OnClickPost triggers that. Rights are applied on
 * each show, and they filter the list to the user's own records when only the own-record right is
 * held.
 */
#include "frmEvidenceBaseSznUnit.h"

#include "frmEvidenceBaseSznStudentuImportUnit.h"
#include "koEvidenceBaseIntfUnit.h"
#include "koEvidenceBaseResourceUnit.h"
#include "koEvidenceBaseUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koException.h>
#include <koGrid.h>
#include <koLookupComboBox.h>
#include <koMemo.h>
#include <koPageControl.h>
#include <koPanel.h>
#include <koPanelRC.h>
#include <koProgressIntfUnit.h>
#include <koRodneCislo.h>
#include <koSheetCollection.h>
#include <koSpinEdit.h>
#include <koTextEdit.h>

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The account logic reads both fields through intOf, so a missing or null value reaches it as -1.
const QString fieldUserID = QStringLiteral("UserID");
const QString fieldGroupID = QStringLiteral("GroupID");

// Gives -1 for a null dataset, an unknown field or a null value, so callers test only for -1; that
// is the same marker SaveAccount writes into UserID for "no account".
int32_t intOf(DataSet *aDataSet, const QString &aField)
{
    Field *field = aDataSet ? aDataSet->FindField(aField) : nullptr;
    return !field || field->IsNull() ? -1 : field->AsInteger();
}

void showError(QWidget *aForm, const std::exception &aError)
{
    // The exception text is read as UTF-8, and the dialog takes the form's own title.
    ShowMsgDlg(aForm->windowTitle(), QString::fromUtf8(aError.what()), mtError, {mbOK});
}

// This is the default of the PrintLoginSheet hook. It returns false when the print dialog is
// cancelled and prints nothing then; otherwise it prints the sheet title, a blank line and the
// given text as plain text.
bool printLoginSheetWithDialog(QWidget *aParent, const QString &aText)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, aParent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QTextDocument document;
    document.setPlainText(QString::fromUtf8(_STR_EB_LoginSheetTitle) + QStringLiteral("\n\n") + aText);
    document.print(&printer);
    return true;
}

} // namespace

// NFKD splits an accented letter into its base letter and a combining mark, and the ASCII filter
// below then drops the mark. For example, "Dvořák-Nová" becomes "dvoraknova". The result holds at
// most 20 characters, and a surname that keeps nothing, such as an empty one, gives aFallback.
QString koLoginBaseName(const QString &aSurname, const QString &aFallback)
{
    QString base;
    for (const QChar ch : aSurname.normalized(QString::NormalizationForm_KD)) {
        // The length is checked before each character is added, so base stops at exactly 20 kept
        // characters.
        if (base.size() >= 20)
            break;
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9'))
            base += ch.toLower();
    }
    return base.isEmpty() ? aFallback : base;
}

// --- the controller ---

void TkoEvidenceFormDataController::OnClickPost(QObject *aSender)
{
    // When the base post throws, the account work already done for the record is undone before the
    // error goes on. Without this, an account made in SaveAccount would stay with no record
    // pointing at it.
    try {
        TkoFormDataController::OnClickPost(aSender);
    } catch (...) {
        if (OnUndoAccountWork)
            OnUndoAccountWork();
        throw;
    }
    // A refused post leaves the record in editing: what was done for its account goes back.
    DataSet *ds = GetDataSet();
    if (ds && ds->IsEditing() && OnUndoAccountWork)
        OnUndoAccountWork();
}

void TkoEvidenceFormDataController::OnClickDel(QObject *aSender)
{
    // When a delete fails, the dataset is refreshed so the grid shows what is really stored, and
    // UpdateAfterMove runs before the error is rethrown.
    try {
        TkoFormDataController::OnClickDel(aSender);
    } catch (...) {
        if (DataSet *ds = GetDataSet())
            ds->Refresh();
        UpdateAfterMove();
        throw;
    }
}

// --- the list window ---

namespace {

// This is the setup shared by every list window here: six detail rows per column, and a controller
// factory. The factory makes each window's fdcSzn a TkoEvidenceFormDataController, which the
// static_cast in WirePersonEvents relies on.
TkoListFormSetup listSetup(const QString &aName, const QString &aTableName, const QString &aHeader,
                           const QString &aDetailCaption)
{
    TkoListFormSetup setup(aName, aTableName, aHeader, aDetailCaption, QStringLiteral("koEvidenceBase"),
                           koEvidenceBase);
    setup.DetailRowsPerColumn = 6;
    setup.DetailStretch = 2;
    setup.MakeController = [](QObject *aParent) { return new TkoEvidenceFormDataController(aParent); };
    return setup;
}

} // namespace

TfrmEvidenceBaseSzn::TfrmEvidenceBaseSzn(QWidget *aParent, const QString &aName, const QString &aTableName,
                                         const QString &aHeader, const QString &aDetailCaption,
                                         TkoSheetCollection *aSheets)
    : TkoListForm(aParent, listSetup(aName, aTableName, aHeader, aDetailCaption))
{
    setWindowTitle(QString::fromUtf8(_STR_EB_FormCaption));
    Pages()->SetSheetCollection(aSheets);
    // F8 marks records as selected, and selected records are drawn in yellow. DeleteRecord removes
    // a deleted record from this selection.
    fdcSzn->SetAllowF8Selection(true);
    fdcSzn->SelectedHignlightColor = Qt::yellow;
    mnuReports = AddCommand("mnuReports", QStringLiteral("Tiskové sestavy"));
    AddPrintCommand(mnuReports);
    // The school has no reports of these lists yet: the entries stay, without an action.
    for (QAction *print : {mnuPrintList, mnuPrintRecord, mnuReports})
        print->setEnabled(false);
    viewSzn->SetIncSearchColumn(1);
    resize(1060, 680);
}

DataSet *TfrmEvidenceBaseSzn::DataSetSzn() const
{
    return srcSzn->GetDataSet();
}

// The editor is named "dt" plus the field, for example "dtPrijmeni". aMaxLength limits what can be
// typed into the field.
TkoTextEdit *TfrmEvidenceBaseSzn::AddText(const QString &aLabel, const QString &aField, int aMaxLength)
{
    auto *edit = new TkoTextEdit(pnlDetail);
    edit->setObjectName(QStringLiteral("dt") + aField);
    edit->SetFieldName(aField);
    edit->setMaxLength(aMaxLength);
    AddDetailRow(aLabel, edit);
    return edit;
}

// The ID column gets width 50, and date columns and the birth number get 112. Every other column
// keeps GridColumn's default width.
void TfrmEvidenceBaseSzn::AddColumn(const QString &aField, const QString &aCaption, GridCellKind aKind)
{
    GridColumn column(QStringLiteral("col") + aField, aField, aCaption, aKind);
    if (aField == u"ID")
        column.width = 50;
    else if (aKind == GridCellKind::Date || aField == u"RodneCislo")
        column.width = 112;
    viewSzn->AddColumn(column);
}

void TfrmEvidenceBaseSzn::AddLookupColumn(const QString &aName, const QString &aField, const QString &aCaption,
                                          const QString &aTextField)
{
    // The column holds an ID and shows aTextField of the source that is later bound to aName by
    // BindLookup.
    GridColumn column(aName, aField, aCaption, GridCellKind::Lookup);
    column.lookupTextField = aTextField;
    viewSzn->AddColumn(column);
}

void TfrmEvidenceBaseSzn::ApplyRights(const QString &aListRight, const QString &aOwnRight)
{
    // Without the whole-list right, the controller's buttons act only on the user's own records.
    m_mayEdit = TkoEvidenceBase::HoldsWholeListRight(aListRight, aOwnRight);
    fdcSzn->OnlyOwnRecordButtons = !m_mayEdit;
    DataSet *ds = DataSetSzn();
    if (ds) {
        // The list is filtered only when an own-record right is named, the user is not an
        // administrator, and that right is allowed. Classes pass an empty own right, so their list
        // is never filtered. In every other case the filter is switched off, so a change of rights
        // between shows takes effect.
        const bool ownOnly = !aOwnRight.isEmpty() && !koAppServices->GetCurrentUserIsAdmin()
                             && koAppServices->FunctionIsAllowed(koEvidenceBase, QStringLiteral("koEvidenceBase"),
                                                                 aOwnRight);
        if (ownOnly) {
            ds->SetFilter(QStringLiteral("UserID = %1").arg(koAppServices->GetCurrentUserID()));
            ds->SetFiltered(true);
        } else {
            ds->SetFiltered(false);
        }
    }
    fdcSzn->UpdateButtons();
}

void TfrmEvidenceBaseSzn::FirstShown()
{
    // The module's progress indicator is closed once the window has first appeared.
    if (koProgressIntf)
        koProgressIntf->Close(koEvidenceBase);
}

// --- persons with accounts ---

std::function<bool(QWidget *, const QString &)> TfrmEvidenceBasePersons::PrintLoginSheet = printLoginSheetWithDialog;

TfrmEvidenceBasePersons::TfrmEvidenceBasePersons(QWidget *aParent, const QString &aName, const QString &aTableName,
                                                 const QString &aHeader, const QString &aDetailCaption,
                                                 TkoSheetCollection *aSheets)
    : TfrmEvidenceBaseSzn(aParent, aName, aTableName, aHeader, aDetailCaption, aSheets)
{
    // The groups are read with the current user's rights: the administrators' group only for administrators.
    m_srcGroups = new TkoDataSource(this);
    m_srcGroups->setObjectName(QStringLiteral("srcSznGroupsLookup"));
    m_srcGroups->TakeDataSet(koAppServices->TableOpenSznGroups(koEvidenceBase));
    m_srcGivableGroups = new TkoDataSource(this);
    m_srcGivableGroups->setObjectName(QStringLiteral("srcGivableGroupsLookup"));
    auto givable = koAppServices->TableOpenSznGroups(koEvidenceBase);
    if (givable && !koAppServices->GetCurrentUserIsAdmin()) {
        QStringList ids;
        // For a non-administrator, only the groups that GroupMayBeGiven allows are kept, each as
        // "ID = n", joined with "or". For example, "ID = 3 or ID = 7".
        for (givable->First(); !givable->Eof(); givable->Next()) {
            const int32_t id = givable->FieldByName(QStringLiteral("ID"))->AsInteger();
            if (koAppServices->GroupMayBeGiven(koEvidenceBase, id))
                ids << QStringLiteral("ID = %1").arg(id);
        }
        // When no group may be given, "ID <> ID" matches no row, so the group editor offers
        // nothing instead of everything.
        givable->SetFilter(ids.isEmpty() ? QStringLiteral("ID <> ID") : ids.join(QStringLiteral(" or ")));
        givable->SetFiltered(true);
        // Moves the cursor to the first row the filter lets through.
        givable->First();
    }
    m_srcGivableGroups->TakeDataSet(std::move(givable));
    mnuNewPassword = AddCommand("mnuNewPassword", QString::fromUtf8(_STR_EB_NewPassword));
    // Only administrators see the command that resets a password.
    mnuNewPassword->setVisible(koAppServices->GetCurrentUserIsAdmin());
    ToolBar()->addSeparator();
    ToolBar()->addAction(mnuNewPassword);
    connect(mnuNewPassword, &QAction::triggered, this, [this] { NewPassword(); });
}

TfrmEvidenceBasePersons::~TfrmEvidenceBasePersons() = default;

void TfrmEvidenceBasePersons::AddPersonEditors(bool aWithTitle)
{
    // This is the order of the detail rows. The title row is added only when aWithTitle is set, as
    // the employees' form does.
    AddText(QStringLiteral("Příj&mení"), QStringLiteral("Prijmeni"), 30);
    if (aWithTitle)
        AddText(QStringLiteral("&Titul"), QStringLiteral("Titul"), 20);
    AddText(QStringLiteral("&Ulice"), QStringLiteral("Ulice"), 50);
    AddText(QStringLiteral("&PSČ"), QStringLiteral("PSC"), 6);
    AddText(QStringLiteral("&Město"), QStringLiteral("Mesto"), 50);
    AddText(QStringLiteral("&Stát"), QStringLiteral("Stat"), 50);
    AddText(QStringLiteral("Te&lefon"), QStringLiteral("Telefon"), 50);
    AddText(QStringLiteral("M&obil"), QStringLiteral("Mobil"), 50);
    AddText(QStringLiteral("&EMail"), QStringLiteral("EMail"), 70);
}

void TfrmEvidenceBasePersons::WirePersonEvents()
{
    // The birth-number panel and the note are placed by hand at grid rows 6 and 7 of the detail
    // layout, four columns wide. So the rows added by AddDetailRow must already fill the rows
    // above.
    auto *grid = static_cast<QGridLayout *>(pnlDetail->layout());
    pnlRodneCislo = new TkoPanelRC(pnlDetail);
    pnlRodneCislo->setObjectName(QStringLiteral("pnlRodneCislo"));
    pnlRodneCislo->SetFieldNameRodneCislo(QStringLiteral("RodneCislo"));
    pnlRodneCislo->SetFieldNameDatumNarozeni(QStringLiteral("DatumNarozeni"));
    pnlRodneCislo->cbCheck()->setChecked(true);
    pnlRodneCislo->setToolTip(QStringLiteral("Panel rodného čísla - pro vypnutí kontroly zadaného rodného čísla "
                                             "zrušte zatrhnutí pole vlevo."));
    grid->addWidget(pnlRodneCislo, 6, 0, 1, 4);
    auto *note = new QLabel(QStringLiteral("Poznámka"), pnlDetail);
    grid->addWidget(note, 7, 0, Qt::AlignTop);
    dtPopis = new TkoMemo(pnlDetail);
    dtPopis->setObjectName(QStringLiteral("dtPopis"));
    dtPopis->SetFieldName(QStringLiteral("Popis"));
    dtPopis->setMinimumHeight(48);
    dtPopis->setMaximumHeight(96);
    note->setBuddy(dtPopis);
    grid->addWidget(dtPopis, 7, 1, 1, 3);

    // The group the record had when loaded is kept so that SaveAccount can tell whether the group
    // was changed. It is -1 for an empty list or a new record.
    fdcSzn->OnLoadEditControls = [this](QObject *) {
        DataSet *ds = DataSetSzn();
        pnlRodneCislo->LoadData(ds);
        m_loadedGroupID = ds && !ds->IsEmpty() && ds->State() != DataSetState::Insert ? intOf(ds, fieldGroupID) : -1;
    };
    fdcSzn->OnEnableEditControls = [this](QObject *) { pnlRodneCislo->SetReadOnly(false); };
    fdcSzn->OnDisableEditControls = [this](QObject *) { pnlRodneCislo->SetReadOnly(true); };
    // The birth number is written first, and then the account is made or moved. SaveAccount may
    // write UserID, so it runs inside the save and before the post.
    fdcSzn->OnSaveEditControls = [this](QObject *) {
        DataSet *ds = DataSetSzn();
        pnlRodneCislo->SaveData(ds);
        SaveAccount();
    };
    fdcSzn->AfterPostPassed = [this](QObject *) { AccountWorkDone(); };
    // fdcSzn is made by listSetup's factory, so this cast matches its real type.
    static_cast<TkoEvidenceFormDataController *>(fdcSzn)->OnUndoAccountWork = [this] { UndoAccountWork(); };
    fdcSzn->OnDeleteRecord = [this](DataSet *aDataSet, int32_t aID, bool &aAllow) {
        DeleteRecord(aDataSet, aID, aAllow);
    };
}

// Runs while the record is being saved, before its post: the account is made or moved to the chosen group, and
// what was done is remembered until the post is known to have gone through.
void TfrmEvidenceBasePersons::SaveAccount()
{
    DataSet *ds = DataSetSzn();
    // The markers are cleared so that UndoAccountWork and AccountWorkDone act only on what this
    // save does.
    m_createdUserID = -1;
    m_regroupedUserID = -1;
    // A new record always starts without an account, so the code below makes a fresh one for it.
    if (ds->State() == DataSetState::Insert)
        ds->FieldByName(fieldUserID)->SetAsInteger(-1);
    const int32_t userID = intOf(ds, fieldUserID);
    const int32_t groupID = intOf(ds, fieldGroupID);
    // When records have no accounts, a null UserID still becomes -1, so every stored record
    // carries the same marker.
    if (!RecordsHaveAccounts()) {
        if (ds->FieldByName(fieldUserID)->IsNull())
            ds->FieldByName(fieldUserID)->SetAsInteger(-1);
        return;
    }
    if (userID != -1) {
        // For an existing account, an unchanged group means nothing to do. For example, a record
        // loaded in group 3 and saved with group 5 is moved to 5, and 3 is remembered so that an
        // undo can move it back.
        if (groupID == m_loadedGroupID)
            return;
        koAppServices->UserAccountChangeGroup(koEvidenceBase, userID, groupID);
        m_regroupedUserID = userID;
        m_regroupedFrom = m_loadedGroupID;
        return;
    }
    // The login is based on the surname, with "uzivatel" as the fallback. A result of -1 from
    // UserAccountCreate leaves UserID at -1, and the record is saved without an account. The new
    // login and password are kept for AccountWorkDone.
    const QString base = koLoginBaseName(ds->FieldByName(QStringLiteral("Prijmeni"))->AsString(),
                                         QStringLiteral("uzivatel"));
    const int32_t created =
        koAppServices->UserAccountCreate(koEvidenceBase, base, groupID, m_createdLogin, m_createdPassword);
    if (created == -1)
        return;
    m_createdUserID = created;
    ds->FieldByName(fieldUserID)->SetAsInteger(created);
}

void TfrmEvidenceBasePersons::UndoAccountWork()
{
    // Errors here are shown and not thrown, so the markers below are still reset. The regrouping
    // is undone only when the old group is known.
    try {
        if (m_createdUserID != -1)
            koAppServices->UserAccountDelete(koEvidenceBase, m_createdUserID);
        if (m_regroupedUserID != -1 && m_regroupedFrom != -1)
            koAppServices->UserAccountChangeGroup(koEvidenceBase, m_regroupedUserID, m_regroupedFrom);
    } catch (const std::exception &error) {
        showError(this, error);
    }
    // A record still in editing loses the ID of the account just deleted. A repeated post then
    // makes a new account instead of pointing at a deleted one.
    if (DataSet *ds = DataSetSzn(); ds && ds->IsEditing() && m_createdUserID != -1)
        ds->FieldByName(fieldUserID)->SetAsInteger(-1);
    // With the markers cleared, a second call does nothing. The password does not outlive the
    // attempt.
    m_createdUserID = -1;
    m_regroupedUserID = -1;
    m_createdPassword.clear();
}

void TfrmEvidenceBasePersons::AccountWorkDone()
{
    // The markers are cleared before the message is shown. The login is shown only when an account
    // was made, not when one was only moved.
    const bool created = m_createdUserID != -1;
    m_createdUserID = -1;
    m_regroupedUserID = -1;
    if (created)
        ShowLogin(m_createdLogin, m_createdPassword);
    m_createdPassword.clear();
}

void TfrmEvidenceBasePersons::ShowLogin(const QString &aLogin, const QString &aPassword)
{
    // _STR_ShowUserLoginAndPass gets the login as its first argument and the password as its
    // second.
    const QString text = QString::fromUtf8(_STR_ShowUserLoginAndPass).arg(aLogin, aPassword);
    koAppServices->ShowMsg(windowTitle(), text);
}

// The record goes first and its account after it: an account is never deleted for a record that stays.
void TfrmEvidenceBasePersons::DeleteRecord(DataSet *aDataSet, int32_t aID, bool &aAllow)
{
    // aAllow stays false on every path. When the record is deleted, this handler does it itself.
    aAllow = false;
    // Locate moves the cursor to the record, and an ID that is not found ends the handler without
    // deleting anything.
    if (!aDataSet || !aDataSet->Locate(QStringLiteral("ID"), aID))
        return;
    const int32_t userID = intOf(aDataSet, fieldUserID);
    // The account is checked before the record goes: a record is never deleted while its account stays.
    if (userID != -1 && koAppServices->UserAccountExists(koEvidenceBase, userID)
        && !koAppServices->UserAccountMayManage(koEvidenceBase, userID)) {
        ShowMsgDlg(windowTitle(), QString::fromUtf8(_STR_EB_AccountNotManaged), mtError, {mbOK});
        return;
    }
    aDataSet->Delete();
    if (userID != -1)
        koAppServices->UserAccountDelete(koEvidenceBase, userID);
    // The deleted ID is taken out of the F8 selection.
    fdcSzn->DeleteFromSelected(aID);
}

void TfrmEvidenceBasePersons::NewPassword()
{
    try {
        DataSet *ds = DataSetSzn();
        // A reset works only on a current record in browse state, never while it is edited or
        // inserted.
        if (!ds || ds->IsEmpty() || ds->State() != DataSetState::Browse)
            return;
        const int32_t userID = intOf(ds, fieldUserID);
        QString login;
        QString password;
        if (userID == -1 || !koAppServices->UserAccountExists(koEvidenceBase, userID)) {
            ShowMsgDlg(windowTitle(), QString::fromUtf8(_STR_EB_NoAccount), mtInformation, {mbOK});
            return;
        }
        // The question names the person by surname and then first name.
        const QString who = QString::fromUtf8(_STR_EB_ResetPassQuestion)
                                .arg(ds->FieldByName(QStringLiteral("Prijmeni"))->AsString(),
                                     ds->FieldByName(QStringLiteral("Jmeno"))->AsString());
        if (ShowMsgDlg(windowTitle(), who, mtConfirmation, {mbYes, mbNo}) != mrYes)
            return;
        // A false result from the reset is reported like a missing account.
        if (!koAppServices->UserAccountResetPass(koEvidenceBase, userID, login, password)) {
            ShowMsgDlg(windowTitle(), QString::fromUtf8(_STR_EB_NoAccount), mtInformation, {mbOK});
            return;
        }
        const QString text = QString::fromUtf8(_STR_ShowUserLoginAndPass).arg(login, password);
        // The print goes through the replaceable PrintLoginSheet hook, and only after the user
        // agrees.
        if (ShowMsgDlg(QString::fromUtf8(_STR_EB_PrintLogin), QString::fromUtf8(_STR_EB_PrintLoginQuestion).arg(text),
                       mtInformation, {mbYes, mbNo})
            == mrYes)
            PrintLoginSheet(this, text);
    } catch (const std::exception &error) {
        // Any exception from the steps above ends in an error dialog and does not leave the
        // command.
        showError(this, error);
    }
}

// --- employees ---

TfrmEvidenceBaseSznZam::TfrmEvidenceBaseSznZam(QWidget *aParent)
    : TfrmEvidenceBasePersons(aParent, QStringLiteral("frmEvidenceBaseSznZam"), QStringLiteral("sznUcitelu"),
                              QStringLiteral("Seznam zaměstnanců"), QStringLiteral("Osobní údaje"),
                              koEvidenceBase->shcSznZam)
{
    AddColumn(QStringLiteral("ID"), QStringLiteral("ID"), GridCellKind::Number);
    AddColumn(QStringLiteral("Prijmeni"), QStringLiteral("Příjmení"));
    AddColumn(QStringLiteral("Jmeno"), QStringLiteral("Jméno"));
    AddColumn(QStringLiteral("Titul"), QStringLiteral("Titul"));
    AddColumn(QStringLiteral("RodneCislo"), QStringLiteral("R. Č."));
    AddColumn(QStringLiteral("DatumNarozeni"), QStringLiteral("Dat. narození"), GridCellKind::Date);
    AddColumn(QStringLiteral("Ulice"), QStringLiteral("Ulice"));
    AddColumn(QStringLiteral("PSC"), QStringLiteral("PSČ"));
    AddColumn(QStringLiteral("Mesto"), QStringLiteral("Město"));
    AddColumn(QStringLiteral("Stat"), QStringLiteral("Stát"));
    AddColumn(QStringLiteral("Telefon"), QStringLiteral("Telefon"));
    AddColumn(QStringLiteral("Mobil"), QStringLiteral("Mobil"));
    AddColumn(QStringLiteral("EMail"), QStringLiteral("E-Mail"));
    AddLookupColumn(QStringLiteral("colGroupID"), fieldGroupID, QStringLiteral("Prac. zařazení"),
                    QStringLiteral("Caption"));

    dtJmeno = AddText(QStringLiteral("&Jméno"), QStringLiteral("Jmeno"), 30);
    AddPersonEditors(true);
    // The editor offers only the groups that may be given. The grid column at the end is bound to
    // all groups, so every stored group shows its caption.
    dtGroupID = AddLookupRow(QStringLiteral("Pracovní &zařazení"), QStringLiteral("dtGroupID"), fieldGroupID,
                             m_srcGivableGroups, QStringLiteral("Caption"), {});
    AddText(QStringLiteral("Zkra&tka"), QStringLiteral("Zkratka"), 10);
    WirePersonEvents();
    // FinishForm is given dtJmeno as its argument.
    FinishForm(dtJmeno);
    BindLookup(QStringLiteral("colGroupID"), m_srcGroups);
}

void TfrmEvidenceBaseSznZam::showEvent(QShowEvent *aEvent)
{
    // Rights are applied on each show, before the base show, so the filter and buttons match the
    // user at that time.
    ApplyRights(QStringLiteral("ShowSznZam"), QStringLiteral("OnlyOwnZamRecord"));
    TfrmEvidenceBaseSzn::showEvent(aEvent);
}

// --- students ---

TfrmEvidenceBaseSznStudentu::TfrmEvidenceBaseSznStudentu(QWidget *aParent)
    : TfrmEvidenceBasePersons(aParent, QStringLiteral("frmEvidenceBaseSznStudentu"), QStringLiteral("sznStudentu"),
                              QStringLiteral("Seznam studentů"), QStringLiteral("Osobní info"),
                              koEvidenceBase->shcSznStudentu)
{
    // The class lookup is kept in m_srcTrid, so the import command can refresh it.
    m_srcTrid = TableSource(QStringLiteral("srcSznTridLookup"), QStringLiteral("sznTrid"));
    AddColumn(QStringLiteral("ID"), QStringLiteral("ID"), GridCellKind::Number);
    AddColumn(QStringLiteral("Prijmeni"), QStringLiteral("Příjmení"));
    AddColumn(QStringLiteral("Jmeno"), QStringLiteral("Jméno"));
    AddColumn(QStringLiteral("RodneCislo"), QStringLiteral("R. Č."));
    AddColumn(QStringLiteral("DatumNarozeni"), QStringLiteral("Dat. narození"), GridCellKind::Date);
    AddColumn(QStringLiteral("Ulice"), QStringLiteral("Ulice"));
    AddColumn(QStringLiteral("PSC"), QStringLiteral("PSČ"));
    AddColumn(QStringLiteral("Mesto"), QStringLiteral("Město"));
    AddColumn(QStringLiteral("Stat"), QStringLiteral("Stát"));
    AddColumn(QStringLiteral("Telefon"), QStringLiteral("Telefon"));
    AddColumn(QStringLiteral("Mobil"), QStringLiteral("Mobil"));
    AddColumn(QStringLiteral("EMail"), QStringLiteral("E-Mail"));
    AddLookupColumn(QStringLiteral("colTridaID"), QStringLiteral("TridaID"), QStringLiteral("Třída"),
                    QStringLiteral("Nazev"));

    dtJmeno = AddText(QStringLiteral("&Jméno"), QStringLiteral("Jmeno"), 30);
    AddPersonEditors(false);
    // The picker gets the current class ID, and the ID it returns becomes TridaID.
    dtTridaID = AddLookupRow(QStringLiteral("T&řída"), QStringLiteral("dtTridaID"), QStringLiteral("TridaID"),
                             m_srcTrid, QStringLiteral("Nazev"), [](int32_t aCurrent) {
                                 return koEvidenceBaseIntf->SelectTridu(koEvidenceBase, aCurrent);
                             });
    dtGroupID = AddLookupRow(QStringLiteral("S&kupina"), QStringLiteral("dtGroupID"), fieldGroupID,
                             m_srcGivableGroups, QStringLiteral("Caption"), {});
    WirePersonEvents();
    // A post goes ahead only when the birth number passes ValidateRodneCislo.
    fdcSzn->OnValidateControls = [this](QObject *, bool &aAllDataOK) { aAllDataOK = ValidateRodneCislo(); };

    mnuImport = AddCommand("mnuImport", QStringLiteral("Import"));
    ToolBar()->addAction(mnuImport);
    connect(mnuImport, &QAction::triggered, this, [this] {
        try {
            // The import is not started while a record is being edited.
            if (fdcSzn->GetIsEditing())
                return;
            // The import deletes and makes records and accounts of the whole list.
            if (!TkoEvidenceBase::HoldsWholeListRight(QStringLiteral("ShowSznStud"),
                                                      QStringLiteral("OnlyOwnStudRecord"))) {
                ShowMsgDlg(windowTitle(), QString::fromUtf8(_STR_EB_ImportNotAllowed), mtError, {mbOK});
                return;
            }
            // The wizard runs modally. Both the classes and the students are refreshed after it,
            // whatever its outcome, and then UpdateAfterMove runs.
            TfrmEvidenceBaseSznStudentuImport wizard(this);
            wizard.exec();
            if (DataSet *classes = m_srcTrid->GetDataSet())
                classes->Refresh();
            if (DataSet *ds = DataSetSzn())
                ds->Refresh();
            fdcSzn->UpdateAfterMove();
        } catch (const std::exception &error) {
            showError(this, error);
        }
    });
    FinishForm(dtJmeno);
    BindLookup(QStringLiteral("colTridaID"), m_srcTrid);
}

bool TfrmEvidenceBaseSznStudentu::RecordsHaveAccounts()
{
    // Students have accounts only in the mode where each one gets a login and a password.
    return koEvidenceBase->StudentLoginMode() == CONST_PS_EachLoginAndPass;
}

void TfrmEvidenceBaseSznStudentu::showEvent(QShowEvent *aEvent)
{
    ApplyRights(QStringLiteral("ShowSznStud"), QStringLiteral("OnlyOwnStudRecord"));
    // This must follow ApplyRights, which sets what MayEdit reports.
    mnuImport->setEnabled(MayEdit());
    TfrmEvidenceBaseSzn::showEvent(aEvent);
}

// A birth number must be valid and no other student's; the slash does not make two numbers different.
bool TfrmEvidenceBaseSznStudentu::ValidateRodneCislo()
{
    // With the check box cleared, the number is neither checked nor compared.
    if (!pnlRodneCislo->cbCheck()->isChecked())
        return true;
    const QString typed = pnlRodneCislo->dtRodneCislo()->text().trimmed();
    auto refuse = [this, &typed](const char *aText) {
        ShowMsgDlg(QString(), QString::fromUtf8(aText).arg(typed), mtError, {mbOK});
        pnlRodneCislo->dtRodneCislo()->setFocus();
        return false;
    };
    if (!IsValidRodneCislo(typed))
        return refuse(_STR_InvalidRC);
    // Both written forms are looked up. For example, "015201/1234" gives digits "0152011234" and
    // slashed "015201/1234". So a number stored either way counts as the same number.
    QString digits = typed;
    digits.remove(QLatin1Char('/'));
    const QString slashed = digits.left(6) + QLatin1Char('/') + digits.mid(6);
    // The current record is left out by its ID. While inserting, -1 is passed instead.
    const auto others = koAppServices->QueryOpen(
        koEvidenceBase,
        QStringLiteral("SELECT ID FROM sznStudentu WHERE RodneCislo IN (?, ?) AND ID <> ? ORDER BY ID"),
        {digits, slashed, fdcSzn->GetIsInserting() ? -1 : intOf(DataSetSzn(), QStringLiteral("ID"))});
    if (others && !others->IsEmpty())
        return refuse(_STR_StudentWithRCExists);
    return true;
}

// --- classes ---

TfrmEvidenceBaseSznTrid::TfrmEvidenceBaseSznTrid(QWidget *aParent)
    : TfrmEvidenceBaseSzn(aParent, QStringLiteral("frmEvidenceBaseSznTrid"), QStringLiteral("sznTrid"),
                          QStringLiteral("Seznam tříd"), QStringLiteral("Základní info"), koEvidenceBase->shcSznTrid)
{
    m_srcZam = TableSource(QStringLiteral("srcSznZamLookup"), QStringLiteral("sznUcitelu"));
    AddColumn(QStringLiteral("ID"), QStringLiteral("ID"), GridCellKind::Number);
    AddColumn(QStringLiteral("Nazev"), QStringLiteral("Název"));
    AddColumn(QStringLiteral("Rocnik"), QStringLiteral("Ročník"), GridCellKind::Number);
    AddColumn(QStringLiteral("Oznaceni"), QStringLiteral("Označení"));
    AddLookupColumn(QStringLiteral("colTridniUcitelID"), QStringLiteral("TridniUcitelID"),
                    QStringLiteral("Třídní učitel"), QStringLiteral("Prijmeni"));

    dtRocnik = new TkoSpinEdit(pnlDetail);
    dtRocnik->setObjectName(QStringLiteral("dtRocnik"));
    dtRocnik->SetFieldName(QStringLiteral("Rocnik"));
    // The year accepts values from 1 to 999.
    dtRocnik->SetValueRange(1, 999);
    dtOznaceni = new TkoTextEdit(pnlDetail);
    dtOznaceni->setObjectName(QStringLiteral("dtOznaceni"));
    dtOznaceni->SetFieldName(QStringLiteral("Oznaceni"));
    // The name "Ročník.Označení" must fit its field of fifteen characters.
    dtOznaceni->setMaxLength(11);
    auto *point = new QLabel(QStringLiteral("."), pnlDetail);
    auto *grid = static_cast<QGridLayout *>(pnlDetail->layout());
    auto *name = new QLabel(QStringLiteral("&Název třídy"), pnlDetail);
    name->setBuddy(dtRocnik);
    auto *line = new QHBoxLayout;
    line->addWidget(dtRocnik);
    line->addWidget(point);
    line->addWidget(dtOznaceni, 1);
    grid->addWidget(name, 0, 0);
    grid->addLayout(line, 0, 1);
    AddDetailRow(QString(), new QWidget(pnlDetail));
    dtTridniUcitelID = AddLookupRow(QStringLiteral("&Třídní učitel"), QStringLiteral("dtTridniUcitelID"),
                                    QStringLiteral("TridniUcitelID"), m_srcZam,
                                    QStringLiteral("Prijmeni;Jmeno;Zkratka"), [](int32_t aCurrent) {
                                        return koEvidenceBaseIntf->SelectZamestnance(koEvidenceBase, aCurrent);
                                    });
    auto *note = new QLabel(QStringLiteral("&Poznámka"), pnlDetail);
    dtPopis = new TkoMemo(pnlDetail);
    dtPopis->setObjectName(QStringLiteral("dtPopis"));
    dtPopis->SetFieldName(QStringLiteral("Popis"));
    dtPopis->setMaximumHeight(96);
    note->setBuddy(dtPopis);
    grid->addWidget(note, 2, 0, Qt::AlignTop);
    grid->addWidget(dtPopis, 2, 1, 1, 3);

    // Both parts of the class name are required. When one is empty, focus goes to the year if that
    // is empty, and otherwise to the marking.
    fdcSzn->OnValidateControls = [this](QObject *, bool &aAllDataOK) {
        aAllDataOK = !dtRocnik->IsEmpty() && !dtOznaceni->text().trimmed().isEmpty();
        if (aAllDataOK)
            return;
        ShowMsgDlg(windowTitle(), QString::fromUtf8(_STR_EB_TridaIncomplete), mtError, {mbOK});
        (dtRocnik->IsEmpty() ? static_cast<QWidget *>(dtRocnik) : dtOznaceni)->setFocus();
    };
    // Nazev has no editor of its own. It is rebuilt on every save from the year and the trimmed
    // marking.
    fdcSzn->OnSaveEditControls = [this](QObject *) {
        DataSet *ds = DataSetSzn();
        ds->FieldByName(QStringLiteral("Nazev"))->SetAsString(
            QString::fromUtf8(_STR_TridaNazev).arg(dtRocnik->value()).arg(dtOznaceni->text().trimmed()));
    };
    FinishForm(dtRocnik);
    BindLookup(QStringLiteral("colTridniUcitelID"), m_srcZam);
}

void TfrmEvidenceBaseSznTrid::showEvent(QShowEvent *aEvent)
{
    // There is no own-record right for classes, so ApplyRights never filters this list.
    ApplyRights(QStringLiteral("ShowSznTrid"), QString());
    TfrmEvidenceBaseSzn::showEvent(aEvent);
}

// --- the students of a class ---

TframeEvidenceBaseSznStudentu::TframeEvidenceBaseSznStudentu(QWidget *aParent)
    : QWidget(aParent)
{
    setObjectName(QStringLiteral("frameEvidenceBaseSznStudentu"));
    auto *layout = new QVBoxLayout(this);
    // The grid fills the frame with no margins.
    layout->setContentsMargins(0, 0, 0, 0);
    grdSznStudentu = new TkoGrid(this);
    grdSznStudentu->setObjectName(QStringLiteral("grdSznStudentu"));
    layout->addWidget(grdSznStudentu);
    m_source = new TkoDataSource(this);
    m_source->setObjectName(QStringLiteral("srcSznStudentu"));
    GridView *view = grdSznStudentu->View();
    view->AddColumn(GridColumn(QStringLiteral("colPrijmeni"), QStringLiteral("Prijmeni"), QStringLiteral("Příjmení")));
    view->AddColumn(GridColumn(QStringLiteral("colJmeno"), QStringLiteral("Jmeno"), QStringLiteral("Jméno")));
    view->AddColumn(GridColumn(QStringLiteral("colRodneCislo"), QStringLiteral("RodneCislo"), QStringLiteral("R. Č.")));
    view->SetDataSource(m_source);
    // The controller gets the grid's view, and its focus updating is switched off.
    m_controller = new TkoFormDataController(this);
    m_controller->DisableUpdatingFocus();
    m_controller->SetGridDBTableView(view);
}

TframeEvidenceBaseSznStudentu::~TframeEvidenceBaseSznStudentu()
{
    // The controller is deleted before the grid whose view it was given.
    delete m_controller;
    delete grdSznStudentu;
}

void TframeEvidenceBaseSznStudentu::UpdateContent(int32_t aID)
{
    // The old dataset is dropped first. So when the services are not there, the grid is left empty
    // instead of showing another class.
    m_source->TakeDataSet(nullptr);
    if (!koAppServices || !koEvidenceBase)
        return;
    // Lists the students whose TridaID is aID, sorted by surname, then first name, then ID.
    m_source->TakeDataSet(koAppServices->QueryOpen(
        koEvidenceBase,
        QStringLiteral("SELECT ID, Prijmeni, Jmeno, RodneCislo FROM sznStudentu WHERE TridaID = ? "
                       "ORDER BY Prijmeni, Jmeno, ID"),
        {aID}));
}

QString TframeEvidenceBaseSznStudentu::GetCaption()
{
    // The sheet caption comes from the module's string _STR_SHEET_SznStudentu.
    return QString::fromUtf8(_STR_SHEET_SznStudentu);
}

void TframeEvidenceBaseSznStudentu::AttachToFormSaver(QObject *)
{
}
