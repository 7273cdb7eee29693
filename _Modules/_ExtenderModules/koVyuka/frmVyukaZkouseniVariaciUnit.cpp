/*
 * Lets the signed-in person pick a published teaching material and runs the examination window for
 * it. On first show the user strip is filled and LoadFolders builds the folder tree, then
 * LoadMaterials lists that folder's published materials grouped by type. Choosing a folder reloads
 * the list, and choosing a material enables Start. Start or a double-click hides the launcher,
 * runs a TfrmVyukaZkouseniVariaci2 modally with FVMListID set to the chosen ID, and then shows the
 * launcher again. OnExaminationWindow is a process-wide hook that sees each examination window
 * before it runs.
 */
#include "frmVyukaZkouseniVariaciUnit.h"

#include "frmVyukaZkouseniVariaci2Unit.h"
#include "koVyukaUnit.h"
#include "koVyukaZkouseniRes.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koErrorDialog.h>
#include <koProgressIntfUnit.h>
#include <koVyukaCompConst.h>
#include <koVyukaCompModuleLinkInfoUnit.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The caption of a material-type group. An unknown type gets an empty caption, but its group is
// still created.
const char *typName(int aTyp)
{
    switch (aTyp) {
    case CONST_VMLIST_TYP_Ucebnice: return _STR_Zk_TypUcebnice;
    case CONST_VMLIST_TYP_Priklady: return _STR_Zk_TypPisemka;
    case CONST_VMLIST_TYP_Test: return _STR_Zk_TypTest;
    case CONST_VMLIST_TYP_PrikladyTest: return _STR_Zk_TypPisemkaTest;
    default: return "";
    }
}

} // namespace

// A function-local static, so every launcher shares one hook. It is empty until someone assigns
// it, which is why btnStartClick tests it before calling.
std::function<void(QDialog *)> &TfrmVyukaZkouseniVariaci::OnExaminationWindow()
{
    static std::function<void(QDialog *)> hook;
    return hook;
}

TfrmVyukaZkouseniVariaci::TfrmVyukaZkouseniVariaci(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmVyukaZkouseniVariaci"));
    setWindowTitle(QString::fromUtf8(_STR_Zk_KlientCaption));
    resize(760, 480);
    auto *root = new QVBoxLayout(this);
    auto *header = new QLabel(QString::fromUtf8(_STR_Zk_VyberteVM), this);
    header->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    root->addWidget(header);
    auto *user = new QHBoxLayout;
    user->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_PrihlasenyUzivatel), this));
    lblOsobaFullName = new QLabel(this);
    lblOsobaFullName->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lblZarazeniColName = new QLabel(this);
    lblZarazeniOznaceni = new QLabel(this);
    lblZarazeniOznaceni->setStyleSheet(QStringLiteral("font-weight: bold;"));
    user->addWidget(lblOsobaFullName);
    user->addSpacing(12);
    user->addWidget(lblZarazeniColName);
    user->addWidget(lblZarazeniOznaceni);
    user->addStretch(1);
    root->addLayout(user);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    tlVMFolders = new QTreeWidget(splitter);
    tlVMFolders->setObjectName(QStringLiteral("tlVMFolders"));
    tlVMFolders->setHeaderLabels({QString::fromUtf8(_STR_Zk_Slozky)});
    viewVMList = new QTreeWidget(splitter);
    viewVMList->setObjectName(QStringLiteral("viewVMList"));
    viewVMList->setHeaderLabels({QString::fromUtf8(_STR_Zk_Materialy)});
    viewVMList->setRootIsDecorated(true);
    splitter->addWidget(tlVMFolders);
    splitter->addWidget(viewVMList);
    splitter->setSizes({240, 520});
    root->addWidget(splitter, 1);
    // A folder change reloads the whole material list. A material change only refreshes whether
    // Start is enabled.
    connect(tlVMFolders, &QTreeWidget::currentItemChanged, this, [this] { LoadMaterials(); });
    connect(viewVMList, &QTreeWidget::currentItemChanged, this, [this] { fdcVMListLoadEditControls(); });
    // Only material rows carry an ID in UserRole, so double-clicking a type group header starts
    // nothing.
    connect(viewVMList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *aItem) {
        if (aItem && aItem->data(0, Qt::UserRole).isValid())
            btnStartClick();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnStart = new QPushButton(QString::fromUtf8(_STR_Zk_ZahajitVyuku), this);
    btnStart->setDefault(true);
    btnCancel = new QPushButton(QString::fromUtf8(_STR_Zk_Zavrit), this);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmVyukaZkouseniVariaci::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // showEvent runs again when btnStartClick shows the launcher after an examination. The flag
    // keeps that from reloading the folders and resetting the selection.
    if (m_shown)
        return;
    m_shown = true;
    lblZarazeniColName->setText(koVyukaModuleLinkInfo.ZarazeniColName + QStringLiteral(":"));
    lblOsobaFullName->setText(koVyukaModuleLinkInfo.OsobaFullName);
    lblZarazeniOznaceni->setText(koVyukaModuleLinkInfo.ZarazeniOznaceni);
    try {
        LoadFolders();
    } catch (const std::exception &error) {
        // A failed load is reported once, and the launcher stays open with whatever was filled
        // before the error.
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Zk_Chyba).arg(QString::fromUtf8(error.what())), mtError, {mbOK});
    }
    tlVMFolders->setFocus();
    if (koProgressIntf)
        koProgressIntf->Close(koVyuka);
}

