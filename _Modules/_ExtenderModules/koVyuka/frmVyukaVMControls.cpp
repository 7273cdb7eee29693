// The teaching materials window: its controls between the material shown and the screen, and the previews.
#include "frmVyukaVMUnit.h"

#include "frmVyukaVMRes.h"
#include "koVyukaResourcesUnit.h"
#include "koVyukaStyles.h"
#include "koVyukaUnit.h"
#include "repVyukaPreviewOtazkyUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koPrintReportsIntfUnit.h>
#include <koReport.h>
#include <koRichMemo.h>
#include <koRichTextClipboard.h>
#include <koUtils.h>

#include <ReportPreview.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int IdRole = Qt::UserRole;
const char *const chapterKinds[3] = {"Text", "Písemka", "Test"};
const char *const kindNames[5] = {"Klasická", "Obrázková", "Přiřazovací", "Seřazovací", "Doplňovací"};
const char *const stateNames[3] = {"Auto", "Vybrat", "Zakázat"};

// A heading paragraph of a preview: bold 8-point black text, centred on light grey inside a grey frame.
void insertSeparator(QTextCursor &aCursor, const QString &aHeading)
{
    // The heading is a one-row, one-cell table as wide as the page, so the frame and grey
    // background span the whole preview width.
    QTextTableFormat frame;
    frame.setBorder(1);
    frame.setBorderBrush(QColor(0x80, 0x80, 0x80));
    frame.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    frame.setCellPadding(2);
    frame.setCellSpacing(0);
    frame.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    frame.setBackground(QColor(0xDF, 0xDF, 0xDF));
    // insertTable leaves aCursor at the start of the new cell; the separate cell cursor formats
    // and fills that cell.
    QTextTable *table = aCursor.insertTable(1, 1, frame);
    QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    cell.setBlockFormat(block);
    QTextCharFormat chars;
    chars.setFontWeight(QFont::Bold);
    chars.setFontPointSize(8);
    chars.setForeground(Qt::black);
    cell.insertText(aHeading, chars);
    // Without moving to the end, the text inserted next by insertText would land inside the
    // heading's cell instead of below the table.
    aCursor.movePosition(QTextCursor::End);
}

// The stored (compressed) rich text under its heading, and an empty paragraph; nothing for an empty text.
void insertText(QTextCursor &aCursor, const QString &aHeading, const QVariant &aStored)
{
    // A null stored value inserts nothing, not even the heading.
    if (aStored.isNull())
        return;
    // Emptiness is judged on the decoded text, so a stored value that decodes to no text is also
    // skipped with its heading.
    TkoRichMemo memo;
    memo.SetEditValue(aStored);
    if (memo.IsEmpty())
        return;
    // An empty heading inserts the text with no framed separator above it.
    if (!aHeading.isEmpty())
        insertSeparator(aCursor, aHeading);
    // The text's pictures become the preview's own, under names that no other text shown there uses.
    koRichTextClipboard::InsertDocument(aCursor, *memo.InnerRichMemo()->document());
    // The trailing empty block keeps the next heading from touching this text when several fields
    // are shown in a row.
    aCursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

// Box i receives flag i, so the order of the four boxes must match the order of a chapter's
// ShowText flags.
void setChecks(const std::array<QCheckBox *, 4> &aBoxes, const std::array<bool, 4> &aValues)
{
    for (int i = 0; i < 4; ++i)
        aBoxes[i]->setChecked(aValues[i]);
}

// Reads the boxes back in the same order as setChecks writes them, so loading and then saving
// leaves the flags unchanged.
std::array<bool, 4> checks(const std::array<QCheckBox *, 4> &aBoxes)
{
    return {aBoxes[0]->isChecked(), aBoxes[1]->isChecked(), aBoxes[2]->isChecked(), aBoxes[3]->isChecked()};
}

// Typ 1 shows AutoPocPrikladu; any other Typ shows the sum of AutoPocOt over its lines. For
// example, counts {2, 0, 3, 1, 0} give "6".
QString ruleCount(const TkoVMRule &aRule, int aTyp)
{
    if (aTyp == 1)
        return QString::number(aRule.AutoPocPrikladu);
    int total = 0;
    for (int count : aRule.AutoPocOt)
        total += count;
    return QString::number(total);
}

} // namespace

// --- the shown and the edited rows ---

const TkoVMChapter *TfrmVyukaVM::ShownChapter() const
{
    // Null when m_chapterIndex is -1 or past the end of the chapters. The pointer goes into
    // Material().Chapters and is only good until that list changes.
    const TkoVMMaterial &material = Material();
    return m_chapterIndex >= 0 && m_chapterIndex < material.Chapters.size() ? &material.Chapters[m_chapterIndex] : nullptr;
}

const TkoVMRule *TfrmVyukaVM::ShownRule() const
{
    const TkoVMChapter *chapter = ShownChapter();
    // Null when no chapter is shown or m_ruleIndex is outside that chapter's rules.
    return chapter && m_ruleIndex >= 0 && m_ruleIndex < chapter->Rules.size() ? &chapter->Rules[m_ruleIndex] : nullptr;
}

TkoVMChapter *TfrmVyukaVM::EditedChapter()
{
    // Points into m_edit, not into Material(), and is null outside editing. The save methods write
    // only through this pointer and EditedRule.
    return IsEditing() && m_chapterIndex >= 0 && m_chapterIndex < m_edit.Chapters.size() ? &m_edit.Chapters[m_chapterIndex]
                                                                                          : nullptr;
}

