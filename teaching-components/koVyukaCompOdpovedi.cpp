/*
 * Builds the answer sheet of a test question: TkoOdpovedi is a white panel with one row widget per
 * answer record, and the question kind picks the row class (choice, picture, matching, ordering,
 * fill-in). LoadOdpovedi reads the records into rows and lays them out, and SetMode and SetZooming
 * reach every row. GetZapisy and SaveOdpovedi write the rows' state back by record ID, and
 * GetZadanaOdpoved turns it into the given-answer string through koZadanaOdpoved. Rows call their
 * parent sheet for matching letters and ordering moves, and rows no longer shown are pooled for
 * reuse.
 */
#include "koVyukaCompOdpovedi.h"

#include "koVyukaCompRes.h"

#include <koDataField.h>
#include <koDataSet.h>
#include <koImage.h>
#include <koRichMemo.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

namespace {

// The gap in pixels between neighbouring controls of a row and between rows.
constexpr int CONST_Mezera = 4;
// Grey of the letters already chosen by other rows.
const QColor CONST_PouzitePismeno(128, 128, 128);

QString fieldText(DataSet &aRows, const QString &aName)
{
    // A missing field reads as empty text, so rows can load from data sets that lack some columns.
    const Field *field = aRows.FindField(aName);
    return field ? field->AsString() : QString();
}

bool fieldBool(DataSet &aRows, const QString &aName)
{
    const Field *field = aRows.FindField(aName);
    // Missing and null fields both read as false.
    return field && !field->IsNull() && field->AsBoolean();
}

// The check box of a choice row: square, ticked by Space or a click.
QCheckBox *newBox(QWidget *aParent)
{
    auto *box = new QCheckBox(aParent);
    box->setObjectName(QStringLiteral("Volba"));
    box->resize(18, 18);
    return box;
}

// Marks a correct choice in review mode: the row's label in green with a tick.
void markCorrect(QLabel *aLabel, bool aCorrect, TkoOdpovediMode aMode)
{
    // In examination mode the mark is always cleared, so correct answers are never shown while
    // answering.
    const bool marked = aCorrect && aMode == omProhlizeni;
    aLabel->setStyleSheet(marked ? QStringLiteral("color: #008000;") : QString());
    aLabel->setToolTip(marked ? QString::fromUtf8(_STR_OdpovedSpravnaHint) : QString());
}

// Draws the letters already in use in grey and a line under the last of them.
class TkoPrirDelegate : public QStyledItemDelegate
{
public:
    TkoPrirDelegate(TkoOdpPrir *aRow, QObject *aParent) : QStyledItemDelegate(aParent), m_row(aRow) {}

