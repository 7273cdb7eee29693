/*
 * Implements the thematic-unit picker. The constructor builds the panel, the tree and its columns,
 * and starts with mode -1, which loads nothing. SetSelectForVMTyp stores the mode and calls
 * RecreateDataSet. RecreateDataSet swaps in a fresh query result and shows only that mode's
 * optional columns. The bold delegate asks IsRowBold about each row. OK, double click, Enter and
 * "no unit" all end in the Chosen signal, so the same code serves the modal window and the
 * drop-down that UseAsDropDown wires up. A drop-down reloads the mode and focuses the edit's unit
 * each time it opens.
 */
#include "popVyukaVMSelectTemCelek.h"

#include "koVyukaResourcesUnit.h"
#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koDBTreeList.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koGuard.h>
#include <koPanel.h>
#include <koVyukaCompPopupTemCelek.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// %1 is the item table (sznPriklady or sznOtazky). The LEFT OUTER JOIN keeps units without items,
// and because Count(%1.ID) counts only matched rows, such units get Pocet 0 instead of dropping
// out of the tree.
const char *const CountSql =
    "SELECT sznTemCelky.ID,       sznTemCelky.ParentID,       sznTemCelky.Nazev,       Count(%1.ID) Pocet  "
    "FROM sznTemCelky    LEFT OUTER JOIN %1 ON      (sznTemCelky.ID = %1.TemCelekID)  "
    "GROUP BY sznTemCelky.ID,           sznTemCelky.ParentID,           sznTemCelky.Nazev  ORDER BY sznTemCelky.ID";

// The four "is empty" fields a text chapter checks in IsRowBold; a unit with any one of them not
// empty is bold.
const char *const TextFlags[4] = {"UcebniTextIsEmpty", "DPZapisIsEmpty", "DPProStudentyIsEmpty",
                                  "DPProUciteleIsEmpty"};

// The optional columns: name, field, caption, the mode that shows it.
struct OptionalColumn
{
    const char *name;
    const char *field;
    const char *caption;
    // The m_mode value in which the column is visible.
    int mode;
};
// With this table, mode 1 shows column 1 and mode 2 column 2; both read Pocet, so only one of the
// two is ever visible. Mode 0 shows columns 3 to 7, which are the five columns of a text chapter.
const OptionalColumn OptionalColumns[7] = {
    {"colTemCelkyPocetPrk", "Pocet", "Otázek", 1},
    {"colTemCelkyPocetOt", "Pocet", "Otázek", 2},
    {"colTemCelkyUcebniTextIsEmpty", "UcebniTextIsEmpty", "Text", 0},
    {"colTemCelkyDPZapisIsEmpty", "DPZapisIsEmpty", "Zápis", 0},
    {"colTemCelkyDPProStudentyIsEmpty", "DPProStudentyIsEmpty", "Studenty", 0},
    {"colTemCelkyDPProUciteleIsEmpty", "DPProUciteleIsEmpty", "Učitele", 0},
    {"colTemCelkyPocetFiles", "PocetFiles", "Poč. soub.", 0},
};

// A unit whose text was never saved has no empty flag yet: it has no text either.
bool flagSaysEmpty(const QVariant &aValue)
{
    // A true flag and a null value both count as empty; a false flag is the only case that means
    // the text exists.
    return aValue.isNull() || aValue.toBool();
}

// Draws the units that have something to offer in bold.
class BoldUnitDelegate : public QStyledItemDelegate
{
public:
    // Parented to the picker, so the delegate is destroyed with it. m_picker is used to ask about
    // the data rows.
    explicit BoldUnitDelegate(TpopVyukaVMSelectTemCelek *aPicker)
        : QStyledItemDelegate(aPicker)
        , m_picker(aPicker)
    {
    }

    // Room above the text for the accents of capitals (Č, Š, Ž).
    QSize sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(aOption, aIndex);
        // Only the height grows, by 4 pixels; the width stays as the base class computes it.
        return {size.width(), size.height() + 4};
    }

protected:
    void initStyleOption(QStyleOptionViewItem *aOption, const QModelIndex &aIndex) const override
    {
        QStyledItemDelegate::initStyleOption(aOption, aIndex);
        // The view's index is mapped to its data-set row first, because the tree's order of nodes
        // need not match the order of the records.
        aOption->font.setBold(m_picker->IsRowBold(m_picker->twTemCelky->RecordRowOf(aIndex)));
    }

private:
    TpopVyukaVMSelectTemCelek *m_picker;
};

} // namespace

