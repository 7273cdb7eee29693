/*
 * Edits the school's single parameter row and the way students log in, on two tabs. On first show,
 * LoadRow opens the row and puts it into edit mode. When the table is empty it appends a row with
 * defaults first. It fills the basic tab through the panel and the login tab by hand. The radio
 * handlers enable or clear the shared-account editors, and UpdateOk decides whether OK can be
 * pressed. OK runs Save, which writes the panel back, creates or updates the shared account
 * through SaveLoginMode and posts the row. When the row no longer uses the old shared account,
 * Save deletes that account afterwards.
 */
#include "frmEvidenceBaseNastaveniUnit.h"

#include "koEvidenceBaseIntfUnit.h"
#include "koEvidenceBaseResourceUnit.h"
#include "koEvidenceBaseUnit.h"

#include <koApplicationServices.h>
#include <koButtons.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koException.h>
#include <koFormHeader.h>
#include <koLoadable.h>
#include <koLookupComboBox.h>
#include <koMemo.h>
#include <koPanel.h>
#include <koProgressIntfUnit.h>
#include <koTextEdit.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString fieldMode = QStringLiteral("PrihlasovaniStudentu");
const QString fieldUserID = QStringLiteral("StudentUserID");
const QString fieldUserName = QStringLiteral("StudentUserName");
const QString fieldGroupID = QStringLiteral("StudentGroupID");

// Reads an integer column with SQL null turned into -1, the same "none" value this file writes for
// a missing group or account, so callers test one value only.
int32_t intOf(DataSet &aRow, const QString &aField)
{
    Field *field = aRow.FieldByName(aField);
    return field->IsNull() ? -1 : field->AsInteger();
}

// Explanatory text under a radio button, indented by 22 pixels, the same 22 the shared-account
// grid uses as its left margin, so texts and editors line up.
QLabel *wrapped(const QString &aText, QWidget *aParent)
{
    auto *label = new QLabel(aText, aParent);
    label->setWordWrap(true);
    label->setIndent(22);
    return label;
}

} // namespace