    void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override
    {
        QStyleOptionViewItem option = aOption;
        // RebuildItems sets lastUsed on the combo's model as an item index. Items 0..lastUsed are
        // drawn grey unless selected, and the line goes under item lastUsed. Example: used letters
        // C, A and offered letters A, B, C give the items " ", C, A, B with lastUsed 2, so " ", C
        // and A are grey and the line sits under A.
        const int lastUsed = aIndex.model()->property("lastUsed").toInt();
        if (aIndex.row() <= lastUsed && !(option.state & QStyle::State_Selected))
            option.palette.setColor(QPalette::Text, CONST_PouzitePismeno);
        QStyledItemDelegate::paint(aPainter, option, aIndex);
        if (aIndex.row() == lastUsed) {
            // A 2-pixel black bar along the bottom of the item separates the letters in use from
            // the free ones.
            aPainter->fillRect(QRect(option.rect.left(), option.rect.bottom() - 1, option.rect.width(), 2), Qt::black);
        }
    }

private:
    TkoOdpPrir *m_row;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TkoOneOdpoved::TkoOneOdpoved(QWidget *aParent)
    : TkoPanel(aParent)
    , m_label(new QLabel(this))
{
    SetTransparent(true);
    setAutoFillBackground(false);
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setObjectName(QStringLiteral("lblOznaceni"));
    // A placeholder designation until LoadOdpoved sets the real one.
    SetLabelText(QStringLiteral("Ozn."));
}

void TkoOneOdpoved::SetLabelText(const QString &aOznaceni)
{
    m_label->setText(QString::fromUtf8(_STR_OznaceniOdpovedi).arg(aOznaceni));
    m_label->adjustSize();
    // Every row's label sits at the top left; LabelRight gives the row's other controls their
    // starting x.
    m_label->move(0, 2);
}

int TkoOneOdpoved::LabelRight() const
{
    // geometry().right() is the label's last pixel, so + 1 gives the first pixel after it.
    return m_label->geometry().right() + 1;
}

void TkoOneOdpoved::SetMode(TkoOdpovediMode aMode)
{
    m_mode = aMode;
}

void TkoOneOdpoved::SetZooming(int aZoom)
{
    m_zoom = aZoom;
}

void TkoOneOdpoved::LoadOdpoved(DataSet &aRows)
{
    // The ID ties the row back to its record in SaveOdpovedi; it is read with FieldByName, not
    // with the tolerant FindField.
    m_id = aRows.FieldByName(QStringLiteral("ID"))->AsInteger();
    m_oznaceni1 = fieldText(aRows, QStringLiteral("Oznaceni1"));
    SetLabelText(m_oznaceni1);
}

void TkoOneOdpoved::ResizeAndSetCorrectHeight()
{
    // The row is at least 20 pixels tall, or the label height plus 4 when that is larger.
    resize(width(), std::max(m_label->height() + 4, 20));
}

void TkoOneOdpoved::Zapis(TkoOdpovedZapis &aZapis) const
{
    aZapis.ID = m_id;
}

TkoGivenRow TkoOneOdpoved::ZadanaOdpoved() const
{
    TkoGivenRow row;
    row.Oznaceni1 = m_oznaceni1;
    return row;
}

// ---------------------------------------------------------------------------------------------------------------

TkoOdpText::TkoOdpText(QWidget *aParent)
    : TkoOneOdpoved(aParent)
    , m_memo(NewReadOnlyMemo())
{
    m_memo->setObjectName(QStringLiteral("dtOdp1"));
}

TkoRichMemo *TkoOdpText::NewReadOnlyMemo()
{
    auto *memo = new TkoRichMemo(this);
    memo->SetReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->InnerRichMemo()->setFocusPolicy(Qt::NoFocus);
    // A text of the sheet is read, never edited: no editor button, and no frame drawn around it.
    delete memo->EditButton();
    QPalette palette = memo->palette();
    // Mid and Midlight set to white blend the memo's edges into the sheet's white background.
    palette.setColor(QPalette::Mid, Qt::white);
    palette.setColor(QPalette::Midlight, Qt::white);
    memo->setPalette(palette);
    return memo;
}

// The text is put into the memo once (a reused row's memo gets the new text in place of the old one).
void TkoOdpText::LoadMemo(TkoRichMemo *aMemo, DataSet &aRows, const QString &aField)
{
    const Field *field = aRows.FindField(aField);
    aMemo->SetFieldName(aField);
    // A null or missing field clears the memo; a blob field is passed as its bytes, any other
    // field as the UTF-8 of its text.
    if (!field || field->IsNull())
        aMemo->SetEditValue(QVariant());
    else
        aMemo->SetEditValue(field->IsBlob() ? field->AsBytes() : field->AsString().toUtf8());
}

void TkoOdpText::ClearMemo(TkoRichMemo *aMemo)
{
    // Only a memo that shows something is reset.
    if (!aMemo->InnerRichMemo()->document()->isEmpty())
        aMemo->SetEditValue(QVariant());
}

void TkoOdpText::SetZooming(int aZoom)
{
    TkoOneOdpoved::SetZooming(aZoom);
    QFont font = m_memo->InnerRichMemo()->font();
    // The base of 8 points is scaled by the zoom percentage: zoom 150 gives 12 points.
    font.setPointSizeF(8.0 * aZoom / 100.0);
    m_memo->InnerRichMemo()->document()->setDefaultFont(font);
}

void TkoOdpText::LoadOdpoved(DataSet &aRows)
{
    TkoOneOdpoved::LoadOdpoved(aRows);
    // With SkipContent the memo is emptied instead of loaded, while the ID and label still load.
    if (SkipContent)
        ClearMemo(m_memo);
    else
        LoadMemo(m_memo, aRows, QStringLiteral("Odp1"));
}

int TkoOdpText::PlaceMemo(TkoRichMemo *aMemo, int aLeft, int aRight)
{
    // The memo is given at least 20 pixels of width; SetCorrectHeight then sets its height, which
    // is returned for the row's layout.
    aMemo->setGeometry(aLeft, 0, std::max(aRight - aLeft, 20), aMemo->height());
    aMemo->SetCorrectHeight();
    return aMemo->height();
}

void TkoOdpText::ResizeAndSetCorrectHeight()
{
    resize(width(), std::max(PlaceMemo(m_memo, LabelRight() + CONST_Mezera, width()), m_label->height()));
}

// ---------------------------------------------------------------------------------------------------------------

TkoOdpKlas::TkoOdpKlas(QWidget *aParent)
    : TkoOdpText(aParent)
    , m_box(newBox(this))
{
    setFocusProxy(m_box);
    // The box stays hidden until SetMode first runs, and LoadOdpovedi calls SetMode for every row
    // it loads.
    m_box->setVisible(false);
}

void TkoOdpKlas::SetMode(TkoOdpovediMode aMode)
{
    TkoOdpText::SetMode(aMode);
    // The review shows what was ticked, read-only, and marks the correct rows.
    m_box->setVisible(true);
    m_box->setEnabled(aMode == omZkouseni);
    // In review the box is disabled and takes no focus, so Tab skips it.
    m_box->setFocusPolicy(aMode == omZkouseni ? Qt::StrongFocus : Qt::NoFocus);
    markCorrect(m_label, m_spravne, aMode);
}

void TkoOdpKlas::LoadOdpoved(DataSet &aRows)
{
    TkoOdpText::LoadOdpoved(aRows);
    m_box->setChecked(fieldBool(aRows, QStringLiteral("Volba")));
    m_spravne = fieldBool(aRows, QStringLiteral("Spravne"));
    // This uses the mode set last, so a reused row is marked for the current mode.
    markCorrect(m_label, m_spravne, m_mode);
}

void TkoOdpKlas::ResizeAndSetCorrectHeight()
{
    const int labelRight = LabelRight();
    m_box->move(labelRight, 2);
    // The layout runs label, box, gap, text.
    const int height = PlaceMemo(m_memo, m_box->geometry().right() + 1 + CONST_Mezera, width());
    // The row is as tall as the tallest of the memo, the label, and the box with its 2-pixel
    // offset.
    resize(width(), std::max({height, m_label->height(), m_box->height() + 2}));
}

void TkoOdpKlas::Zapis(TkoOdpovedZapis &aZapis) const
{
    TkoOdpText::Zapis(aZapis);
    aZapis.Volba = m_box->isChecked();
}

TkoGivenRow TkoOdpKlas::ZadanaOdpoved() const
{
    TkoGivenRow row = TkoOdpText::ZadanaOdpoved();
    row.Volba = m_box->isChecked();
    return row;
}

// ---------------------------------------------------------------------------------------------------------------

TkoOdpObr::TkoOdpObr(QWidget *aParent)
    : TkoOneOdpoved(aParent)
    , m_box(newBox(this))
    , m_image(new TkoImage(this))
{
    setFocusProxy(m_box);
    m_image->setObjectName(QStringLiteral("imgObrazek"));
    m_image->SetReadOnly(true);
    m_image->SetShowButtons(false);
    m_image->setFocusPolicy(Qt::NoFocus);
    m_image->resize(160, 120);
}

void TkoOdpObr::SetMode(TkoOdpovediMode aMode)
{
    TkoOneOdpoved::SetMode(aMode);
    m_box->setEnabled(aMode == omZkouseni);
    m_box->setFocusPolicy(aMode == omZkouseni ? Qt::StrongFocus : Qt::NoFocus);
    markCorrect(m_label, m_spravne, aMode);
}

void TkoOdpObr::LoadOdpoved(DataSet &aRows)
{
    TkoOneOdpoved::LoadOdpoved(aRows);
    m_box->setChecked(fieldBool(aRows, QStringLiteral("Volba")));
    m_spravne = fieldBool(aRows, QStringLiteral("Spravne"));
    markCorrect(m_label, m_spravne, m_mode);
    // With SkipContent no field is read, so the picture is cleared as it would be for a null
    // field.
    const Field *field = SkipContent ? nullptr : aRows.FindField(QStringLiteral("Obrazek"));
    if (field && !field->IsNull())
        m_image->SetPicture(QImage::fromData(field->AsBytes()));
    else if (!m_image->Picture().isNull())
        m_image->SetPicture(QImage());
}

void TkoOdpObr::ResizeAndSetCorrectHeight()
{
    m_box->move(LabelRight(), 2);
    const int left = m_box->geometry().right() + 1 + CONST_Mezera;
    const QImage &picture = m_image->Picture();
    int height = 120;
    const int maxWidth = std::max(width() - left, 20);
    if (!picture.isNull() && picture.width() > 0)
        height = std::clamp(picture.height() * std::min(maxWidth, picture.width()) / picture.width(), 20, 300);
    // Without a picture, an empty area 160 pixels wide and 120 high remains.
    const int imageWidth = picture.isNull() ? 160 : std::min(maxWidth, picture.width() * height / std::max(picture.height(), 1));
    m_image->setGeometry(left, 0, std::max(imageWidth, 20), height);
    resize(width(), std::max(height, m_label->height()));
}

void TkoOdpObr::Zapis(TkoOdpovedZapis &aZapis) const
{
    TkoOneOdpoved::Zapis(aZapis);
    aZapis.Volba = m_box->isChecked();
}

TkoGivenRow TkoOdpObr::ZadanaOdpoved() const
{
    TkoGivenRow row = TkoOneOdpoved::ZadanaOdpoved();
    row.Volba = m_box->isChecked();
    return row;
}

// ---------------------------------------------------------------------------------------------------------------

TkoOdpPrir::TkoOdpPrir(QWidget *aParent)
    : TkoOdpText(aParent)
    , m_list(new QComboBox(this))
    , m_label2(new QLabel(this))
    , m_memo2(NewReadOnlyMemo())
{
    m_memo2->setObjectName(QStringLiteral("dtOdp2"));
    m_list->setObjectName(QStringLiteral("cbPrirOdp"));
    m_list->resize(50, m_list->sizeHint().height());
    // The delegate greys the letters that rows have already chosen.
    m_list->setItemDelegate(new TkoPrirDelegate(this, m_list));
    // eventFilter acts only on the combo's own events; those of the popup view pass to the base
    // class.
    m_list->installEventFilter(this);
    m_list->view()->installEventFilter(this);
    setFocusProxy(m_list);
    QFont bold = m_label2->font();
    bold.setBold(true);
    m_label2->setFont(bold);
    connect(m_list, &QComboBox::activated, this, [this](int aIndex) {
        // m_showing is set while the list is refilled, so no choice is taken during the refill.
        if (m_showing)
            return;
        const QString letter = m_list->itemText(aIndex).trimmed();
        // On a sheet the choice goes through LetterChosen, which takes the letter away from any
        // other row that holds it; a row with no sheet just keeps the letter.
        if (auto *sheet = qobject_cast<TkoOdpovedi *>(parentWidget()))
            sheet->LetterChosen(this, letter);
        else
            SetPrirOdp(letter);
    });
    ShowChoice();
}

void TkoOdpPrir::SetPrirOdp(const QString &aLetter)
{
    m_prirOdp = aLetter;
    ShowChoice();
}

void TkoOdpPrir::ShowChoice()
{
    m_showing = true;
    m_list->clear();
    // While closed, the list holds one item, the current letter (empty when none), so the combo
    // shows the choice without the full list.
    m_list->addItem(m_prirOdp);
    m_list->setCurrentIndex(0);
    m_showing = false;
}

void TkoOdpPrir::RebuildItems()
{
    auto *sheet = qobject_cast<TkoOdpovedi *>(parentWidget());
    // Without a sheet the row offers only its own right-side letter.
    const QStringList letters = sheet ? sheet->Letters() : QStringList{m_oznaceni2};
    const QStringList used = sheet ? sheet->UsedLetters() : QStringList{};
    QStringList items;
    // Letters already chosen come first, each once, in the order of the rows that chose them, and
    // only if they are still offered; the remaining letters follow.
    for (const QString &letter : used)
        if (letters.contains(letter) && !items.contains(letter))
            items << letter;
    const int lastUsed = int(items.size()) - 1;
    for (const QString &letter : letters)
        if (!items.contains(letter))
            items << letter;
    // The first item clears the choice.
    m_showing = true;
    m_list->clear();
    m_list->addItem(QStringLiteral(" "));
    m_list->addItems(items);
    // The + 1 is there because item 0 is the blank item that clears the choice.
    m_list->model()->setProperty("lastUsed", lastUsed + 1);
    // A chosen letter that is no longer offered gives indexOf -1, so the blank item 0 becomes
    // current.
    const int current = m_prirOdp.isEmpty() ? 0 : int(items.indexOf(m_prirOdp)) + 1;
    m_list->setCurrentIndex(current);
    m_showing = false;
}

bool TkoOdpPrir::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // The filter acts only in examination mode; in review SetMode has disabled the combo.
    if (aWatched == m_list && m_mode == omZkouseni) {
        // The items are rebuilt before the popup can open, so they show the other rows' current
        // choices.
        if (aEvent->type() == QEvent::MouseButtonPress)
            RebuildItems();
        if (aEvent->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(aEvent);
            // Typed text is upper-cased, so "c" chooses "C".
            const QString text = key->text().toUpper();
            auto *sheet = qobject_cast<TkoOdpovedi *>(parentWidget());
            // A letter typed on the row chooses it; Delete or Backspace clears the choice.
            if (text.size() == 1 && sheet && sheet->Letters().contains(text)) {
                sheet->LetterChosen(this, text);
                return true;
            }
            if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
                SetPrirOdp(QString());
                return true;
            }
            // These keys can open the popup, so the items are refreshed first.
            if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Down || key->key() == Qt::Key_F4)
                RebuildItems();
        }
    }
    return TkoOdpText::eventFilter(aWatched, aEvent);
}

