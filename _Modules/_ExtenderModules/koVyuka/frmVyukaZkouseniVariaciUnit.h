#pragma once

#include "koVyukaIntfUnit.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The choice of a published teaching material to work through on screen: folders on the left, the folder's
// published materials grouped by kind on the right, and who is logged in. "Zahájit výuku" opens the material in
// the examination window.
class KOVYUKA_INTF TfrmVyukaZkouseniVariaci : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmVyukaZkouseniVariaci(QWidget *aParent = nullptr);

    QTreeWidget *tlVMFolders;
    QTreeWidget *viewVMList;
    QLabel *lblOsobaFullName;
    QLabel *lblZarazeniColName;
    QLabel *lblZarazeniOznaceni;
    QPushButton *btnStart;
    QPushButton *btnCancel;

    // The focused material's ID, -1 when none.
    int32_t SelectedID() const;
    void SelectMaterial(int32_t aID);
    // Runs the examination window for the focused material (modally).
    void btnStartClick();
    // Called with the examination window before it is shown modally (tests drive it from here).
    static std::function<void(QDialog *)> &OnExaminationWindow();

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    void LoadFolders();
    void LoadMaterials();
    void fdcVMListLoadEditControls();

    bool m_shown = false;
};
