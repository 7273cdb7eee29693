#pragma once

#include "koVyukaIntfUnit.h"

#include <koPanel.h>

#include <QDialog>
#include <QPointer>

#include <cstdint>

class QPushButton;
class TkoDBTreeList;
class TkoDataSource;
class TkoPopupEditTemCelek;

// The picker of one thematic unit for a teaching material, as a modal window or as the drop-down of a unit
// edit (its main panel koPanel1 is the drop-down's control). Depending on the mode the tree shows how many
// open (1) or test (2) questions each unit has, or which texts and files it has (0, a text chapter); units that
// have something to offer in the mode are drawn in bold.
class KOVYUKA_INTF TpopVyukaVMSelectTemCelek : public QDialog
{
    Q_OBJECT

public:
    explicit TpopVyukaVMSelectTemCelek(QWidget *aParent = nullptr);
    ~TpopVyukaVMSelectTemCelek() override;

    // The chosen unit's ID; -1 for none. Setting it focuses that unit in the tree.
    int32_t SelectedID() const { return m_selectedID; }
    void SetSelectedID(int32_t aID);
    // 0 text chapter, 1 open questions, 2 test questions; any other value loads nothing. Rebuilds the tree.
    int SelectForVMTyp() const { return m_mode; }
    void SetSelectForVMTyp(int aMode);
    // Reads the units again for the mode.
    void RecreateDataSet();

    // Whether the row of the data set (0-based) has something to offer in the mode.
    bool IsRowBold(int aRow) const;

    // Hosts the main panel as the drop-down of aEdit: before each drop-down the mode's units are read and the
    // edit's unit is focused; a choice sets the edit's unit and closes the drop-down.
    void UseAsDropDown(TkoPopupEditTemCelek *aEdit, int aMode);

    TkoPanel *koPanel1;
    TkoDBTreeList *twTemCelky;
    TkoDataSource *srcVMTemCelky;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QPushButton *btnSelectNone;

signals:
    // A unit was chosen (OK, double click, Enter) or "no unit" (-1).
    void Chosen(int32_t aID);

protected:
    void showEvent(QShowEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    void CreateColumns();
    void FormShow();
    void btnOkClick();
    void btnSelectNoneClick();

    QPointer<TkoPanel> m_panel;
    int32_t m_selectedID = -1;
    int m_mode = -1;
};