void TfrmVyukaZkouseniVariaci::LoadFolders()
{
    tlVMFolders->clear();
    // The invalid QVariant marks "all folders", so LoadMaterials queries without a folder filter.
    auto *all = new QTreeWidgetItem(tlVMFolders, {QString::fromUtf8(_STR_Zk_VsechnySlozky)});
    all->setData(0, Qt::UserRole, QVariant());
    QHash<int, QTreeWidgetItem *> items;
    // Parents are attached in a second pass because rows come sorted by name, so a child can
    // arrive before its parent. For example, "Algebra" under "Matematika" is read first, while its
    // parent item does not exist yet.
    QList<std::pair<int, int>> parents;
    const auto rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT ID, ParentID, Nazev FROM sznVMFolders ORDER BY Nazev, ID"));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const int id = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
        auto *item = new QTreeWidgetItem({rows->FieldByName(QStringLiteral("Nazev"))->AsString()});
        item->setData(0, Qt::UserRole, id);
        items.insert(id, item);
        // A null ParentID becomes -1 and is looked up like any other parent ID.
        parents.append({id, rows->FieldByName(QStringLiteral("ParentID"))->IsNull() ? -1 : rows->FieldByName(QStringLiteral("ParentID"))->AsInteger()});
    }
    for (const auto &[id, parent] : parents) {
        QTreeWidgetItem *parentItem = items.value(parent, nullptr);
        // A folder whose parent is missing (or itself) is shown at the top.
        if (parentItem && parent != id)
            parentItem->addChild(items[id]);
        else
            tlVMFolders->addTopLevelItem(items[id]);
    }
    tlVMFolders->expandAll();
    tlVMFolders->setCurrentItem(all);
    LoadMaterials();
}

