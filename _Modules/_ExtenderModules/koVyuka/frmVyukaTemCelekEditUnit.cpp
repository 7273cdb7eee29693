/*
 * Dialog that inserts or edits one thematic unit on the current record of the shared units data
 * set. A form data controller with pnlTemCelek as its detail panel loads and saves the field-bound
 * editors. The scoring radio buttons and the font combo box have no field binding, so the
 * controller's load and save hooks move them by hand. IsNew and ParentID are read at the first
 * show, which starts either an insert with defaults or an edit. OK closes the dialog only after
 * the post has left edit state, and Cancel, Esc and closing the window all go through the
 * controller's cancel, which may keep the dialog open.
 */
#include "frmVyukaTemCelekEditUnit.h"

#include "dmVyukaTemCelkyUnit.h"
#include "koVyukaResourcesUnit.h"
#include "koVyukaUnit.h"
#include "koVyukaUtils.h"

#include <koApplicationServices.h>
#include <koButtons.h>
#include <koCheckBox.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koGridView.h>
#include <koPanel.h>
#include <koSpinEdit.h>
#include <koTextEdit.h>
// after the grid view and panel, whose full types its inline setters need
#include <koFormDataController.h>

#include <QDateTime>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Field names of the two controls whose values are moved by hand in the load and save hooks.
const QString fieldBodovani = QStringLiteral("BodovaniOtazek");
const QString fieldFontName = QStringLiteral("DefaultFontName");

// Makes a spin edit bound to aField with the given range; the caller names it and places it in a
// layout.
TkoSpinEdit *spin(QWidget *aParent, const QString &aField, int aMin, int aMax)
{
    auto *edit = new TkoSpinEdit(aParent);
    edit->SetFieldName(aField);
    edit->setRange(aMin, aMax);
    return edit;
}

} // namespace

TfrmVyukaTemCelekEdit::TfrmVyukaTemCelekEdit(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmVyukaTemCelekEdit"));
    setWindowTitle(QString::fromUtf8(_STR_TemCelekEditCaption));
    BuildControls();
    FormSaver = new TkoFormSaver(this);
    FormSaver->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koVyuka; };

    fdcTemCelek = new TkoFormDataController(this);
    fdcTemCelek->setObjectName(QStringLiteral("fdcTemCelek"));
    fdcTemCelek->SetDetailPanel(pnlTemCelek);
    // The data set is fetched from the shared module on each call rather than stored in the
    // dialog.
    fdcTemCelek->OnGetDataSet = [](QObject *, DataSet *&aDataSet) {
        aDataSet = dmVyukaTemCelky()->srcSznTemCelky->GetDataSet();
    };
    fdcTemCelek->OnLoadEditControls = [this](QObject *) { fdcTemCelekLoadEditControls(); };
    fdcTemCelek->OnSaveEditControls = [this](QObject *) { fdcTemCelekSaveEditControls(); };
    // Every change to the name updates which of OK and "..." is enabled.
    connect(dtNazev, &QLineEdit::textChanged, this, [this] { dtNazevPropertiesChange(); });
    connect(btnUseParent, &QAbstractButton::clicked, this, [this] { btnUseParentClick(); });
    connect(btnOk, &QAbstractButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QAbstractButton::clicked, this, [this] { btnCancelClick(); });
    koFormLoaded(this);
}

TfrmVyukaTemCelekEdit::~TfrmVyukaTemCelekEdit()
{
    // Deleted explicitly while the dialog's controls still exist; deleting a Qt child removes it
    // from its parent, so it is not deleted a second time.
    delete fdcTemCelek;
}