TkoVMRule *TfrmVyukaVM::EditedRule()
{
    TkoVMChapter *chapter = EditedChapter();
    return chapter && m_ruleIndex >= 0 && m_ruleIndex < chapter->Rules.size() ? &chapter->Rules[m_ruleIndex] : nullptr;
}

// --- enabling ---

void TfrmVyukaVM::UpdateFolderControls()
{
    // While a material is being edited, the folder tree and all its actions are disabled so the
    // folder cannot change under the edit.
    const bool editing = IsEditing();
    const bool hasFolder = tlVMFolders->topLevelItemCount() > 0;
    mnuVMFoldersNew->setEnabled(!editing);
    mnuVMFoldersNewAsSibling->setEnabled(!editing);
    // These three actions need an existing folder; with no top-level item they stay disabled.
    for (QAction *item : {mnuVMFoldersNewAsChild, mnuVMFoldersDel, mnuVMFoldersEdit})
        item->setEnabled(!editing && hasFolder);
    tlVMFolders->setEnabled(!editing);
}

void TfrmVyukaVM::UpdateListControls()
{
    const bool editing = IsEditing();
    const TkoVMMaterial &material = Material();
    // While editing, the content panel shows even for a material whose ID is negative.
    const bool hasMaterial = material.ID >= 0 || editing;
    pnlVMContent->setVisible(hasMaterial);
    // Creating a material needs a chosen folder, that is FolderID() >= 0.
    btnVMListNew->setEnabled(FolderID() >= 0 && !editing);
    for (QAction *item : btnVMListNewTyp)
        item->setEnabled(FolderID() >= 0 && !editing);
    btnVMListEdit->setEnabled(!editing && material.ID >= 0);
    btnVMListDel->setEnabled(!editing && material.ID >= 0);
    btnVMListPost->setEnabled(editing);
    btnVMListStorno->setEnabled(editing);
    grdVMList->setEnabled(!editing);
    UpdateFolderControls();

    dtVMListNazev->setReadOnly(!editing);
    dtVMListPublikovat->setEnabled(editing);
    dtVMListPoznamka->SetReadOnly(!editing);
    // Without a material the content panel is hidden, so its header and chapter controls are not
    // set up.
    if (!hasMaterial)
        return;
    // A Typ outside 0..3 is treated as 0, both for the header text and for the layout choices
    // below.
    const int typ = material.Typ >= 0 && material.Typ < 4 ? material.Typ : 0;
    lblVMListHeader->setText(QString::fromUtf8(_STR_VMTypes[typ]));
    // A textbook and a written test with a test have a list of chapters; the single chapter of the other two
    // fills the area.
    const bool withList = typ == 0 || typ == 3;
    barVMItems->setVisible(editing && withList);
    barVMItemRules->setVisible(editing);
    grdVMItems->setVisible(withList);
    // The margins only frame the area when it holds a chapter list; a single chapter fills the
    // panel edge to edge.
    pnlVMContent->layout()->setContentsMargins(withList ? 4 : 0, withList ? 4 : 0, withList ? 4 : 0, withList ? 4 : 0);
    btnVMItemsNew->setVisible(typ == 0);
    btnVMItemsDel->setVisible(typ == 0);
    btnVMItemsUp->setVisible(withList);
    btnVMItemsDown->setVisible(withList);
    // This value stands only while m_lock is raised; otherwise UpdateItemsControls below sets it
    // again from the shown chapter.
    btnVMItemsDel->setEnabled(editing && !material.Chapters.isEmpty());

    dtVMItemNazev->setReadOnly(!editing);
    for (QWidget *control : std::initializer_list<QWidget *>{
             dtVMItemFontSize, dtVMItemFontBold, dtVMItemFontItalic, dtVMItemFontUnderline, dtVMItemPrintOnNewPage,
             dtVMItemTextTemCelekID, dtTXTShowFiles, dtVMItemPrkMixSeparate, dtVMItemTstMixSeparate,
             dtVMItemTstOrderByDifficulty, dtVMItemTstHasTimeLimit, dtVMItemTstShowResults, dtRuleAutoPocPrikladu,
             dtRuleAutoUseSubTemCelky})
        control->setEnabled(editing);
    // Moving is only offered while results are not shown. This matches SaveVMItemsDetail, which
    // stores TSTAllowMoving as false whenever TSTShowResults is set.
    dtVMItemTstAllowMoving->setEnabled(editing && !dtVMItemTstShowResults->isChecked());
    dtVMItemTstTimeLimit->setEnabled(editing && dtVMItemTstHasTimeLimit->isChecked());
    for (QCheckBox *box : dtVMItemTextShowText)
        box->setEnabled(editing);
    for (QCheckBox *box : dtVMItemPrikladShowText)
        box->setEnabled(editing);
    // Five lines of question counts with their kind masks, and three answer kinds with a limit
    // flag and a count each; the same sizes are used in LoadRuleDetail and SaveRuleDetail.
    for (int line = 0; line < 5; ++line) {
        dtRuleAutoPocOt[line]->setEnabled(editing);
        for (QCheckBox *box : dtRuleAutoMask[line])
            box->setEnabled(editing);
    }
    for (int kind = 0; kind < 3; ++kind) {
        dtRuleOmezitOdp[kind]->setEnabled(editing);
        dtRulePocetOdp[kind]->setEnabled(editing);
    }
    dtVMItemPoznamka->SetReadOnly(!editing);
    // During a refill the filler calls UpdateItemsControls itself once the chapter index is final,
    // so this call is skipped then.
    if (m_lock == 0)
        UpdateItemsControls();
}