void TkoOdpPrir::SetMode(TkoOdpovediMode aMode)
{
    TkoOdpText::SetMode(aMode);
    // The review shows the chosen letter, read-only, with the correct one beside it.
    m_list->setVisible(true);
    m_list->setEnabled(aMode == omZkouseni);
    m_list->setFocusPolicy(aMode == omZkouseni ? Qt::StrongFocus : Qt::NoFocus);
    // A row counts as correct only when it has a correct letter and the chosen letter equals it;
    // empty against empty is not correct.
    const bool correct = !m_prirOdpSpr.isEmpty() && m_prirOdp == m_prirOdpSpr;
    m_list->setToolTip(aMode == omProhlizeni ? QString::fromUtf8(_STR_SpravnePismeno).arg(m_prirOdpSpr) : QString());
    markCorrect(m_label, correct, aMode);
}

void TkoOdpPrir::SetZooming(int aZoom)
{
    TkoOdpText::SetZooming(aZoom);
    QFont font = m_memo2->InnerRichMemo()->font();
    font.setPointSizeF(8.0 * aZoom / 100.0);
    m_memo2->InnerRichMemo()->document()->setDefaultFont(font);
}

void TkoOdpPrir::LoadOdpoved(DataSet &aRows)
{
    TkoOdpText::LoadOdpoved(aRows);
    m_oznaceni2 = fieldText(aRows, QStringLiteral("Oznaceni2"));
    m_label2->setText(QString::fromUtf8(_STR_OznaceniOdpovedi).arg(m_oznaceni2));
    m_label2->adjustSize();
    m_prirOdpSpr = fieldText(aRows, QStringLiteral("PrirOdpSpr"));
    // The stored choice is trimmed, so a stored blank loads as no choice.
    m_prirOdp = fieldText(aRows, QStringLiteral("PrirOdp")).trimmed();
    ShowChoice();
    if (SkipContent)
        ClearMemo(m_memo2);
    else
        LoadMemo(m_memo2, aRows, QStringLiteral("Odp2"));
    // SetMode runs again so the mark and tooltip use the letters just loaded.
    SetMode(m_mode);
}