void TfrmVyukaTemCelekEdit::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    Header = new TkoFormHeader(this);
    Header->SetHeaderCaption(QString::fromUtf8(_STR_TemCelekEditCaption));
    // The standard folder icon at 24×24 pixels serves as the header picture.
    Header->SetHeaderPicture(style()->standardIcon(QStyle::SP_DirIcon).pixmap(24, 24).toImage());
    layout->addWidget(Header);

    pnlTemCelek = new TkoPanel(this);
    pnlTemCelek->setObjectName(QStringLiteral("pnlTemCelek"));
    auto *grid = new QGridLayout(pnlTemCelek);
    grid->setContentsMargins(12, 8, 12, 4);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Název"), pnlTemCelek), row, 0);
    dtNazev = new TkoTextEdit(pnlTemCelek);
    dtNazev->setObjectName(QStringLiteral("dtNazev"));
    dtNazev->SetFieldName(QStringLiteral("Nazev"));
    // Both text fields accept at most 100 characters.
    dtNazev->setMaxLength(100);
    btnUseParent = new TkoButton(QStringLiteral("..."), pnlTemCelek);
    btnUseParent->setObjectName(QStringLiteral("btnUseParent"));
    btnUseParent->setToolTip(QStringLiteral("Převzít první slovo z nadřízeného tematického celku"));
    btnUseParent->setFixedWidth(28);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(dtNazev, 1);
    nameRow->addWidget(btnUseParent);
    // row advances only after a row's label and editor are both placed; the next label uses the
    // new row.
    grid->addLayout(nameRow, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Jméno autora"), pnlTemCelek), row, 0);
    dtAutorName = new TkoTextEdit(pnlTemCelek);
    dtAutorName->setObjectName(QStringLiteral("dtAutorName"));
    dtAutorName->SetFieldName(QStringLiteral("AutorName"));
    dtAutorName->setMaxLength(100);
    grid->addWidget(dtAutorName, row++, 1);
    cbPublic = new TkoCheckBox(QStringLiteral("Veřejný tematický celek"), pnlTemCelek);
    cbPublic->setObjectName(QStringLiteral("cbPublic"));
    cbPublic->SetFieldName(QStringLiteral("Public"));
    grid->addWidget(cbPublic, row++, 1);

    // A panel of the detail panel, not a plain group box: the controller loads and saves the editors of the
    // panels below its detail panel, and a plain widget would hide the two points editors from it.
    auto *scoring = new TkoPanel(pnlTemCelek);
    scoring->setObjectName(QStringLiteral("pnlBodovani"));
    scoring->setFrameShape(QFrame::StyledPanel);
    auto *scoringLayout = new QGridLayout(scoring);
    scoringLayout->addWidget(new QLabel(QStringLiteral("Bodování testových otázek"), scoring), 0, 0, 1, 2);
    rbBodyZaOtazku = new QRadioButton(QStringLiteral("Body za otázku"), scoring);
    rbBodyZaOtazku->setObjectName(QStringLiteral("rbBodyZaOtazku"));
    rbBodyZaOdpoved = new QRadioButton(QStringLiteral("Body za odpověď"), scoring);
    rbBodyZaOdpoved->setObjectName(QStringLiteral("rbBodyZaOdpoved"));
    // Neither button may be selected (a stored value other than 0 or 1), so they are not exclusive by Qt.
    rbBodyZaOtazku->setAutoExclusive(false);
    rbBodyZaOdpoved->setAutoExclusive(false);
    // With auto-exclusivity off, clicking one button checks it and clears the other by hand.
    // Clicking an already checked button leaves it checked, because setChecked(true) follows the
    // toggle.
    connect(rbBodyZaOtazku, &QRadioButton::clicked, this, [this] {
        rbBodyZaOtazku->setChecked(true);
        rbBodyZaOdpoved->setChecked(false);
    });
    connect(rbBodyZaOdpoved, &QRadioButton::clicked, this, [this] {
        rbBodyZaOdpoved->setChecked(true);
        rbBodyZaOtazku->setChecked(false);
    });
    scoringLayout->addWidget(rbBodyZaOtazku, 1, 0);
    scoringLayout->addWidget(rbBodyZaOdpoved, 1, 1);
    scoringLayout->addWidget(new QLabel(QStringLiteral("Správná volba"), scoring), 2, 0);
    // Point values may range from -1000 to 1000.
    dtSpravnaVolba = spin(scoring, QStringLiteral("BodyOdpSpravne"), -1000, 1000);
    dtSpravnaVolba->setObjectName(QStringLiteral("dtSpravnaVolba"));
    scoringLayout->addWidget(dtSpravnaVolba, 2, 1);
    scoringLayout->addWidget(new QLabel(QStringLiteral("Chybná volba"), scoring), 3, 0);
    dtChybnaVolba = spin(scoring, QStringLiteral("BodyOdpChyba"), -1000, 1000);
    dtChybnaVolba->setObjectName(QStringLiteral("dtChybnaVolba"));
    scoringLayout->addWidget(dtChybnaVolba, 3, 1);
    grid->addWidget(scoring, row++, 0, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Body za otevřenou otázku"), pnlTemCelek), row, 0);
    dtBodyZaPriklad = spin(pnlTemCelek, QStringLiteral("BodyPriklad"), -1000, 1000);
    dtBodyZaPriklad->setObjectName(QStringLiteral("dtBodyZaPriklad"));
    grid->addWidget(dtBodyZaPriklad, row++, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Výchozí písmo"), pnlTemCelek), row, 0);
    dtDefaultFontName = new QFontComboBox(pnlTemCelek);
    dtDefaultFontName->setObjectName(QStringLiteral("dtDefaultFontName"));
    // The default font size may range from 5 to 100.
    dtDefaultFontSize = spin(pnlTemCelek, QStringLiteral("DefaultFontSize"), 5, 100);
    dtDefaultFontSize->setObjectName(QStringLiteral("dtDefaultFontSize"));
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(dtDefaultFontName, 1);
    fontRow->addWidget(dtDefaultFontSize);
    grid->addLayout(fontRow, row++, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(pnlTemCelek, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch();
    btnOk = new TkoButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new TkoButton(QStringLiteral("&Storno"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(440, 380);
}

void TfrmVyukaTemCelekEdit::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // FormShow runs only on the first show; hiding and showing the dialog again does not start a
    // second insert or edit.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TfrmVyukaTemCelekEdit::FormShow()
{
    DataSet *ds = fdcTemCelek->GetDataSet();
    // Without a data set the dialog opens with empty controls and starts neither an insert nor an
    // edit.
    if (!ds)
        return;
    if (IsNew) {
        // The insert is started first, then the controls are given their defaults: public, points
        // per question, 1 for a right choice, 0 for a wrong one, 1 per open question, font Tahoma
        // at size 8.
        fdcTemCelek->OnClickNew(this);
        cbPublic->setChecked(true);
        rbBodyZaOtazku->setChecked(true);
        rbBodyZaOdpoved->setChecked(false);
        dtSpravnaVolba->setValue(1);
        dtChybnaVolba->setValue(0);
        dtBodyZaPriklad->setValue(1);
        dtDefaultFontName->setCurrentFont(QFont(QStringLiteral("Tahoma")));
        dtDefaultFontName->setEditText(QStringLiteral("Tahoma"));
        dtDefaultFontSize->setValue(8);
        // The record's own fields are filled only if the insert really started: zero counts, all
        // four "is empty" flags true, a new GUID, the parent, the current user and the current
        // time.
        if (ds->IsEditing()) {
            ds->FieldByName(QStringLiteral("PocetOtevrenychOtazek"))->SetAsInteger(0);
            ds->FieldByName(QStringLiteral("PocetTestovychOtazek"))->SetAsInteger(0);
            ds->FieldByName(QStringLiteral("PocetFiles"))->SetAsInteger(0);
            for (const char *flag : {"UcebniTextIsEmpty", "DPProStudentyIsEmpty", "DPProUciteleIsEmpty", "DPZapisIsEmpty"})
                ds->FieldByName(QString::fromLatin1(flag))->SetAsBoolean(true);
            ds->FieldByName(QStringLiteral("GUID"))->SetAsString(CreateNewGUID());
            ds->FieldByName(QStringLiteral("ParentID"))->SetAsInteger(ParentID);
            if (koAppServices)
                ds->FieldByName(QStringLiteral("CreatedByUserID"))->SetAsInteger(koAppServices->GetCurrentUserID());
            ds->FieldByName(QStringLiteral("DatumPosledniZmeny"))->SetAsDateTime(QDateTime::currentDateTime());
        }
    } else {
        fdcTemCelek->OnClickEdit(this);
    }
    // The author name can be typed only for a new unit.
    dtAutorName->setEnabled(IsNew);
    // Applies the button rule to the name just loaded; a new unit starts with an empty name, so OK
    // is disabled and "..." enabled.
    dtNazevPropertiesChange();
}

void TfrmVyukaTemCelekEdit::dtNazevPropertiesChange()
{
    // OK needs a name, and "..." is offered only while the name is empty, so it never overwrites
    // typed text.
    const bool empty = dtNazev->text().isEmpty();
    btnOk->setEnabled(!empty);
    btnUseParent->setEnabled(empty);
}

void TfrmVyukaTemCelekEdit::btnUseParentClick()
{
    if (!dtNazev->text().isEmpty() || !koAppServices)
        return;
    // A root unit or a missing parent gives no row, and the name stays empty.
    const auto rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT ID, Nazev FROM sznTemCelky WHERE ID = ?"),
                                               QVariantList{ParentID});
    if (!rows || rows->IsEmpty())
        return;
    const QString name = rows->FieldByName(QStringLiteral("Nazev"))->AsString();
    const int space = name.indexOf(QLatin1Char(' '));
    // Takes the parent's first word: "Algebra basics" gives "Algebra", and a name without a space
    // is taken whole.
    dtNazev->setText(space < 0 ? name : name.left(space));
    dtNazev->setFocus();
}

void TfrmVyukaTemCelekEdit::btnOkClick()
{
    DataSet *ds = fdcTemCelek->GetDataSet();
    // If the controller refuses the save, the record stays in edit state and the check below keeps
    // the dialog open.
    fdcTemCelek->OnClickPost(btnOk);
    // A refused save leaves the record in edit state with the message shown: the user corrects it here.
    if (ds && ds->IsEditing())
        return;
    accept();
}

void TfrmVyukaTemCelekEdit::btnCancelClick()
{
    DataSet *ds = fdcTemCelek->GetDataSet();
    if (ds && ds->IsEditing()) {
        fdcTemCelek->OnClickCancel(btnCancel);
        // "Ne" to discarding the changes keeps the dialog and the changes.
        if (ds->IsEditing())
            return;
    }
    // Calls the base reject directly, because this class's reject override calls btnCancelClick
    // and would otherwise loop.
    QDialog::reject();
}

void TfrmVyukaTemCelekEdit::reject()
{
    // Esc and closing the window arrive here and get the same confirm-and-cancel path as the
    // Storno button.
    btnCancelClick();
}

void TfrmVyukaTemCelekEdit::fdcTemCelekLoadEditControls()
{
    DataSet *ds = fdcTemCelek->GetDataSet();
    // An inactive or empty set has no record to load.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const Field *scoring = ds->FieldByName(fieldBodovani);
    // A null value becomes -1. 0 checks "per question", 1 checks "per answer", and any other
    // stored value, such as 2, checks neither button.
    const int mode = scoring->IsNull() ? -1 : scoring->AsInteger();
    rbBodyZaOtazku->setChecked(mode == 0);
    rbBodyZaOdpoved->setChecked(mode == 1);
    const QString font = ds->FieldByName(fieldFontName)->AsString();
    // setEditText also shows the stored name as typed, even when the font is not installed and the
    // combo box has picked a nearby font.
    dtDefaultFontName->setCurrentFont(QFont(font));
    dtDefaultFontName->setEditText(font);
}

void TfrmVyukaTemCelekEdit::fdcTemCelekSaveEditControls()
{
    DataSet *ds = fdcTemCelek->GetDataSet();
    // Values are written only while the record is being inserted or edited.
    if (!ds || !ds->IsEditing())
        return;
    // The reverse of the load mapping: neither button checked saves -1, so a stored 2 becomes -1
    // once the record is saved.
    ds->FieldByName(fieldBodovani)->SetAsInteger(rbBodyZaOtazku->isChecked() ? 0 : rbBodyZaOdpoved->isChecked() ? 1 : -1);
    // currentText is the edit text, so the stored font name comes back unchanged unless the user
    // picked another.
    ds->FieldByName(fieldFontName)->SetAsString(dtDefaultFontName->currentText());
}