void TfrmVyukaVM::UpdateItemsControls()
{
    const TkoVMMaterial &material = Material();
    const TkoVMChapter *chapter = ShownChapter();
    const bool editing = IsEditing();
    const int index = m_chapterIndex;
    btnVMItemsUp->setEnabled(editing && index > 0);
    // Down needs a chapter below: with three chapters, index 2 gives 2 < 2, which is false, so
    // Down is disabled.
    btnVMItemsDown->setEnabled(editing && index >= 0 && index < material.Chapters.size() - 1);
    btnVMItemsDel->setEnabled(editing && chapter);
    scrVMItem->setVisible(chapter != nullptr);
    if (!chapter)
        return;
    // A Typ outside 0..2 falls back to 0. The index picks both the header and the page of
    // pgctrlVMItem, which are in the same order.
    const int typ = chapter->Typ >= 0 && chapter->Typ < 3 ? chapter->Typ : 0;
    static const char *const headers[3] = {_STR_VM_HeaderText, _STR_VM_HeaderPriklady, _STR_VM_HeaderTest};
    lblVMItemHeader->setText(QString::fromUtf8(headers[typ]));
    pgctrlVMItem->setCurrentIndex(typ);
    // The chapter with Typ 0 has no rule controls, so nothing more is set up.
    if (typ == 0)
        return;
    // One set of rule controls serves both kinds of question chapters.
    QWidget *rules = findChild<QWidget *>(QStringLiteral("pnlVMItemRules"));
    QWidget *host = findChild<QWidget *>(typ == 1 ? QStringLiteral("pnlVMItemPrkRules") : QStringLiteral("pnlVMItemTstRules"));
    // The panel is reparented only when it sits under the other host; repeating the move on every
    // call would add it to the layout again.
    if (rules && host && rules->parentWidget() != host) {
        rules->setParent(host);
        host->layout()->addWidget(rules);
        rules->show();
    }
    // For Typ 2 the single count of examples is hidden and the per-line counts, masks and answer
    // limits are shown; Typ 1 shows the reverse.
    const bool test = typ == 2;
    findChild<QLabel *>(QStringLiteral("lblRuleAutoPocPrikladu"))->setVisible(!test);
    dtRuleAutoPocPrikladu->setVisible(!test);
    for (const char *name : {"lblRuleLines", "lblRuleLimits"})
        findChild<QLabel *>(QLatin1String(name))->setVisible(test);
    for (int line = 0; line < 5; ++line) {
        dtRuleAutoPocOt[line]->setVisible(test);
        if (QLabel *number = findChild<QLabel *>(QStringLiteral("lblRuleLine%1").arg(line + 1)))
            number->setVisible(test);
        for (QCheckBox *box : dtRuleAutoMask[line])
            box->setVisible(test);
    }
    for (int kind = 0; kind < 3; ++kind) {
        dtRuleOmezitOdp[kind]->setVisible(test);
        dtRulePocetOdp[kind]->setVisible(test);
    }
    // Column 1 holds the question kind, which FillSeznam only fills for Typ 2 chapters.
    grdVMItemSeznam->setColumnHidden(1, !test);
    UpdateRuleControls();
}

void TfrmVyukaVM::UpdateRuleControls()
{
    const TkoVMChapter *chapter = ShownChapter();
    const bool editing = IsEditing();
    const int count = chapter ? int(chapter->Rules.size()) : 0;
    // The rule detail panel is hidden while the shown chapter has no rules, so there are no empty
    // controls to edit.
    pnlVMItemRule->setVisible(count > 0);
    btnVMItemRuleNew->setEnabled(editing);
    // Delete, Up and Down follow the same index bounds as the chapter buttons: Up needs a rule
    // above, Down needs a rule below.
    btnVMItemRuleDel->setEnabled(editing && m_ruleIndex >= 0 && m_ruleIndex < count);
    btnVMItemRuleUp->setEnabled(editing && m_ruleIndex > 0);
    btnVMItemRuleDown->setEnabled(editing && m_ruleIndex >= 0 && m_ruleIndex < count - 1);
}

// --- lists ---

void TfrmVyukaVM::FillChapters(int aFocus)
{
    const TkoVMMaterial &material = Material();
    // Clearing and refocusing the tree emit selection signals. The raised m_lock makes
    // chapterChanged ignore them, so the controls are not saved into the wrong chapter.
    ++m_lock;
    grdVMItems->clear();
    for (const TkoVMChapter &chapter : material.Chapters) {
        const int typ = chapter.Typ >= 0 && chapter.Typ < 3 ? chapter.Typ : 0;
        auto *item = new QTreeWidgetItem({chapter.ALLNazev, QString::fromUtf8(chapterKinds[typ])});
        item->setData(0, IdRole, chapter.ID);
        // Lists draw a chapter's name in its own font one point smaller.
        if (koVyuka) {
            const TkoVyukaStyle *style =
                koVyuka->FindOrCreateStyle(chapter.FontSize - 1, chapter.FontBold, chapter.FontItalic, chapter.FontUnderline);
            item->setFont(0, style->font);
        }
        grdVMItems->addTopLevelItem(item);
    }
    const int count = int(material.Chapters.size());
    // aFocus is clamped to the chapters present. FillChapters(10) with three chapters focuses
    // index 2, a negative value focuses 0, and no chapters gives -1.
    m_chapterIndex = count == 0 ? -1 : std::clamp(aFocus, 0, count - 1);
    grdVMItems->setCurrentItem(m_chapterIndex >= 0 ? grdVMItems->topLevelItem(m_chapterIndex) : nullptr);
    --m_lock;
    // The detail is loaded only after unlocking, because the previews it triggers return early
    // while m_lock > 0.
    LoadVMItemsDetail();
    UpdateItemsControls();
}