void TkoOdpPrir::ResizeAndSetCorrectHeight()
{
    m_list->move(LabelRight(), 0);
    // The row is split at its middle: the left text ends 8 pixels before the middle, and the right
    // label and text start at it.
    const int half = width() / 2;
    const int left = m_list->geometry().right() + 1 + CONST_Mezera;
    const int h1 = PlaceMemo(m_memo, left, half - 8);
    m_label2->move(half, 2);
    const int h2 = PlaceMemo(m_memo2, m_label2->geometry().right() + 1 + CONST_Mezera, width());
    resize(width(), std::max({h1, h2, m_list->height(), m_label->height()}));
}

void TkoOdpPrir::Zapis(TkoOdpovedZapis &aZapis) const
{
    TkoOdpText::Zapis(aZapis);
    aZapis.PrirOdp = m_prirOdp;
}

TkoGivenRow TkoOdpPrir::ZadanaOdpoved() const
{
    TkoGivenRow row = TkoOdpText::ZadanaOdpoved();
    row.PrirOdp = m_prirOdp;
    return row;
}

// ---------------------------------------------------------------------------------------------------------------

TkoOdpSer::TkoOdpSer(QWidget *aParent)
    : TkoOdpText(aParent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    m_up->setObjectName(QStringLiteral("btnNahoru"));
    m_down->setObjectName(QStringLiteral("btnDolu"));
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setToolTip(QString::fromUtf8(_STR_PosunoutNahoru));
    m_down->setToolTip(QString::fromUtf8(_STR_PosunoutDolu));
    for (QToolButton *button : {m_up, m_down}) {
        button->resize(16, 11);
        button->setFocusPolicy(Qt::NoFocus);
    }
    setFocusPolicy(Qt::StrongFocus);
    // Both buttons move this row within the sheet; with no sheet as parent they do nothing.
    const auto move = [this](int aDelta) {
        if (auto *sheet = qobject_cast<TkoOdpovedi *>(parentWidget()))
            sheet->MoveRow(this, aDelta);
    };
    connect(m_up, &QToolButton::clicked, this, [move] { move(-1); });
    connect(m_down, &QToolButton::clicked, this, [move] { move(1); });
}