// A Qt::Tool window. The panel holds the tree and buttons, and its buttons are created as children
// of the panel rather than of the dialog, so they move with it into a drop-down.
TpopVyukaVMSelectTemCelek::TpopVyukaVMSelectTemCelek(QWidget *aParent)
    : QDialog(aParent, Qt::Tool)
    , koPanel1(new TkoPanel(this))
    , twTemCelky(new TkoDBTreeList(koPanel1))
    , srcVMTemCelky(new TkoDataSource(this))
    , btnOk(new QPushButton(QStringLiteral("&OK"), koPanel1))
    , btnCancel(new QPushButton(QStringLiteral("&Storno"), koPanel1))
    , btnSelectNone(new QPushButton(QStringLiteral("Nevybírat tematický celek"), koPanel1))
{
    setObjectName(QStringLiteral("popVyukaVMSelectTemCelek"));
    // A QPointer, so the destructor and RecreateDataSet can see when the panel has been destroyed
    // together with a drop-down that took it over.
    m_panel = koPanel1;
    setWindowTitle(QStringLiteral("Vyberte tematický celek"));
    setSizeGripEnabled(true);
    resize(620, 520);
    koPanel1->setObjectName(QStringLiteral("koPanel1"));
    twTemCelky->setObjectName(QStringLiteral("twTemCelky"));
    srcVMTemCelky->setObjectName(QStringLiteral("srcVMTemCelky"));
    // The source is not activated on its own; RecreateDataSet hands it each data set it should
    // show.
    srcVMTemCelky->AutoActivate = false;
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSelectNone);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *panelLayout = new QVBoxLayout(koPanel1);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    panelLayout->addWidget(twTemCelky, 1);
    panelLayout->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(koPanel1);
    koPanel1->setMinimumSize(380, 300);

    twTemCelky->AutoLoadSaveLayout = false;
    twTemCelky->SetKeyField(QStringLiteral("ID"));
    twTemCelky->SetParentField(QStringLiteral("ParentID"));
    // ID and ParentID build the tree, and rows whose ParentID equals -1 form its top level.
    twTemCelky->SetRootValue(-1);
    twTemCelky->SetCellAutoHeight(true);
    twTemCelky->setItemDelegate(new BoldUnitDelegate(this));
    twTemCelky->setDragEnabled(false);
    twTemCelky->setAcceptDrops(false);
    // The columns exist before the source is attached, so the first data set binds to all of them.
    CreateColumns();
    twTemCelky->SetDataSource(srcVMTemCelky);

    connect(btnOk, &QPushButton::clicked, this, [this] { koRunGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSelectNone, &QPushButton::clicked, this, [this] { koRunGuarded([this] { btnSelectNoneClick(); }); });
    connect(twTemCelky, &QAbstractItemView::doubleClicked, this, [this] { koRunGuarded([this] { btnOkClick(); }); });
    twTemCelky->installEventFilter(this);
    // Mode -1 leaves the tree empty, hides every optional column and the "no unit" button until a
    // caller sets a real mode.
    SetSelectForVMTyp(-1);
}

TpopVyukaVMSelectTemCelek::~TpopVyukaVMSelectTemCelek()
{
    // The main panel may live in a drop-down by now: it goes with the picker, and when the drop-down's edit went
    // first it went with the edit.
    if (m_panel) {
        // The tree is detached before the data set is released, so it does not read rows that are
        // being freed.
        twTemCelky->SetDataSource(nullptr);
        // While the panel is still the dialog's child, QObject deletes it with the dialog; only a
        // panel reparented into a drop-down has to be deleted here.
        if (m_panel->parent() != this)
            delete m_panel.data();
    }
    // Releases the last data set the source took.
    srcVMTemCelky->TakeDataSet(nullptr);
}