void TfrmVyukaVM::FillRules(int aFocus)
{
    const TkoVMChapter *chapter = ShownChapter();
    ++m_lock;
    grdVMItemRules->clear();
    const int count = chapter ? int(chapter->Rules.size()) : 0;
    for (int i = 0; i < count; ++i) {
        const TkoVMRule &rule = chapter->Rules[i];
        auto *item = new QTreeWidgetItem({rule.TemCelekNazev, ruleCount(rule, chapter->Typ)});
        item->setData(0, IdRole, rule.ID);
        grdVMItemRules->addTopLevelItem(item);
    }
    // Same clamping as for chapters; a chapter with no rules leaves m_ruleIndex at -1, so
    // ShownRule is null.
    m_ruleIndex = count == 0 ? -1 : std::clamp(aFocus, 0, count - 1);
    grdVMItemRules->setCurrentItem(m_ruleIndex >= 0 ? grdVMItemRules->topLevelItem(m_ruleIndex) : nullptr);
    --m_lock;
    // LoadRuleDetail refills the question list, so changing rules also changes the listed
    // questions.
    LoadRuleDetail();
    UpdateRuleControls();
}

void TfrmVyukaVM::FillSeznam()
{
    const TkoVMChapter *chapter = ShownChapter();
    const TkoVMRule *rule = ShownRule();
    // The focused question's ID is read before clearing, so the same question can be focused again
    // after the refill; if it is gone, the first row is focused.
    const int32_t focused = grdVMItemSeznam->currentItem() ? grdVMItemSeznam->currentItem()->data(0, IdRole).toInt() : -1;
    ++m_lock;
    // The state buttons go at once: a button left for later deletion would still answer to its question's name.
    for (int i = 0; i < grdVMItemSeznam->topLevelItemCount(); ++i)
        delete grdVMItemSeznam->itemWidget(grdVMItemSeznam->topLevelItem(i), 2);
    grdVMItemSeznam->clear();
    // The state column is as wide as its widest caption on a button of the window's font.
    if (grdVMItemSeznam->header()->stretchLastSection()) {
        grdVMItemSeznam->header()->setStretchLastSection(false);
        // The probe button is never shown and is only used for its size hint; two pixels are added
        // to the widest caption.
        QPushButton probe;
        int widest = 0;
        for (const char *name : stateNames) {
            probe.setText(QString::fromUtf8(name));
            widest = std::max(widest, probe.sizeHint().width());
        }
        grdVMItemSeznam->setColumnWidth(2, widest + 2);
    }
    // Without both a shown chapter and a shown rule, the list stays empty.
    if (chapter && rule) {
        const bool test = chapter->Typ == 2;
        // Typ 2 lists the unit's sznOtazky rows by kind, other types list sznPriklady rows by
        // CustID; both are filtered by the rule's TemCelekID.
        auto rows = koAppServices->QueryOpen(
            koVyuka,
            test ? QStringLiteral("SELECT ID, TypOtazky FROM sznOtazky WHERE TemCelekID = ? ORDER BY TypOtazky, ID")
                 : QStringLiteral("SELECT ID, CustID FROM sznPriklady WHERE TemCelekID = ? ORDER BY CustID, ID"),
            {rule->TemCelekID});
        Field *id = rows->FieldByName(QStringLiteral("ID"));
        Field *kind = test ? rows->FieldByName(QStringLiteral("TypOtazky")) : nullptr;
        QTreeWidgetItem *focus = nullptr;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            // A null kind, a negative kind or a kind not below KindCount leaves column 1 blank.
            // kindNames has five entries.
            const int typ = kind && !kind->IsNull() ? kind->AsInteger() : -1;
            auto *item = new QTreeWidgetItem(
                {QString::number(id->AsInteger()), typ >= 0 && typ < KindCount ? QString::fromUtf8(kindNames[typ]) : QString()});
            item->setData(0, IdRole, id->AsInteger());
            item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
            grdVMItemSeznam->addTopLevelItem(item);
            // Each row gets its own state button whose object name carries the question ID.
            auto *button = new QPushButton(grdVMItemSeznam);
            button->setObjectName(QStringLiteral("btnStylVyberu%1").arg(id->AsInteger()));
            button->setFocusPolicy(Qt::NoFocus);
            const QString questionID = QString::number(id->AsInteger());
            // The ID is captured by value as text, because the button outlives this loop and its
            // row.
            connect(button, &QPushButton::clicked, this, [this, questionID] { Guarded([this, questionID] { StylVyberuClick(questionID); }); });
            grdVMItemSeznam->setItemWidget(item, 2, button);
            if (id->AsInteger() == focused)
                focus = item;
        }
        if (!focus && grdVMItemSeznam->topLevelItemCount() > 0)
            focus = grdVMItemSeznam->topLevelItem(0);
        grdVMItemSeznam->setCurrentItem(focus);
    }
    --m_lock;
    // States and the preview are refreshed after unlocking, so the preview is not skipped by the
    // lock.
    UpdateSeznamStates();
    ReloadVMItemPreview();
}