TfrmEvidenceBaseNastaveni::TfrmEvidenceBaseNastaveni(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmEvidenceBaseNastaveni"));
    setWindowTitle(QString::fromUtf8(_STR_EB_FormCaption));
    // The groups source is made before the tabs because BuildLoginPage hands it to the group
    // lookup as its list source; it is parented to the dialog and lives as long as the editors.
    m_srcGroups = new TkoDataSource(this);
    m_srcGroups->setObjectName(QStringLiteral("srcSznGroupsLookup"));
    m_srcGroups->TakeDataSet(koAppServices->TableOpenSznGroups(koEvidenceBase));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    auto *header = new TkoFormHeader(this);
    header->SetHeaderCaption(QStringLiteral("Nastavení parametrů"));
    header->SetHeaderPicture(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(24, 24).toImage());
    layout->addWidget(header);
    pgMain = new QTabWidget(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    // m_basic is kept because LoadRow and Save pass the row to this panel to load and store the
    // text fields.
    m_basic = BuildBasicPage();
    pgMain->addTab(m_basic, QStringLiteral("Základní informace"));
    pgMain->addTab(BuildLoginPage(), QStringLiteral("Systém přihlašování"));
    auto *pages = new QHBoxLayout;
    pages->setContentsMargins(8, 0, 8, 0);
    pages->addWidget(pgMain);
    layout->addLayout(pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch();
    btnOk = new TkoButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new TkoButton(QStringLiteral("&Storno"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // OK closes the dialog only after a successful Save; when Save fails it has already shown the
    // error, and the dialog stays open for correction.
    connect(btnOk, &QAbstractButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    // Storno only rejects: nothing on this path posts the row, so what was typed is not stored.
    connect(btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
    koFormLoaded(this);
    resize(680, 560);
}

TfrmEvidenceBaseNastaveni::~TfrmEvidenceBaseNastaveni() = default;

TkoPanel *TfrmEvidenceBaseNastaveni::BuildBasicPage()
{
    auto *panel = new TkoPanel(this);
    panel->setObjectName(QStringLiteral("pnlZakladni"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 10, 12, 10);
    // row is captured by reference in add, so each call places its pair on the current row; the
    // ++row steps decide which fields share a line, the left pair in columns 0-1 and the right
    // pair in columns 2-3.
    int row = 0;
    // aWide: the edit spans the whole row (only for a row without a second field on the right).
    auto add = [&](const QString &aLabel, const QString &aField, int aMaxLength, int aColumn, bool aWide = false) {
        auto *edit = new TkoTextEdit(panel);
        edit->setObjectName(QStringLiteral("dt") + aField);
        edit->SetFieldName(aField);
        edit->setMaxLength(aMaxLength);
        auto *label = new QLabel(aLabel, panel);
        label->setBuddy(edit);
        grid->addWidget(label, row, aColumn);
        // A wide edit spans columns 1 to 3, over the right-hand label and edit columns.
        grid->addWidget(edit, row, aColumn + 1, 1, aWide ? 3 : 1);
        return edit;
    };
    dtNazev = add(QStringLiteral("&Název školy"), QStringLiteral("Nazev"), 200, 0, true);
    ++row;
    add(QStringLiteral("Zkrácený &název školy"), QStringLiteral("ShortNazev"), 50, 0);
    add(QStringLiteral("IČ&O"), QStringLiteral("ICO"), 15, 2);
    ++row;
    add(QStringLiteral("Druh š&koly"), QStringLiteral("DruhSkoly"), 150, 0);
    add(QStringLiteral("I&ZO"), QStringLiteral("IZO"), 30, 2);
    ++row;
    add(QStringLiteral("&Ulice"), QStringLiteral("Ulice"), 50, 0);
    add(QStringLiteral("&PSČ"), QStringLiteral("PSC"), 6, 2);
    ++row;
    add(QStringLiteral("&Město"), QStringLiteral("Mesto"), 50, 0);
    add(QStringLiteral("Město (&6. pád)"), QStringLiteral("Mesto6p"), 50, 2);
    ++row;
    add(QStringLiteral("S&tát"), QStringLiteral("Stat"), 100, 0);
    add(QStringLiteral("&Telefon"), QStringLiteral("Telefon"), 50, 2);
    ++row;
    add(QStringLiteral("&EMail"), QStringLiteral("EMail"), 50, 0);
    add(QStringLiteral("Mo&bil"), QStringLiteral("Mobil"), 50, 2);
    ++row;
    add(QStringLiteral("&Web"), QStringLiteral("Web"), 100, 0);
    add(QStringLiteral("&Fax"), QStringLiteral("Fax"), 50, 2);
    ++row;
    auto *note = new QLabel(QStringLiteral("Poznámka"), panel);
    dtPoznamka = new TkoMemo(panel);
    dtPoznamka->setObjectName(QStringLiteral("dtPoznamka"));
    dtPoznamka->SetFieldName(QStringLiteral("Poznamka"));
    note->setBuddy(dtPoznamka);
    grid->addWidget(note, row, 0, Qt::AlignTop);
    grid->addWidget(dtPoznamka, row, 1, 1, 3);
    // The memo row takes all spare height, and the left edit column gets twice the spare width of
    // the right one.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    return panel;
}

QWidget *TfrmEvidenceBaseNastaveni::BuildLoginPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsPrihlasovani"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 10, 12, 10);
    // Both radio buttons have the page as parent, so Qt's auto-exclusivity unchecks one when the
    // other is checked.
    rbEachLoginAndPass = new QRadioButton(QStringLiteral("Každý student má vlastní heslo"), page);
    rbEachLoginAndPass->setObjectName(QStringLiteral("rbEachLoginAndPass"));
    layout->addWidget(rbEachLoginAndPass);
    layout->addWidget(wrapped(
        QStringLiteral("Student se přihlašuje do systému svým vlastním přihlašovacím jménem a heslem. Tato možnost "
                       "významně rozšiřuje schopnosti programu, ale na druhou stranu je nutné navést kompletní seznam "
                       "studentů než budete moci používat všechny dostupné nástroje."),
        page));
    layout->addSpacing(8);
    rbOneLoginAndPass = new QRadioButton(QStringLiteral("Všichni studenti používají stejný login a heslo"), page);
    rbOneLoginAndPass->setObjectName(QStringLiteral("rbOneLoginAndPass"));
    layout->addWidget(rbOneLoginAndPass);
    layout->addWidget(wrapped(
        QStringLiteral("Všichni studenti používají stejné přihlašovací jméno a heslo. V případě, že program bude "
                       "potřebovat zjistit identifikaci osoby pracující s programem, bude muset student zadat své "
                       "jméno a příjmení."),
        page));

    auto *grid = new QGridLayout;
    grid->setContentsMargins(22, 8, 0, 0);
    // aMinChars adds the minimum-length hint beside the three credential rows; the group row has
    // no length rule in UpdateOk.
    auto addRow = [&](int aRow, const QString &aLabel, QWidget *aEditor, bool aMinChars) {
        auto *label = new QLabel(aLabel, page);
        label->setBuddy(aEditor);
        grid->addWidget(label, aRow, 0);
        grid->addWidget(aEditor, aRow, 1);
        if (aMinChars)
            grid->addWidget(new QLabel(QString::fromUtf8(_STR_EB_MinChars), page), aRow, 2);
    };
    dtUserLogin = new QLineEdit(page);
    dtUserLogin->setObjectName(QStringLiteral("dtUserLogin"));
    dtUserLogin->setMaxLength(30);
    dtUserPass1 = new QLineEdit(page);
    dtUserPass1->setObjectName(QStringLiteral("dtUserPass1"));
    dtUserPass1->setEchoMode(QLineEdit::Password);
    dtUserPass2 = new QLineEdit(page);
    dtUserPass2->setObjectName(QStringLiteral("dtUserPass2"));
    dtUserPass2->setEchoMode(QLineEdit::Password);
    dtUserGroupID = new TkoLookupComboBox(page);
    dtUserGroupID->setObjectName(QStringLiteral("dtUserGroupID"));
    dtUserGroupID->ListFieldNames = QStringLiteral("Caption");
    dtUserGroupID->SetListSource(m_srcGroups);
    addRow(0, QStringLiteral("Přihlašovací &jméno"), dtUserLogin, true);
    addRow(1, QStringLiteral("&Heslo"), dtUserPass1, true);
    addRow(2, QStringLiteral("Heslo (pro &kontrolu)"), dtUserPass2, true);
    addRow(3, QStringLiteral("Uživatele patří do &skupiny"), dtUserGroupID, false);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    lblMissingAccount = new QLabel(QString::fromUtf8(_STR_EB_SharedAccountMissing), page);
    lblMissingAccount->setObjectName(QStringLiteral("lblMissingAccount"));
    lblMissingAccount->setWordWrap(true);
    lblMissingAccount->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblMissingAccount->setVisible(false);
    layout->addWidget(lblMissingAccount);
    layout->addStretch();

    // clicked fires only on user action, not on setChecked, which is why LoadRow calls the two
    // handlers itself after checking a button.
    connect(rbEachLoginAndPass, &QRadioButton::clicked, this, [this] { EachLoginAndPassClicked(); });
    connect(rbOneLoginAndPass, &QRadioButton::clicked, this, [this] { OneLoginAndPassClicked(); });
    // Credential edits re-evaluate OK; the group lookup is wired the same way, although UpdateOk
    // does not look at the group.
    for (QLineEdit *edit : {dtUserLogin, dtUserPass1, dtUserPass2})
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(dtUserGroupID, &TkoLookupComboBox::EditValueChanged, this, [this] { UpdateOk(); });
    return page;
}

void TfrmEvidenceBaseNastaveni::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // The row is loaded on the first show only, so hiding and showing the dialog again does not
    // reopen it and lose what was typed.
    if (m_shown)
        return;
    m_shown = true;
    // A load error is shown but the dialog stays; m_row may then be null, and Save returns true
    // without writing anything.
    try {
        pgMain->setCurrentIndex(0);
        LoadRow();
    } catch (const std::exception &error) {
        ShowMsgDlg(windowTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    }
    dtNazev->setFocus();
    // The module's progress indicator is closed whether or not loading succeeded.
    if (koProgressIntf)
        koProgressIntf->Close(koEvidenceBase);
}

void TfrmEvidenceBaseNastaveni::LoadRow()
{
    m_row = koEvidenceBase->OpenTable(QStringLiteral("prmSkoly"));
    // An empty table gets a new row with -1 for "no group" and "no account", each-student mode and
    // the default user name. Otherwise the first row is edited. Both paths leave the row editing,
    // which Save checks before writing.
    if (m_row->IsEmpty()) {
        m_row->Append();
        m_row->FieldByName(fieldGroupID)->SetAsInteger(-1);
        m_row->FieldByName(fieldMode)->SetAsInteger(CONST_PS_EachLoginAndPass);
        m_row->FieldByName(fieldUserID)->SetAsInteger(-1);
        m_row->FieldByName(fieldUserName)->SetAsString(QString::fromUtf8(_STR_DefaultUserName));
    } else {
        m_row->First();
        m_row->Edit();
    }
    m_basic->LoadData(m_row.get());
    // In shared mode a -1 account ID, or an ID whose account no longer exists, shows the warning;
    // SaveLoginMode will then create a new account.
    if (intOf(*m_row, fieldMode) == CONST_PS_OneLoginAndPass) {
        rbOneLoginAndPass->setChecked(true);
        OneLoginAndPassClicked();
        const int32_t shared = intOf(*m_row, fieldUserID);
        lblMissingAccount->setVisible(shared == -1
                                      || !koAppServices->UserAccountExists(koEvidenceBase, shared));
    } else {
        // After the handler has cleared and disabled the editors, the stored group and name are
        // put back into the disabled controls.
        rbEachLoginAndPass->setChecked(true);
        EachLoginAndPassClicked();
        dtUserGroupID->SetEditValue(intOf(*m_row, fieldGroupID));
        dtUserLogin->setText(m_row->FieldByName(fieldUserName)->AsString());
    }
}

void TfrmEvidenceBaseNastaveni::EachLoginAndPassClicked()
{
    // Each-student mode uses none of the shared-account editors; clearing them also drops any
    // typed passwords.
    for (QWidget *edit : std::initializer_list<QWidget *>{dtUserLogin, dtUserPass1, dtUserPass2, dtUserGroupID})
        edit->setEnabled(false);
    dtUserLogin->clear();
    dtUserPass1->clear();
    dtUserPass2->clear();
    lblMissingAccount->setVisible(false);
    UpdateOk();
}

void TfrmEvidenceBaseNastaveni::OneLoginAndPassClicked()
{
    for (QWidget *edit : std::initializer_list<QWidget *>{dtUserLogin, dtUserPass1, dtUserPass2, dtUserGroupID})
        edit->setEnabled(true);
    // m_row is null before LoadRow. Once it is loaded, the stored login and group are shown, but
    // passwords are never loaded, so OK stays disabled until both are typed again.
    if (m_row) {
        dtUserLogin->setText(m_row->FieldByName(fieldUserName)->AsString());
        dtUserGroupID->SetEditValue(intOf(*m_row, fieldGroupID));
    }
    UpdateOk();
}

void TfrmEvidenceBaseNastaveni::UpdateOk()
{
    const bool each = rbEachLoginAndPass->isChecked();
    // Shared mode needs a trimmed login and both passwords of at least 4 characters, and the two
    // passwords must match. For example, the login "abc" (3 characters) keeps OK disabled whatever
    // the passwords are.
    const bool shared = dtUserLogin->text().trimmed().size() >= 4 && dtUserPass1->text().size() >= 4
                        && dtUserPass2->text().size() >= 4 && dtUserPass1->text() == dtUserPass2->text();
    btnOk->setEnabled(each || shared);
}

// The shared account's work: made anew when there is none (or it vanished from the accounts), else renamed,
// given the new password and moved to the chosen group. aCreatedUserID: the account made here, to be removed
// again when the row cannot be saved.
void TfrmEvidenceBaseNastaveni::SaveLoginMode(int32_t &aCreatedUserID)
{
    DataSet &row = *m_row;
    // Each-student mode resets the row's shared-account columns to -1 and the empty name; Save has
    // read the old account ID beforehand and deletes that account after posting.
    if (rbEachLoginAndPass->isChecked()) {
        row.FieldByName(fieldGroupID)->SetAsInteger(-1);
        row.FieldByName(fieldUserName)->SetAsString(QString());
        row.FieldByName(fieldUserID)->SetAsInteger(-1);
        row.FieldByName(fieldMode)->SetAsInteger(CONST_PS_EachLoginAndPass);
        return;
    }
    const QString login = dtUserLogin->text().trimmed();
    const QString password = dtUserPass1->text();
    const QVariant groupValue = dtUserGroupID->EditValue();
    // No group chosen (an invalid or null edit value) is stored as -1.
    const int32_t group = groupValue.isValid() && !groupValue.isNull() ? groupValue.toInt() : -1;
    int32_t userID = intOf(row, fieldUserID);
    // The account service runs before any row field is written, so if it throws, the row still
    // holds its previous account ID.
    if (userID == -1 || !koAppServices->UserAccountExists(koEvidenceBase, userID)) {
        userID = koAppServices->UserAccountCreate(koEvidenceBase, login, password, group);
        // Handed to the caller at once, before the row is posted, so Save can delete the account
        // if Post fails.
        aCreatedUserID = userID;
    } else {
        koAppServices->UserAccountChangeNameAndPass(koEvidenceBase, userID, login, password);
        koAppServices->UserAccountChangeGroup(koEvidenceBase, userID, group);
    }
    row.FieldByName(fieldUserID)->SetAsInteger(userID);
    row.FieldByName(fieldMode)->SetAsInteger(CONST_PS_OneLoginAndPass);
    row.FieldByName(fieldGroupID)->SetAsInteger(group);
    row.FieldByName(fieldUserName)->SetAsString(login);
}

bool TfrmEvidenceBaseNastaveni::Save()
{
    // Nothing is saved when loading failed or the row is no longer editing; returning true lets OK
    // close the dialog.
    if (!m_row || !m_row->IsEditing())
        return true;
    int32_t created = -1;
    // Read before SaveLoginMode overwrites the column. It is the value restored on failure, and
    // the account deleted after a switch to each-student mode.
    const int32_t previousShared = intOf(*m_row, fieldUserID);
    try {
        m_basic->SaveData(m_row.get());
        SaveLoginMode(created);
        m_row->Post();
    } catch (const std::exception &error) {
        // Nothing half-done stays: an account made for a row that was not saved goes again.
        if (created != -1) {
            try {
                koAppServices->UserAccountDelete(koEvidenceBase, created);
            } catch (const std::exception &) {
            }
        }
        // Points the row back at its previous account ID, since the newly made account has just
        // been deleted.
        if (m_row->IsEditing() && created != -1)
            m_row->FieldByName(fieldUserID)->SetAsInteger(previousShared);
        ShowMsgDlg(windowTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
        return false;
    }
    // The shared account goes only once the row no longer points to it.
    if (rbEachLoginAndPass->isChecked() && previousShared != -1) {
        try {
            if (koAppServices->UserAccountExists(koEvidenceBase, previousShared))
                koAppServices->UserAccountDelete(koEvidenceBase, previousShared);
        } catch (const std::exception &error) {
            // A failed deletion is only a warning: the row is already posted, so Save still
            // reports success.
            ShowMsgDlg(windowTitle(), QString::fromUtf8(error.what()), mtWarning, {mbOK});
        }
    }
    return true;
}