void TkoOdpSer::SetMode(TkoOdpovediMode aMode)
{
    TkoOdpText::SetMode(aMode);
    m_up->setVisible(aMode == omZkouseni);
    m_down->setVisible(aMode == omZkouseni);
    setFocusPolicy(aMode == omZkouseni ? Qt::StrongFocus : Qt::NoFocus);
}

void TkoOdpSer::LoadOdpoved(DataSet &aRows)
{
    TkoOdpText::LoadOdpoved(aRows);
    const Field *field = aRows.FindField(QStringLiteral("SerOdp"));
    // A missing or null position reads as 0.
    m_serOdp = field && !field->IsNull() ? field->AsInteger() : 0;
}

void TkoOdpSer::ResizeAndSetCorrectHeight()
{
    const int left = LabelRight();
    m_up->move(left, 0);
    m_down->move(left, 11);
    // 16 is the width of the arrow buttons, which are stacked with up at y 0 and down at y 11,
    // each 11 pixels high.
    const int height = PlaceMemo(m_memo, left + 16 + CONST_Mezera, width());
    // 22 keeps both stacked arrows inside the row.
    resize(width(), std::max({height, 22, m_label->height()}));
}

TkoGivenRow TkoOdpSer::ZadanaOdpoved() const
{
    return TkoOdpText::ZadanaOdpoved();
}