void TfrmVyukaVM::UpdateSeznamStates()
{
    const bool editing = IsEditing();
    for (int i = 0; i < grdVMItemSeznam->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = grdVMItemSeznam->topLevelItem(i);
        auto *button = qobject_cast<QPushButton *>(grdVMItemSeznam->itemWidget(item, 2));
        if (!button)
            continue;
        // The ID text in column 0 looks up the state, which indexes stateNames. State 1 is shown
        // in bold green, state 2 in bold red, and state 0 with the default look.
        const int state = StylVyberu(item->text(0));
        button->setText(QString::fromUtf8(stateNames[state]));
        // The state can only be changed while editing.
        button->setEnabled(editing);
        button->setStyleSheet(state == 1   ? QStringLiteral("color: #006000; font-weight: bold")
                              : state == 2 ? QStringLiteral("color: #a00000; font-weight: bold")
                                           : QString());
    }
    UpdateSeznamFooter();
}

void TfrmVyukaVM::UpdateSeznamFooter()
{
    const TkoVMRule *rule = ShownRule();
    // The footer counts the listed questions and the rule's Primo and Zakazane lists; it shows
    // zeros when no rule is shown.
    lblVMItemSeznamFooter->setText(QString::fromUtf8(_STR_VM_SeznamFooter)
                                       .arg(grdVMItemSeznam->topLevelItemCount())
                                       .arg(rule ? rule->Primo.size() : 0)
                                       .arg(rule ? rule->Zakazane.size() : 0));
}

void TfrmVyukaVM::UpdatePocetPrikladu()
{
    // While editing a Typ 1 chapter, the spin box value goes straight into the edited rule, so the
    // total computed below already includes it.
    if (TkoVMRule *rule = EditedRule(); rule && ShownChapter()->Typ == 1)
        rule->AutoPocPrikladu = dtRuleAutoPocPrikladu->value();
    const TkoVMChapter *chapter = ShownChapter();
    // The label shows TkoVMStore::PocetPrikladu of the shown chapter, or 0 when no chapter is
    // shown.
    lblVMItemPrkPocet->setText(QString::fromUtf8(_STR_VM_PocetPrikladu).arg(chapter ? TkoVMStore::PocetPrikladu(*chapter) : 0));
    // The count of the rule's row is refreshed, guarded against an index the list does not have.
    if (chapter && m_ruleIndex >= 0 && m_ruleIndex < grdVMItemRules->topLevelItemCount())
        grdVMItemRules->topLevelItem(m_ruleIndex)->setText(1, ruleCount(chapter->Rules[m_ruleIndex], chapter->Typ));
}

// --- between the controls and the material ---

void TfrmVyukaVM::LoadMaterialDetail()
{
    const TkoVMMaterial &material = Material();
    dtVMListNazev->setText(material.Nazev);
    dtVMListPublikovat->setChecked(material.Publikovat);
    // An empty note is passed as a null value. The modified flag is cleared afterwards, so later
    // saves only notice what the user typed.
    dtVMListPoznamka->SetEditValue(material.Poznamka.isEmpty() ? QVariant() : QVariant(material.Poznamka));
    dtVMListPoznamka->InnerRichMemo()->document()->setModified(false);
}

void TfrmVyukaVM::SaveMaterialDetail()
{
    // Only m_edit is written; outside editing the call does nothing.
    if (!IsEditing())
        return;
    m_edit.Nazev = dtVMListNazev->text().trimmed();
    m_edit.Publikovat = dtVMListPublikovat->isChecked();
    // An untouched note keeps its stored form, so that opening and saving changes nothing.
    if (dtVMListPoznamka->InnerRichMemo()->document()->isModified())
        m_edit.Poznamka = dtVMListPoznamka->IsEmpty() ? QByteArray() : dtVMListPoznamka->EditValue().toByteArray();
}

void TfrmVyukaVM::chapterChanged()
{
    if (m_lock > 0)
        return;
    // The order matters: the controls are saved into the old chapter before m_chapterIndex moves.
    // Swapping these lines would write the old chapter's values into the new one.
    SaveVMItemsDetail();
    m_chapterIndex = CurrentChapterIndex();
    LoadVMItemsDetail();
    UpdateItemsControls();
}

void TfrmVyukaVM::ruleChanged()
{
    if (m_lock > 0)
        return;
    SaveRuleDetail();
    // The same order applies here: save under the old rule index, then switch to the new one.
    m_ruleIndex = CurrentRuleIndex();
    LoadRuleDetail();
    UpdateRuleControls();
}