// Column order: 0 is the name, 1 to 7 are the optional columns, 8 is ID and 9 is ParentID. The
// band lists only 0 to 7, so the two hidden key columns stay outside it.
void TpopVyukaVMSelectTemCelek::CreateColumns()
{
    GridColumn nazev(QStringLiteral("colTemCelkyNazev"), QStringLiteral("Nazev"), QStringLiteral("Název tem. celku"));
    nazev.width = 260;
    twTemCelky->AddColumn(nazev);
    for (const OptionalColumn &optional : OptionalColumns) {
        // The counts (modes 1 and 2, and PocetFiles) are numeric cells. The four IsEmpty flags
        // become text cells whose displayed text is replaced below.
        const bool isCount = optional.mode != 0 || QLatin1String(optional.field) == QLatin1String("PocetFiles");
        GridColumn column(QString::fromLatin1(optional.name), QString::fromLatin1(optional.field),
                          QString::fromUtf8(optional.caption), isCount ? GridCellKind::Number : GridCellKind::Text);
        column.width = 60;
        if (!isCount) {
            const QString field = QString::fromLatin1(optional.field);
            // The cell shows "False" when flagSaysEmpty is true and "True" otherwise, so it
            // answers whether the unit has that text, the opposite of the field's name; a null
            // flag shows "False".
            column.onGetDisplayText = [this, field](int aRow, QString &aText) {
                const DataSet *rows = srcVMTemCelky->GetDataSet();
                const int index = rows ? rows->FieldIndex(field) : -1;
                // Without a data set, with a field the query did not return, or for an invalid
                // row, the default text is left as it is.
                if (index < 0 || aRow < 0)
                    return;
                aText = flagSaysEmpty(const_cast<DataSet *>(rows)->ValueAt(aRow, index)) ? QStringLiteral("False")
                                                                                        : QStringLiteral("True");
            };
        }
        twTemCelky->AddColumn(column);
    }
    twTemCelky->AddColumn(GridColumn(QStringLiteral("colID"), QStringLiteral("ID"), QStringLiteral("ID")));
    twTemCelky->AddColumn(GridColumn(QStringLiteral("colParentID"), QStringLiteral("ParentID"), QStringLiteral("ParentID")));
    twTemCelky->SetColumnVisible(twTemCelky->ColumnIndex(QStringLiteral("colID")), false);
    twTemCelky->SetColumnVisible(twTemCelky->ColumnIndex(QStringLiteral("colParentID")), false);
    twTemCelky->SetBands({{QStringLiteral("Tematické celky"), {0, 1, 2, 3, 4, 5, 6, 7}}});
    twTemCelky->SetBandHeadersVisible(true);
    // Typing in the tree searches the name column, which is also the only sort key, ascending.
    twTemCelky->SetIncSearchColumn(0);
    twTemCelky->SetSortKeys({GridSortKey{0, Qt::AscendingOrder}});
    // The columns fill the tree: the name takes what the other columns leave, each fitted to its text.
    QHeaderView *header = twTemCelky->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    // ColumnCount includes the hidden ID and ParentID columns; only column 0 stretches, so the
    // name takes the width left over by the fitted columns.
    for (int i = 0; i < twTemCelky->ColumnCount(); ++i)
        header->setSectionResizeMode(i, i == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

void TpopVyukaVMSelectTemCelek::SetSelectForVMTyp(int aMode)
{
    m_mode = aMode;
    RecreateDataSet();
}

void TpopVyukaVMSelectTemCelek::RecreateDataSet()
{
    // The old data set is released before anything else, so even an unknown mode or missing
    // services leaves an empty tree, not stale rows.
    srcVMTemCelky->TakeDataSet(nullptr);
    // After a drop-down destroyed the panel, the tree is gone too and nothing may be loaded into
    // it.
    if (!m_panel)
        return;
    for (int i = 1; i <= 7; ++i)
        twTemCelky->SetColumnVisible(i, false);
    // Only the text chapter mode may choose "no unit" (-1).
    btnSelectNone->setVisible(m_mode == 0);
    QString sql;
    switch (m_mode) {
    case 0:
        sql = QStringLiteral("SELECT sznTemCelky.*  FROM sznTemCelky  ORDER BY ID");
        break;
    case 1:
        sql = QString::fromLatin1(CountSql).arg(QStringLiteral("sznPriklady"));
        break;
    case 2:
        sql = QString::fromLatin1(CountSql).arg(QStringLiteral("sznOtazky"));
        break;
    // Any other mode loads nothing.
    default:
        return;
    }
    if (!koAppServices)
        return;
    srcVMTemCelky->TakeDataSet(koAppServices->QueryOpen(koVyuka, sql));
    // For example, mode 2 matches only OptionalColumns[1], so tree column 2 is shown and the
    // columns hidden above stay hidden.
    for (int i = 0; i < 7; ++i)
        if (OptionalColumns[i].mode == m_mode)
            twTemCelky->SetColumnVisible(i + 1, true);
}

void TpopVyukaVMSelectTemCelek::SetSelectedID(int32_t aID)
{
    // The ID is kept even before a data set exists; LocateRecord moves the source to the unit with
    // that key.
    m_selectedID = aID;
    srcVMTemCelky->LocateRecord(aID);
}

bool TpopVyukaVMSelectTemCelek::IsRowBold(int aRow) const
{
    DataSet *rows = srcVMTemCelky->GetDataSet();
    // Rows outside the data set, or no data set at all, are never bold.
    if (!rows || aRow < 0 || aRow >= rows->RecordCount())
        return false;
    // A field missing from the query reads as a null QVariant: a count then gives 0 and a flag
    // says empty.
    const auto value = [rows, aRow](const char *aField) {
        const int index = rows->FieldIndex(QString::fromLatin1(aField));
        return index < 0 ? QVariant() : rows->ValueAt(aRow, index);
    };
    // Modes 1 and 2: bold when the unit has at least one item, as counted by CountSql.
    if (m_mode == 1 || m_mode == 2)
        return value("Pocet").toInt() > 0;
    if (m_mode != 0)
        return false;
    // Mode 0: any existing text makes the row bold; otherwise at least one attached file does. A
    // unit with all four flags null and PocetFiles 0 stays regular.
    for (const char *flag : TextFlags)
        if (!flagSaysEmpty(value(flag)))
            return true;
    return value("PocetFiles").toInt() > 0;
}

bool TpopVyukaVMSelectTemCelek::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // Enter in the tree chooses the focused unit, in the window as in the drop-down.
    if (aWatched == twTemCelky && aEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(aEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            koRunGuarded([this] { btnOkClick(); });
            // Returning true consumes the key, so the tree does not also act on it.
            return true;
        }
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

void TpopVyukaVMSelectTemCelek::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // The reload and repositioning run after the base class has shown the window, inside
    // koRunGuarded like the other handlers.
    koRunGuarded([this] { FormShow(); });
}

void TpopVyukaVMSelectTemCelek::FormShow()
{
    // Each showing reads the units again for the current mode.
    RecreateDataSet();
    if (const QScreen *screen = this->screen()) {
        // The whole screen geometry is used. The right edge is pulled in to the screen's right
        // edge, and the bottom edge to 50 pixels above the screen's bottom, before the left and
        // top edges are clamped. For example, on a 1080-pixel-high screen at 0,0 a frame ending at
        // 1100 is moved up to end at 1029.
        const QRect area = screen->geometry();
        QRect frame = frameGeometry();
        if (frame.right() > area.right())
            frame.moveRight(area.right());
        if (frame.bottom() > area.bottom() - 50)
            frame.moveBottom(area.bottom() - 50);
        move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
    }
    if (twTemCelky->isEnabled() && twTemCelky->isVisible()) {
        twTemCelky->setFocus();
        // A negative top node means the tree is empty, and then there is no node to focus.
        if (twTemCelky->TopVisibleNode() >= 0)
            twTemCelky->FocusTopNode();
    }
}

void TpopVyukaVMSelectTemCelek::btnOkClick()
{
    const DataSet *rows = srcVMTemCelky->GetDataSet();
    // Without a data set or on an empty one, nothing is chosen and the window stays open.
    if (!rows || rows->IsEmpty())
        return;
    // The chosen unit is the source's current record, the one the tree focuses.
    m_selectedID = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
    // Chosen is emitted before accept. In a drop-down the dialog itself is hidden, so only the
    // signal acts there.
    emit Chosen(m_selectedID);
    if (isVisible())
        accept();
}

void TpopVyukaVMSelectTemCelek::btnSelectNoneClick()
{
    // -1 stands for "no unit", the same value SelectedID reports when nothing is chosen.
    m_selectedID = -1;
    emit Chosen(m_selectedID);
    if (isVisible())
        accept();
}

void TpopVyukaVMSelectTemCelek::UseAsDropDown(TkoPopupEditTemCelek *aEdit, int aMode)
{
    // The panel is reparented into the edit's drop-down; from then on the destructor must delete
    // it itself.
    aEdit->SetPopupControl(koPanel1);
    // Room for the unit names beside the five columns of a text chapter.
    aEdit->PopupWidth = 600;
    aEdit->PopupHeight = 340;
    // Each opening sets the mode again, which reloads the units, and then focuses the unit the
    // edit holds.
    connect(aEdit, &TkoPopupEdit::PopupShowing, this, [this, aEdit, aMode] {
        koRunGuarded([this, aEdit, aMode] {
            SetSelectForVMTyp(aMode);
            SetSelectedID(aEdit->CurrentID());
        });
    });
    connect(this, &TpopVyukaVMSelectTemCelek::Chosen, aEdit, [aEdit](int32_t aID) {
        aEdit->SetCurrentID(aID);
        aEdit->ClosePopup();
    });
    // Storno also closes the drop-down, in addition to rejecting the hidden dialog.
    connect(btnCancel, &QPushButton::clicked, aEdit, &TkoPopupEdit::ClosePopup);
}