void TkoOdpSer::keyPressEvent(QKeyEvent *aEvent)
{
    auto *sheet = qobject_cast<TkoOdpovedi *>(parentWidget());
    if (sheet && m_mode == omZkouseni && (aEvent->modifiers() & Qt::ControlModifier)
        && (aEvent->key() == Qt::Key_Up || aEvent->key() == Qt::Key_Down)) {
        // Ctrl+Up and Ctrl+Down move the row like the arrow buttons; focus stays on the moved row,
        // so further presses keep moving it.
        sheet->MoveRow(this, aEvent->key() == Qt::Key_Up ? -1 : 1);
        setFocus();
        return;
    }
    TkoOdpText::keyPressEvent(aEvent);
}

// ---------------------------------------------------------------------------------------------------------------

TkoOdpDopl::TkoOdpDopl(QWidget *aParent)
    : TkoOneOdpoved(aParent)
    , m_edit(new QLineEdit(this))
{
    m_edit->setObjectName(QStringLiteral("edDoplOdp"));
    // What does not fit into the stored answer cannot be typed, so the answer scored is the answer stored.
    m_edit->setMaxLength(CONST_DOPLODP_Delka);
    setFocusProxy(m_edit);
    m_label->setText(QString::fromUtf8(_STR_ZadejteOdpoved));
    m_label->adjustSize();
}

void TkoOdpDopl::SetMode(TkoOdpovediMode aMode)
{
    TkoOneOdpoved::SetMode(aMode);
    m_edit->setReadOnly(aMode != omZkouseni);
}

void TkoOdpDopl::LoadOdpoved(DataSet &aRows)
{
    TkoOneOdpoved::LoadOdpoved(aRows);
    m_label->setText(QString::fromUtf8(_STR_ZadejteOdpoved));
    m_label->adjustSize();
    const Field *field = aRows.FindField(QStringLiteral("DoplOdp"));
    // The edit is limited to the field's size when the data set reports one, and never to more
    // than CONST_DOPLODP_Delka.
    m_edit->setMaxLength(field && field->Size() > 0 ? std::min(field->Size(), CONST_DOPLODP_Delka) : CONST_DOPLODP_Delka);
    m_edit->setText(fieldText(aRows, QStringLiteral("DoplOdp")));
}

void TkoOdpDopl::ResizeAndSetCorrectHeight()
{
    const int left = LabelRight() + CONST_Mezera;
    // The edit fills the rest of the row but is at least 40 pixels wide.
    m_edit->setGeometry(left, 0, std::max(width() - left, 40), m_edit->sizeHint().height());
    resize(width(), std::max(m_edit->height(), m_label->height()));
}

void TkoOdpDopl::Zapis(TkoOdpovedZapis &aZapis) const
{
    TkoOneOdpoved::Zapis(aZapis);
    aZapis.DoplOdp = m_edit->text();
}

TkoGivenRow TkoOdpDopl::ZadanaOdpoved() const
{
    TkoGivenRow row = TkoOneOdpoved::ZadanaOdpoved();
    row.DoplOdp = m_edit->text();
    return row;
}

// ---------------------------------------------------------------------------------------------------------------