void TfrmVyukaVM::LoadVMItemsDetail()
{
    const TkoVMChapter *chapter = ShownChapter();
    ++m_lock;
    // When no chapter is shown, a default chapter fills the controls, so values from the previous
    // chapter do not linger.
    const TkoVMChapter empty;
    const TkoVMChapter &c = chapter ? *chapter : empty;
    dtVMItemNazev->setText(c.ALLNazev);
    // Unset values show defaults: a font size of 0 or less shows 9, a time limit of 0 or less
    // shows 45, and an answer count of 0 or less shows 4 (further down).
    dtVMItemFontSize->setValue(c.FontSize > 0 ? c.FontSize : 9);
    dtVMItemFontBold->setChecked(c.FontBold);
    dtVMItemFontItalic->setChecked(c.FontItalic);
    dtVMItemFontUnderline->setChecked(c.FontUnderline);
    dtVMItemPrintOnNewPage->setChecked(c.PrintOnNewPage);
    dtVMItemPoznamka->SetEditValue(c.ALLPoznamka.isEmpty() ? QVariant() : QVariant(c.ALLPoznamka));
    dtVMItemPoznamka->InnerRichMemo()->document()->setModified(false);
    setChecks(dtVMItemTextShowText, c.ShowText);
    // Both sets of show-text boxes load the same ShowText; SaveVMItemsDetail reads back only the
    // set that matches the chapter's Typ.
    setChecks(dtVMItemPrikladShowText, c.ShowText);
    dtVMItemPrkMixSeparate->setChecked(c.MixSeparate);
    dtVMItemTstMixSeparate->setChecked(c.MixSeparate);
    dtVMItemTstOrderByDifficulty->setChecked(c.TSTOrderByDifficulty);
    dtVMItemTstHasTimeLimit->setChecked(c.TSTHasTimeLimit);
    dtVMItemTstTimeLimit->setValue(c.TSTTimeLimit > 0 ? c.TSTTimeLimit : 45);
    dtVMItemTstShowResults->setChecked(c.TSTShowResults);
    dtVMItemTstAllowMoving->setChecked(c.TSTAllowMoving && !c.TSTShowResults);
    // A negative TXTTemCelekID, or a unit whose name comes back empty, shows the no-unit caption.
    const QString unit = c.TXTTemCelekID >= 0 ? TemCelekNazev(c.TXTTemCelekID) : QString();
    dtVMItemTextTemCelekID->setText(unit.isEmpty() ? QString::fromUtf8(_STR_VM_NoUnit) : unit);
    // The files of the text chapter's unit, checked as the chapter shows them.
    dtTXTShowFiles->clear();
    if (chapter && c.Typ == 0 && c.TXTTemCelekID >= 0) {
        // TXTShowFiles holds the IDs of the shown files. Each file's ID is kept as text under
        // UserRole, so it compares directly with that list and is written back as text on save.
        const QStringList shown = StringToList(c.TXTShowFiles);
        auto rows = koAppServices->QueryOpen(
            koVyuka, QStringLiteral("SELECT ID, Nazev, FileName FROM sznTemFiles WHERE TemCelekID = ? ORDER BY Nazev, ID"),
            {c.TXTTemCelekID});
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString id = QString::number(rows->FieldByName(QStringLiteral("ID"))->AsInteger());
            auto *item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(rows->FieldByName(QStringLiteral("Nazev"))->AsString(),
                                                                          rows->FieldByName(QStringLiteral("FileName"))->AsString()),
                                             dtTXTShowFiles);
            item->setData(Qt::UserRole, id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(shown.contains(id) ? Qt::Checked : Qt::Unchecked);
        }
    }
    --m_lock;
    // Both preview keys are cleared, so the new chapter's previews are rebuilt even if they would
    // produce the same key as the old one.
    m_textPreviewKey.clear();
    m_previewKey.clear();
    // The first rule of the new chapter is focused; this also loads the rule detail and the
    // question list.
    FillRules(0);
    UpdatePocetPrikladu();
    ReloadVMItemTextPreview();
}

void TfrmVyukaVM::SaveVMItemsDetail()
{
    TkoVMChapter *chapter = EditedChapter();
    if (!chapter)
        return;
    // The rule is saved first, while m_chapterIndex and m_ruleIndex still point at the chapter and
    // rule the controls show.
    SaveRuleDetail();
    chapter->ALLNazev = dtVMItemNazev->text().trimmed();
    chapter->FontSize = dtVMItemFontSize->value();
    chapter->FontBold = dtVMItemFontBold->isChecked();
    chapter->FontItalic = dtVMItemFontItalic->isChecked();
    chapter->FontUnderline = dtVMItemFontUnderline->isChecked();
    chapter->PrintOnNewPage = dtVMItemPrintOnNewPage->isChecked();
    // An untouched note keeps its stored form, as with the material note.
    if (dtVMItemPoznamka->InnerRichMemo()->document()->isModified())
        chapter->ALLPoznamka = dtVMItemPoznamka->IsEmpty() ? QByteArray() : dtVMItemPoznamka->EditValue().toByteArray();
    // Only the controls of the chapter's own Typ are read; fields used by other types keep their
    // stored values.
    switch (chapter->Typ) {
    case 0: {
        chapter->ShowText = checks(dtVMItemTextShowText);
        QStringList files;
        for (int i = 0; i < dtTXTShowFiles->count(); ++i)
            if (dtTXTShowFiles->item(i)->checkState() == Qt::Checked)
                files << dtTXTShowFiles->item(i)->data(Qt::UserRole).toString();
        chapter->TXTShowFiles = ListToString(files);
        break;
    }
    case 1:
        chapter->ShowText = checks(dtVMItemPrikladShowText);
        chapter->MixSeparate = dtVMItemPrkMixSeparate->isChecked();
        break;
    case 2:
        chapter->MixSeparate = dtVMItemTstMixSeparate->isChecked();
        chapter->TSTOrderByDifficulty = dtVMItemTstOrderByDifficulty->isChecked();
        chapter->TSTHasTimeLimit = dtVMItemTstHasTimeLimit->isChecked();
        // With the limit switched off, the previous TSTTimeLimit is kept rather than overwritten.
        if (chapter->TSTHasTimeLimit)
            chapter->TSTTimeLimit = dtVMItemTstTimeLimit->value();
        chapter->TSTShowResults = dtVMItemTstShowResults->isChecked();
        chapter->TSTAllowMoving = dtVMItemTstAllowMoving->isChecked() && !chapter->TSTShowResults;
        break;
    default: break;
    }
    // The chapter list row is renamed so the list matches the edited name without a refill.
    if (m_chapterIndex < grdVMItems->topLevelItemCount())
        grdVMItems->topLevelItem(m_chapterIndex)->setText(0, chapter->ALLNazev);
}

