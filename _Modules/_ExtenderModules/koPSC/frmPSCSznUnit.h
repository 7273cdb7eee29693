#pragma once

#include <koListForm.h>
#include <koProgressIntfUnit.h>

class TkoLookupComboBox;
class TkoTextEdit;

// The list window of one code list of the postal-codes module; when a module opens it to choose a record, the
// selection panel offers OK and "Zrušit". "Tisk seznamu" prints the grid; the progress bar of the window's
// opening is closed when the window is first shown.
class TfrmPSCSzn : public TkoListForm, public IkoGetFormDataController
{
    Q_OBJECT
    Q_INTERFACES(IkoGetFormDataController)

public:
    TkoFormDataController *GetFormDataController() override { return fdcSzn; }

protected:
    // aName: the form's object name (the key of its remembered state); aTableName: the list's table.
    TfrmPSCSzn(QWidget *aParent, const QString &aName, const QString &aTableName, const QString &aHeader,
               const QString &aDetailCaption);

    void FirstShown() override;

private:
    void PrintList();
};

// Postal codes: "PSČ", "Město", "Stát" and the district's name; the district's lookup list is let go while
// the window is hidden.
class TfrmPSCSznPSC : public TfrmPSCSzn
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmPSCSznPSC(QWidget *aParent = nullptr);

    TkoTextEdit *dtMesto = nullptr;
    TkoTextEdit *dtPSC = nullptr;
    TkoLookupComboBox *dtOkres = nullptr;
    TkoTextEdit *dtStat = nullptr;

protected:
    void showEvent(QShowEvent *aEvent) override;
    void hideEvent(QHideEvent *aEvent) override;

private:
    TkoDataSource *m_srcOkr = nullptr;
};

// Districts with the name of their region.
class TfrmPSCSznOkr : public TfrmPSCSzn
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmPSCSznOkr(QWidget *aParent = nullptr);

    TkoTextEdit *dtOkres = nullptr;
    TkoLookupComboBox *dtKraj = nullptr;

private:
    TkoDataSource *m_srcKrj = nullptr;
};

// Regions.
class TfrmPSCSznKrj : public TfrmPSCSzn
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmPSCSznKrj(QWidget *aParent = nullptr);

    TkoTextEdit *dtKraj = nullptr;
};