TkoOdpovedi::TkoOdpovedi(QWidget *aParent)
    : TkoPanel(aParent)
{
    setObjectName(QStringLiteral("koOdpovedi"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

TkoOdpovedi::~TkoOdpovedi()
{
    // The rows stay children of the sheet, so Qt deletes them with it, the pooled rows included.
    Clear();
}

// Rows of the kind shown last are kept hidden for the next question of that kind: stepping through a test then
// loads new values into the same widgets instead of building every row's editors again.
TkoOneOdpoved *TkoOdpovedi::TakeOneOdpoved()
{
    // A pool built for another kind holds rows of the wrong class, so it is deleted before a row
    // is taken.
    if (m_poolTyp != m_typ) {
        qDeleteAll(m_pool);
        m_pool.clear();
        m_poolTyp = m_typ;
    }
    // Rows are taken from the front, where LoadOdpovedi puts the rows shown last, so visible rows
    // are reused before hidden ones.
    if (!m_pool.isEmpty())
        return m_pool.takeFirst();
    return CreateOneOdpoved();
}

void TkoOdpovedi::SetMode(TkoOdpovediMode aMode)
{
    m_mode = aMode;
    for (TkoOneOdpoved *row : m_rows)
        row->SetMode(aMode);
}

void TkoOdpovedi::SetZooming(int aZoom)
{
    m_zoom = aZoom;
    for (TkoOneOdpoved *row : m_rows)
        row->SetZooming(aZoom);
}

TkoOneOdpoved *TkoOdpovedi::CreateOneOdpoved()
{
    switch (m_typ) {
    case otKlas:
        return new TkoOdpKlas(this);
    case otObr:
        return new TkoOdpObr(this);
    case otPrir:
        return new TkoOdpPrir(this);
    case otSer:
        return new TkoOdpSer(this);
    case otDopl:
        return new TkoOdpDopl(this);
    default:
        // Any other kind, such as an open question, has no rows; LoadOdpovedi stops at the first
        // null.
        return nullptr;
    }
}

void TkoOdpovedi::LoadOdpovedi(DataSet &aRows)
{
    // The rows shown go back to the pool still visible; those the new question does not take are hidden at the end.
    m_pool = m_rows + m_pool;
    m_rows.clear();
    // m_loaded stays false until every row is loaded and ordered.
    m_loaded = false;
    struct Loaded
    {
        TkoOneOdpoved *row;
        qint64 serOdp;
    };
    QList<Loaded> loaded;
    for (aRows.First(); !aRows.Eof(); aRows.Next()) {
        // A fill-in question shows one line; its further records are other accepted answers.
        if (m_typ == otDopl && !loaded.isEmpty())
            break;
        TkoOneOdpoved *row = TakeOneOdpoved();
        if (!row)
            break;
        // SkipContent is set before LoadOdpoved, which reads it.
        row->SkipContent = SkipContent;
        row->LoadOdpoved(aRows);
        // Mode and zoom are applied on every load because a pooled row can still hold those of an
        // earlier question.
        row->SetMode(m_mode);
        row->SetZooming(m_zoom);
        const Field *ser = aRows.FindField(QStringLiteral("SerOdp"));
        // The position is read from the same record before Next moves on, so each row takes its
        // own stored SerOdp into the sort.
        loaded.append({row, ser && !ser->IsNull() ? ser->AsLargeInt() : 0});
        if (row->isHidden())
            row->show();
    }
    // An ordering question shows the student's last order: by the stored position, the record ID breaking
    // ties, so repeated or damaged positions never place a row outside the list.
    if (m_typ == otSer)
        std::stable_sort(loaded.begin(), loaded.end(), [](const Loaded &a, const Loaded &b) {
            // Example: positions 2, 0, 0 on the records with IDs 7, 8, 9 order the rows 8, 9, 7.
            return a.serOdp != b.serOdp ? a.serOdp < b.serOdp : a.row->ID() < b.row->ID();
        });
    for (const Loaded &item : loaded)
        m_rows.append(item.row);
    // Rows the new question did not take are hidden but kept in the pool.
    for (TkoOneOdpoved *row : std::as_const(m_pool))
        if (!row->isHidden())
            row->hide();
    m_loaded = true;
    ResizeAndSetCorrectHeight();
}

QList<TkoOdpovedZapis> TkoOdpovedi::GetZapisy() const
{
    QList<TkoOdpovedZapis> zapisy;
    for (int i = 0; i < m_rows.size(); ++i) {
        TkoOdpovedZapis zapis;
        m_rows[i]->Zapis(zapis);
        // An ordering row's position is its index on the sheet, so a saved and reloaded question
        // shows the positions 0..n-1 in the same order.
        zapis.SerOdp = i;
        zapisy.append(zapis);
    }
    return zapisy;
}

void TkoOdpovedi::SaveOdpovedi(DataSet &aRows)
{
    for (const TkoOdpovedZapis &zapis : GetZapisy()) {
        // Locate moves the data set onto the row's record; a row whose record is not found is
        // skipped.
        if (!aRows.Locate(QStringLiteral("ID"), zapis.ID))
            continue;
        aRows.Edit();
        // Only the field of the question's kind is written; the record's other fields stay as they
        // are.
        switch (m_typ) {
        case otKlas:
        case otObr:
            aRows.FieldByName(QStringLiteral("Volba"))->SetAsBoolean(zapis.Volba);
            break;
        case otPrir:
            aRows.FieldByName(QStringLiteral("PrirOdp"))->SetAsString(zapis.PrirOdp);
            break;
        case otSer:
            aRows.FieldByName(QStringLiteral("SerOdp"))->SetAsInteger(zapis.SerOdp);
            break;
        case otDopl:
            aRows.FieldByName(QStringLiteral("DoplOdp"))->SetAsString(zapis.DoplOdp);
            break;
        default:
            break;
        }
        aRows.Post();
    }
}

QString TkoOdpovedi::GetZadanaOdpoved() const
{
    QList<TkoGivenRow> rows;
    for (TkoOneOdpoved *row : m_rows)
        rows.append(row->ZadanaOdpoved());
    return koZadanaOdpoved(m_typ, rows);
}

void TkoOdpovedi::Clear()
{
    // The list is copied because m_rows is cleared before the rows go to the pool.
    const QList<TkoOneOdpoved *> rows = m_rows;
    m_rows.clear();
    m_loaded = false;
    // The rows (all of the kind m_poolTyp) are kept for the next question of that kind.
    for (TkoOneOdpoved *row : rows) {
        row->hide();
        m_pool.append(row);
    }
}

TkoOneOdpoved *TkoOdpovedi::GetOdpovedi(int aIndex) const
{
    // An index out of range gives nullptr.
    return aIndex >= 0 && aIndex < m_rows.size() ? m_rows[aIndex] : nullptr;
}

void TkoOdpovedi::ResizeAndSetCorrectHeight()
{
    // The resize() below sends a resize event back into this method; m_laying stops that nested
    // pass.
    if (m_laying)
        return;
    m_laying = true;
    int top = 0;
    QWidget *previous = nullptr;
    for (TkoOneOdpoved *row : m_rows) {
        // Each row first gets its width from the sheet and then works out its own height, which
        // sets where the next row starts.
        row->setGeometry(BorderLeft, top, std::max(width() - BorderLeft, 40), row->height());
        row->ResizeAndSetCorrectHeight();
        // The tab order follows the display order, which MoveRow changes.
        if (previous)
            setTabOrder(previous, row);
        previous = row;
        top += row->height() + CONST_Mezera;
    }
    // An empty sheet keeps its current height.
    if (top > 0)
        resize(width(), top);
    m_laying = false;
}

void TkoOdpovedi::resizeEvent(QResizeEvent *aEvent)
{
    TkoPanel::resizeEvent(aEvent);
    ResizeAndSetCorrectHeight();
}

void TkoOdpovedi::MoveRow(TkoOneOdpoved *aRow, int aDelta)
{
    const int from = int(m_rows.indexOf(aRow));
    if (from < 0)
        return;
    // Moves are clamped to the list: with 3 rows, moving the first up or the last down gives to ==
    // from, and nothing happens.
    const int to = std::clamp(from + aDelta, 0, int(m_rows.size()) - 1);
    if (to == from)
        return;
    m_rows.move(from, to);
    ResizeAndSetCorrectHeight();
}

void TkoOdpovedi::LetterChosen(TkoOdpPrir *aRow, const QString &aLetter)
{
    // Choosing a letter takes it away from every other matching row that holds it, so a letter
    // chosen here ends up on this row alone; an empty letter just clears this row.
    if (!aLetter.isEmpty())
        for (TkoOneOdpoved *row : m_rows)
            if (auto *prir = qobject_cast<TkoOdpPrir *>(row); prir && prir != aRow && prir->PrirOdp() == aLetter)
                prir->SetPrirOdp(QString());
    aRow->SetPrirOdp(aLetter);
}

QStringList TkoOdpovedi::Letters() const
{
    QStringList letters;
    for (TkoOneOdpoved *row : m_rows)
        if (auto *prir = qobject_cast<TkoOdpPrir *>(row))
            letters << prir->Oznaceni2().left(1);
    return letters;
}

QStringList TkoOdpovedi::UsedLetters() const
{
    QStringList used;
    for (TkoOneOdpoved *row : m_rows)
        if (auto *prir = qobject_cast<TkoOdpPrir *>(row); prir && !prir->PrirOdp().isEmpty())
            used << prir->PrirOdp();
    return used;
}