void TfrmVyukaVM::LoadRuleDetail()
{
    const TkoVMRule *rule = ShownRule();
    ++m_lock;
    const TkoVMRule empty;
    const TkoVMRule &r = rule ? *rule : empty;
    dtRuleAutoPocPrikladu->setValue(r.AutoPocPrikladu);
    dtRuleAutoUseSubTemCelky->setChecked(r.AutoUseSubTemCelky);
    for (int line = 0; line < 5; ++line) {
        dtRuleAutoPocOt[line]->setValue(r.AutoPocOt[line]);
        for (int kind = 0; kind < KindCount; ++kind)
            dtRuleAutoMask[line][kind]->setChecked(kind < r.AutoMask[line].size() && r.AutoMask[line].at(kind) == QLatin1Char('T'));
    }
    for (int kind = 0; kind < 3; ++kind) {
        dtRuleOmezitOdp[kind]->setChecked(r.OmezitOdp[kind]);
        dtRulePocetOdp[kind]->setValue(r.PocetOdp[kind] > 0 ? r.PocetOdp[kind] : 4);
    }
    --m_lock;
    // The question list is refilled after unlocking, so its preview is not skipped.
    FillSeznam();
}

void TfrmVyukaVM::SaveRuleDetail()
{
    TkoVMRule *rule = EditedRule();
    if (!rule)
        return;
    const TkoVMChapter *chapter = ShownChapter();
    // Typ 1 stores only the count of examples; any other Typ stores the per-line counts, masks and
    // answer limits.
    if (chapter->Typ == 1) {
        rule->AutoPocPrikladu = dtRuleAutoPocPrikladu->value();
    } else {
        for (int line = 0; line < 5; ++line) {
            rule->AutoPocOt[line] = dtRuleAutoPocOt[line]->value();
            QString mask;
            for (int kind = 0; kind < KindCount; ++kind)
                mask += dtRuleAutoMask[line][kind]->isChecked() ? QLatin1Char('T') : QLatin1Char('F');
            rule->AutoMask[line] = mask;
        }
        for (int kind = 0; kind < 3; ++kind) {
            rule->OmezitOdp[kind] = dtRuleOmezitOdp[kind]->isChecked();
            // With a limit switched off, the previous PocetOdp for that kind is kept.
            if (rule->OmezitOdp[kind])
                rule->PocetOdp[kind] = dtRulePocetOdp[kind]->value();
        }
    }
    rule->AutoUseSubTemCelky = dtRuleAutoUseSubTemCelky->isChecked();
    if (m_ruleIndex < grdVMItemRules->topLevelItemCount())
        grdVMItemRules->topLevelItem(m_ruleIndex)->setText(1, ruleCount(*rule, chapter->Typ));
}

// --- previews ---

void TfrmVyukaVM::ReloadVMItemTextPreview()
{
    const TkoVMChapter *chapter = ShownChapter();
    if (m_lock > 0)
        return;
    // The text preview exists only for a Typ 0 chapter with its preview box checked; otherwise it
    // is emptied and its key forgotten.
    if (!chapter || chapter->Typ != 0 || !dtVMItemTextShowPreview->isChecked()) {
        m_textPreviewKey.clear();
        memVMItemTextPreview->clear();
        return;
    }
    // While editing, the flags come from the unsaved boxes, so the preview follows the checkboxes
    // before anything is saved.
    const std::array<bool, 4> flags = IsEditing() ? checks(dtVMItemTextShowText) : chapter->ShowText;
    // The key is the unit ID followed by the four flags; unit 12 with flags on, off, on, off gives
    // "12TFTF". An unchanged key skips the query.
    QString key = QString::number(chapter->TXTTemCelekID);
    for (bool flag : flags)
        key += flag ? QLatin1Char('T') : QLatin1Char('F');
    if (key == m_textPreviewKey)
        return;
    m_textPreviewKey = key;
    memVMItemTextPreview->clear();
    // With no unit, the preview stays empty but keeps its key, so the empty state is not rebuilt
    // on the next call.
    if (chapter->TXTTemCelekID < 0)
        return;
    auto rows = koAppServices->QueryOpen(
        koVyuka, QStringLiteral("SELECT UcebniText, DPZapis, DPProStudenty, DPProUcitele FROM sznTemCelky WHERE ID = ?"),
        {chapter->TXTTemCelekID});
    if (!rows || rows->IsEmpty())
        return;
    static const char *const fields[4] = {"UcebniText", "DPZapis", "DPProStudenty", "DPProUcitele"};
    static const char *const headings[4] = {"UČEBNÍ TEXT", "ZÁPIS", "POZNÁMKA PRO STUDENTY", "POZNÁMKA PRO UČITELE"};
    QTextCursor cursor(memVMItemTextPreview->document());
    // The four fields appear in a fixed order, and only the checked ones are shown; null or empty
    // fields are skipped by insertText, heading included.
    for (int i = 0; i < 4; ++i)
        if (flags[i])
            insertText(cursor, QString::fromUtf8(headings[i]), rows->FieldByName(QLatin1String(fields[i]))->Value());
    // The cursor goes back to the start, so the preview opens at its first heading.
    memVMItemTextPreview->moveCursor(QTextCursor::Start);
}