void TfrmVyukaZkouseniVariaci::LoadMaterials()
{
    viewVMList->clear();
    QTreeWidgetItem *folder = tlVMFolders->currentItem();
    const QVariant folderID = folder ? folder->data(0, Qt::UserRole) : QVariant();
    std::unique_ptr<DataSet> rows;
    // Only published materials are listed; with a folder selected, only those in that folder.
    if (folderID.isValid())
        rows = koAppServices->QueryOpen(koVyuka,
                                        QStringLiteral("SELECT ID, Nazev, Typ FROM sznVMList WHERE Publikovat = ? AND FolderID = ? "
                                                       "ORDER BY Typ DESC, Nazev, ID"),
                                        QVariantList{true, folderID.toInt()});
    else
        rows = koAppServices->QueryOpen(koVyuka,
                                        QStringLiteral("SELECT ID, Nazev, Typ FROM sznVMList WHERE Publikovat = ? "
                                                       "ORDER BY Typ DESC, Nazev, ID"),
                                        QVariantList{true});
    // One group item per type, created lazily when its first material row is read.
    QHash<int, QTreeWidgetItem *> groups;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const int typ = rows->FieldByName(QStringLiteral("Typ"))->AsInteger();
        QTreeWidgetItem *group = groups.value(typ, nullptr);
        if (!group) {
            group = new QTreeWidgetItem(viewVMList, {QString::fromUtf8(typName(typ))});
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            group->setFlags(Qt::ItemIsEnabled);
            groups.insert(typ, group);
        }
        auto *item = new QTreeWidgetItem(group, {rows->FieldByName(QStringLiteral("Nazev"))->AsString()});
        item->setData(0, Qt::UserRole, rows->FieldByName(QStringLiteral("ID"))->AsInteger());
    }
    viewVMList->expandAll();
    // A group is only created together with its first material, so each group has a child. The
    // first material of the first group therefore becomes current whenever any material exists.
    // The currentItem check makes this happen only once.
    for (QTreeWidgetItem *group : groups)
        if (group->childCount() > 0 && !viewVMList->currentItem())
            viewVMList->setCurrentItem(viewVMList->topLevelItem(0)->child(0));
    // Called explicitly for the empty list, where no selection change fires the signal that would
    // disable Start.
    fdcVMListLoadEditControls();
}

void TfrmVyukaZkouseniVariaci::fdcVMListLoadEditControls()
{
    // Start is enabled only while a material, not a group header or nothing, is current.
    btnStart->setEnabled(SelectedID() >= 0);
}

int32_t TfrmVyukaZkouseniVariaci::SelectedID() const
{
    QTreeWidgetItem *item = viewVMList->currentItem();
    const QVariant id = item ? item->data(0, Qt::UserRole) : QVariant();
    // Group headers carry no ID, so they give -1, as does having no current item.
    return id.isValid() ? id.toInt() : -1;
}

void TfrmVyukaZkouseniVariaci::SelectMaterial(int32_t aID)
{
    // Walks groups and their materials only, two levels deep. If an ID occurs twice the last match
    // stays current, and an unknown ID leaves the selection unchanged.
    for (int g = 0; g < viewVMList->topLevelItemCount(); ++g)
        for (int i = 0; i < viewVMList->topLevelItem(g)->childCount(); ++i)
            if (viewVMList->topLevelItem(g)->child(i)->data(0, Qt::UserRole).toInt() == aID)
                viewVMList->setCurrentItem(viewVMList->topLevelItem(g)->child(i));
}

void TfrmVyukaZkouseniVariaci::btnStartClick()
{
    const int32_t id = SelectedID();
    // Both the Start button and a double-click route here, so the selection is checked again.
    if (id < 0)
        return;
    // Hiding a dialog through QDialog ends its modal loop, and a launcher whose loop ended while it was shown
    // again would go away still counted as the modal window, leaving every other window (the catalogue)
    // blocked for good. The launcher is only taken off the screen: its loop runs on until it is closed.
    QWidget::setVisible(false);
    {
        // A fresh examination window is made for each start. It is destroyed at the end of this
        // block, after exec returns and before the launcher reappears.
        auto window = std::make_unique<TfrmVyukaZkouseniVariaci2>();
        window->FVMListID = id;
        // The hook gets the configured window before its modal loop starts.
        if (OnExaminationWindow())
            OnExaminationWindow()(window.get());
        window->exec();
    }
    // Thanks to m_shown, showing the launcher again keeps its folder and material selection.
    show();
    activateWindow();
}
