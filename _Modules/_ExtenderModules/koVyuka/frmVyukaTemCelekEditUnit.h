#pragma once

#include "koVyukaIntfUnit.h"

#include <QDialog>

#include <cstdint>

class QFontComboBox;
class QRadioButton;
class TkoButton;
class TkoCheckBox;
class TkoFormDataController;
class TkoFormHeader;
class TkoFormSaver;
class TkoPanel;
class TkoSpinEdit;
class TkoTextEdit;

// The parameters of one thematic unit: name, author, public flag, scoring of its questions and the default
// font of its rich texts. It works on the current record of the data module's units through a form data
// controller; for a new unit it appends the record and keeps it in insert state until OK, so nothing is
// written (and no transaction holds the database) while the person fills the dialog in: OK writes the unit in
// one statement of its own, Storno drops it unwritten.
//
// OK closes the dialog only when the record was saved; a refused save keeps it open in edit state. Storno
// closes it only when the changes were discarded (the question answered Yes).
class KOVYUKA_INTF TfrmVyukaTemCelekEdit : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmVyukaTemCelekEdit(QWidget *aParent = nullptr);
    ~TfrmVyukaTemCelekEdit() override;

    bool IsNew = false;
    int32_t ParentID = -1;

    TkoFormHeader *Header;
    TkoPanel *pnlTemCelek;
    TkoTextEdit *dtNazev;
    TkoButton *btnUseParent;
    TkoTextEdit *dtAutorName;
    TkoCheckBox *cbPublic;
    QRadioButton *rbBodyZaOtazku;
    QRadioButton *rbBodyZaOdpoved;
    TkoSpinEdit *dtSpravnaVolba;
    TkoSpinEdit *dtChybnaVolba;
    TkoSpinEdit *dtBodyZaPriklad;
    QFontComboBox *dtDefaultFontName;
    TkoSpinEdit *dtDefaultFontSize;
    TkoButton *btnOk;
    TkoButton *btnCancel;
    TkoFormDataController *fdcTemCelek;
    TkoFormSaver *FormSaver;

    void FormShow();
    void dtNazevPropertiesChange();
    void btnUseParentClick();
    void btnOkClick();
    void btnCancelClick();
    void fdcTemCelekLoadEditControls();
    void fdcTemCelekSaveEditControls();

protected:
    void showEvent(QShowEvent *aEvent) override;
    void reject() override;

private:
    void BuildControls();
    bool m_shown = false;
};