void TfrmVyukaVM::ReloadVMItemPreview()
{
    if (m_lock > 0)
        return;
    const TkoVMChapter *chapter = ShownChapter();
    // Test questions are previewed as printed (the report), open questions as their texts.
    const bool test = chapter && chapter->Typ == 2;
    memVMItemPreview->setVisible(!test);
    vwrOtazka->setVisible(test);
    // On the Typ 2 path the text preview and its key are cleared. The report is then built by the
    // timer, or emptied at once when there is nothing to preview.
    if (test) {
        m_previewKey.clear();
        memVMItemPreview->clear();
        if (!grdVMItemSeznam->currentItem() || !dtVMItemShowPreview->isChecked())
            ReloadVMItemTestPreview(); // empties the viewer at once
        else
            m_previewTimer->start();
        return;
    }
    // Leaving Typ 2 stops a pending report and forgets the last previewed question, so returning
    // to a test builds its report again.
    m_previewTimer->stop();
    FLastPreviewOtazkaID = -1;
    vwrOtazka->setPages(nullptr);
    QTreeWidgetItem *question = grdVMItemSeznam->currentItem();
    if (!chapter || !question || !dtVMItemShowPreview->isChecked()) {
        m_previewKey.clear();
        memVMItemPreview->clear();
        return;
    }
    const int32_t id = question->data(0, IdRole).toInt();
    const std::array<bool, 4> flags = IsEditing() ? checks(dtVMItemPrikladShowText) : chapter->ShowText;
    // The key is Typ, a colon, the question ID and the four flags; question 42 of a Typ 1 chapter
    // with flags on, on, off, off gives "1:42TTFF".
    QString key = QString::number(chapter->Typ) + QLatin1Char(':') + QString::number(id);
    for (bool flag : flags)
        key += flag ? QLatin1Char('T') : QLatin1Char('F');
    if (key == m_previewKey)
        return;
    m_previewKey = key;
    memVMItemPreview->clear();
    QTextCursor cursor(memVMItemPreview->document());
    auto rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT Zadani, Navod, Reseni, Vysledek FROM sznPriklady WHERE ID = ?"), {id});
    if (!rows || rows->IsEmpty())
        return;
    static const char *const fields[4] = {"Zadani", "Navod", "Reseni", "Vysledek"};
    static const char *const headings[4] = {"ZADÁNÍ", "NÁVOD", "ŘEŠENÍ", "VÝSLEDEK"};
    for (int i = 0; i < 4; ++i)
        if (flags[i])
            insertText(cursor, QString::fromUtf8(headings[i]), rows->FieldByName(QLatin1String(fields[i]))->Value());
    memVMItemPreview->moveCursor(QTextCursor::Start);
}

void TfrmVyukaVM::ReloadVMItemTestPreview()
{
    if (m_lock > 0 || m_previewRunning) {
        // The form is refilling its lists, or a preview is being made (its progress lets input through):
        // the question focused afterwards is previewed then.
        m_previewTimer->start();
        return;
    }
    m_previewTimer->stop();
    const TkoVMChapter *chapter = ShownChapter();
    QTreeWidgetItem *question = grdVMItemSeznam->currentItem();
    if (!chapter || chapter->Typ != 2 || !question || !dtVMItemShowPreview->isChecked()) {
        // Clearing FLastPreviewOtazkaID makes the next visible question build its report even if
        // it is the one shown before.
        FLastPreviewOtazkaID = -1;
        vwrOtazka->setPages(nullptr);
        return;
    }
    const int32_t id = question->data(0, IdRole).toInt();
    // A preview nobody sees is not made: it is made when the direct selection is shown.
    if (id == FLastPreviewOtazkaID || !vwrOtazka->isVisible())
        return;
    // Without an installed print-reports interface the viewer is just emptied, and no error is
    // raised.
    if (!koPrintReportsIntf || !koPrintReportsIntf->IsInstalled()) {
        vwrOtazka->setPages(nullptr);
        return;
    }
    // The report object is created on first use and kept for later previews.
    if (!m_repPreview)
        m_repPreview = std::make_unique<TrepVyukaPreviewOtazky>();
    m_previewRunning = true;
    // A QPointer is used so the focus restore skips a widget deleted while the report ran.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // The guard runs on normal return and when the exception below is thrown, so m_previewRunning
    // is always reset.
    const auto done = qScopeGuard([this, focused] {
        m_previewRunning = false;
        // The progress of the report may have taken the focus; the teacher goes on where they were.
        if (focused && focused != QApplication::focusWidget() && isVisible()) {
            activateWindow();
            focused->setFocus(Qt::OtherFocusReason);
        }
    });
    // The ID is set before the report runs, so the same question is not previewed twice. On
    // failure it goes back to -1, so the next attempt tries again.
    FLastPreviewOtazkaID = id;
    ++m_previewRuns;
    try {
        koPrintReportsIntf->PreviewReport(koVyuka, vwrOtazka, m_repPreview->repPreviewOtazky, QString::number(id), QString());
    } catch (const std::exception &error) {
        FLastPreviewOtazkaID = -1;
        // Any standard exception from the report is raised again as a koException whose message
        // includes the original text.
        throw koException(QString::fromUtf8(_STR_VM_PreviewFailed).arg(QString::fromUtf8(error.what())));
    }
    // The teacher moved on while the report was made.
    QTreeWidgetItem *now = grdVMItemSeznam->currentItem();
    // If focus moved to another question, or to none, while the report ran, the timer is restarted
    // to preview the current state.
    if (!now || now->data(0, IdRole).toInt() != id)
        m_previewTimer->start();
}
