#include "koRichMemo.h"

#include "koDataField.h"
#include "koDataSet.h"
#include "koException.h"
#include "koGuard.h"
#include "koResStrComp.h"
#include "koRichMemoEditor.h"

#include <koRichTextEmpty.h>
#include <koRtfCompress.h>
#include <koRtfReader.h>
#include <koRtfWriter.h>

#include <QAbstractTextDocumentLayout>
#include <QLocale>
#include <QPainter>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStringDecoder>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int MinimumHeight = 17;
constexpr int ShadowWidth = 3;
// Room kept around the caret when a scrolled form follows it.
constexpr int CaretMargin = 8;

// Bytes that are no RTF are shown as the text they most likely are: UTF-8 when they are valid UTF-8,
// otherwise one character per byte, so that nothing is dropped from view.
QString plainText(const QByteArray &aBytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(aBytes);
    return utf8.hasError() ? QString::fromLatin1(aBytes) : text;
}

// What a memo shows in place of a stored value that could not be read.
constexpr char NotLoadedText[] = "Uložený text nelze načíst: je poškozený nebo větší, než program dokáže přečíst. "
                                 "Zůstává uložen beze změny.";

// Whether the bytes begin as a zlib stream (RFC 1950: deflate, window of at most 32 KiB, header checksum).
// Such a value that did not inflate is a stored text that failed to load, not plain text.
bool beginsZlibStream(const QByteArray &aBytes)
{
    if (aBytes.size() < 2)
        return false;
    const auto method = uchar(aBytes[0]);
    const auto flags = uchar(aBytes[1]);
    return (method & 0x0F) == 8 && (method >> 4) <= 7 && (method * 256 + flags) % 31 == 0;
}

QString megabytes(qsizetype aBytes)
{
    return QLocale(QLocale::Czech).toString(double(aBytes) / (1024 * 1024), 'f', 1);
}

} // namespace

QString koRichTextTooLarge(qsizetype aRtfSize)
{
    if (aRtfSize <= RTFInflateLimit)
        return QString();
    return QString::fromUtf8(_STR_RichTextTooLarge).arg(megabytes(aRtfSize), megabytes(RTFInflateLimit));
}

TkoEditButton::TkoEditButton(QWidget *aParent)
    : TkoButton(aParent)
{
    setObjectName(QStringLiteral("EditButton"));
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(6);
}

TkoRichMemo::TkoRichMemo(QWidget *aParent)
    : QFrame(aParent)
    , TkoFieldEditor(this)
    , m_inner(new TkoCustomInnerRichMemo(this))
    , m_editButton(new TkoEditButton(aParent))
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_inner);
    // Not Fixed: a layout would hold the memo at the height it had before it got its width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_inner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_inner->OnShowEditor = [this] { ShowEditor(); };
    m_inner->installEventFilter(this);
    connect(m_inner, &QTextEdit::cursorPositionChanged, this, &TkoRichMemo::FollowCaret);
    connect(m_inner, &TkoCustomInnerRichMemo::DocumentReplaced, this, &TkoRichMemo::WatchDocument);
    WatchDocument();
    connect(m_editButton, &QPushButton::clicked, this, [this] {
        koRunGuarded([this] {
            const QPointer<TkoEditButton> button = m_editButton;
            if (button && button->OnClick)
                button->OnClick(button);
            if (button && button->StandardOnClick)
                ShowEditor();
        });
    });
    resize(121, 97);
    PlaceInner();
    PlaceEditButton();
}

TkoRichMemo::~TkoRichMemo()
{
    // The button lives on the parent; it goes with the memo (unless the parent took it first).
    delete m_editButton.data();
}

void TkoRichMemo::FollowCaret()
{
    if (m_followQueued || !m_inner->hasFocus())
        return;
    m_followQueued = true;
    // After the memo has grown and the layout of the scrolled content has placed it anew.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_followQueued = false;
            KeepCaretInView();
        },
        Qt::QueuedConnection);
}

void TkoRichMemo::KeepCaretInView()
{
    if (!m_inner->hasFocus())
        return;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(ancestor);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        const QRect caret = m_inner->cursorRect();
        const QPoint centre = m_inner->viewport()->mapTo(area->widget(), caret.center());
        area->ensureVisible(centre.x(), centre.y(), caret.width() / 2 + CaretMargin, caret.height() / 2 + CaretMargin);
        return;
    }
}

void TkoRichMemo::WatchDocument()
{
    connect(m_inner->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { SetCorrectHeight(); });
}

bool TkoRichMemo::GetReadOnly() const
{
    return m_readOnly;
}

void TkoRichMemo::SetReadOnly(bool aReadOnly)
{
    m_readOnly = aReadOnly;
    // A value that failed to load stays as it is stored: it is not edited.
    m_inner->setReadOnly(aReadOnly || m_loadFailed);
    if (m_editButton)
        m_editButton->SetReadOnly(aReadOnly || m_loadFailed);
}

void TkoRichMemo::SetAutoHeight(bool aAutoHeight)
{
    m_autoHeight = aAutoHeight;
    m_inner->setVerticalScrollBarPolicy(aAutoHeight ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(aAutoHeight);
    setSizePolicy(policy);
    SetCorrectHeight();
}

void TkoRichMemo::SetShadow(bool aShadow)
{
    m_shadow = aShadow;
    PlaceInner();
    SetCorrectHeight();
    PlaceEditButton();
    update();
}

void TkoRichMemo::LoadData(DataSet *aDataSet)
{
    if (FieldName().isEmpty())
        return;
    const bool readOnly = GetReadOnly();
    SetReadOnly(false);
    // A failed load (a missing field) must not leave a read-only form editable.
    const auto restore = qScopeGuard([this, readOnly] { SetReadOnly(readOnly); });
    LoadStored(QByteArray());
    if (const Field *field = BoundField(aDataSet))
        LoadField(*field);
}

void TkoRichMemo::SaveData(DataSet *aDataSet)
{
    Field *field = BoundField(aDataSet);
    if (!field)
        return;
    SaveField(*field);
    if (FieldNameForIsEmpty.isEmpty())
        return;
    if (Field *isEmpty = aDataSet->FindField(FieldNameForIsEmpty); isEmpty && isEmpty->DataType() == FieldType::Boolean)
        isEmpty->SetValue(IsEmpty());
}

void TkoRichMemo::LoadField(const Field &aField)
{
    if (aField.IsNull())
        LoadStored(QByteArray());
    else
        LoadStored(aField.IsBlob() ? aField.AsBytes() : aField.AsString().toUtf8());
}

void TkoRichMemo::SaveField(Field &aField)
{
    // A value that failed to load is left in the field as it is.
    if (!aField.IsBlob() || m_loadFailed)
        return;
    if (!m_unreadBytes.isEmpty() && !m_inner->document()->isModified()) {
        aField.SetAsBytes(m_unreadBytes);
        return;
    }
    const QByteArray rtf = AsRtf();
    // Stored only when it reads back; the memo keeps the text and the record stays in editing.
    if (const QString tooLarge = koRichTextTooLarge(rtf.size()); !tooLarge.isEmpty())
        throw koException(tooLarge);
    aField.SetAsBytes(RTFCompress(rtf));
}

QVariant TkoRichMemo::EditValue() const
{
    if (!m_unreadBytes.isEmpty() && (m_loadFailed || !m_inner->document()->isModified()))
        return m_unreadBytes;
    return RTFCompress(AsRtf());
}

void TkoRichMemo::SetEditValue(const QVariant &aValue)
{
    LoadStored(aValue.isValid() ? aValue.toByteArray() : QByteArray());
}

QByteArray TkoRichMemo::AsRtf() const
{
    return TkoRtfWriter::Write(*m_inner->document());
}

void TkoRichMemo::SetAsRtf(const QByteArray &aRtf)
{
    LoadStored(aRtf);
}

bool TkoRichMemo::IsEmpty() const
{
    if (m_loadFailed)
        return false;
    if (!m_unreadBytes.isEmpty() && !m_inner->document()->isModified())
        return RichTextIsEmpty(m_unreadBytes);
    return RichTextIsEmpty(*m_inner->document());
}

void TkoRichMemo::LoadStored(const QByteArray &aStored)
{
    m_unreadBytes.clear();
    m_loadFailed = false;
    // The text is read into a document of its own and then put in place: a document shown by the control
    // would be laid out again after every paragraph the reader adds.
    auto document = std::make_unique<QTextDocument>();
    TkoCustomInnerRichMemo::PrepareDocument(*document);
    document->setUndoRedoEnabled(false);
    const QByteArray rtf = RTFDecompress(aStored);
    if (TkoRtfReader::IsRtf(rtf)) {
        TkoRtfReader::Read(rtf, *document, nullptr);
    } else if (!rtf.isEmpty()) {
        // A compressed text that did not inflate (damaged, or larger than the reader takes) is not shown as its
        // bytes, and nothing typed may replace it.
        m_loadFailed = beginsZlibStream(aStored);
        document->setPlainText(m_loadFailed ? QString::fromUtf8(NotLoadedText) : plainText(rtf));
        m_unreadBytes = aStored;
    }
    document->setUndoRedoEnabled(true);
    // Laid out once, at the width the control shows it.
    document->setTextWidth(std::max(1, width() - FrameMargin()));
    m_inner->ReplaceDocument(document.release());
    m_inner->document()->setModified(false);
    SetReadOnly(m_readOnly);
    SetCorrectHeight();
}

void TkoRichMemo::SetCorrectHeight()
{
    if (!m_autoHeight || m_correcting)
        return;
    const QScopedValueRollback<bool> guard(m_correcting, true);
    const int target = HeightForText(width());
    if (height() != target) {
        resize(width(), target);
        updateGeometry();
    }
    update();
}

int TkoRichMemo::HeightForText(int aWidth) const
{
    QTextDocument *document = m_inner->document();
    // The control lays its text out only once shown; the text is measured at the width it will have.
    const qreal textWidth = std::max(1, aWidth - FrameMargin());
    if (document->textWidth() != textWidth)
        document->setTextWidth(textWidth);
    const int textHeight = int(std::ceil(document->size().height()));
    return std::max(MinimumHeight, textHeight + FrameMargin());
}

int TkoRichMemo::heightForWidth(int aWidth) const
{
    if (!m_autoHeight)
        return QFrame::heightForWidth(aWidth);
    // Measuring lays the shown text out at another width; the memo must not follow that, and the text goes back
    // to the width it is shown at.
    const QScopedValueRollback<bool> guard(m_correcting, true);
    const int measured = HeightForText(aWidth);
    HeightForText(width());
    return measured;
}

int TkoRichMemo::GetCursorYPos() const
{
    return m_inner->cursorRect().top();
}

QSize TkoRichMemo::sizeHint() const
{
    return QSize(121, m_autoHeight ? height() : 97);
}

QSize TkoRichMemo::minimumSizeHint() const
{
    return QSize(FrameMargin() + 8, MinimumHeight);
}

void TkoRichMemo::PlaceInner()
{
    const int shadow = m_shadow ? ShadowWidth : 0;
    m_inner->setGeometry(2, 2, std::max(0, width() - 4 - shadow), std::max(0, height() - 4 - shadow));
}

void TkoRichMemo::PlaceEditButton()
{
    if (!m_editButton)
        return;
    QWidget *parent = parentWidget();
    if (m_editButton->parentWidget() != parent)
        m_editButton->setParent(parent);
    m_editButton->setGeometry(x() + width() + m_editButton->LeftOffset, y() + 2, 6,
                              std::max(0, height() - FrameMargin()));
    m_editButton->setVisible(parent && !isHidden());
}

void TkoRichMemo::resizeEvent(QResizeEvent *aEvent)
{
    QFrame::resizeEvent(aEvent);
    PlaceInner();
    // A new width wraps the text anew; a new height set by the memo itself needs nothing more.
    if (aEvent->oldSize().width() != aEvent->size().width()) {
        SetCorrectHeight();
        // While the memo is being shown, Qt drops the resize event of a height set here; the inner control
        // follows that height all the same.
        PlaceInner();
    }
}

bool TkoRichMemo::event(QEvent *aEvent)
{
    const bool result = QFrame::event(aEvent);
    switch (aEvent->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        PlaceEditButton();
        TriggerChangeBounds();
        FollowCaret();
        break;
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
        PlaceEditButton();
        break;
    default:
        break;
    }
    return result;
}

bool TkoRichMemo::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // The border shows where the focus is.
    if (aWatched == m_inner && (aEvent->type() == QEvent::FocusIn || aEvent->type() == QEvent::FocusOut))
        update();
    return QFrame::eventFilter(aWatched, aEvent);
}

void TkoRichMemo::TriggerChangeBounds()
{
    if (OnChangeBounds)
        OnChangeBounds(this);
}

void TkoRichMemo::paintEvent(QPaintEvent *aEvent)
{
    QFrame::paintEvent(aEvent);
    QPainter painter(this);
    const int shadow = m_shadow ? ShadowWidth : 0;
    const QRect box(0, 0, width() - shadow, height() - shadow);
    if (shadow > 0) {
        painter.fillRect(QRect(0, 0, width(), height()).adjusted(ShadowWidth, ShadowWidth, 0, 0),
                         palette().color(QPalette::Dark));
        painter.fillRect(box, palette().color(QPalette::Base));
    }
    const QPalette::ColorRole edge = !isEnabled()         ? QPalette::Midlight
                                     : m_inner->hasFocus() ? QPalette::Highlight
                                                           : QPalette::Mid;
    painter.setPen(palette().color(edge));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

void TkoRichMemo::ShowEditor()
{
    if (GetReadOnly() || m_loadFailed)
        return;
    const std::unique_ptr<QDialog> form(CreateRichMemoEditor());
    auto *editor = dynamic_cast<IkoRichMemoEditor *>(form.get());
    if (!editor)
        return;
    editor->SetAsString(AsRtf());
    editor->SetCPPosition(m_inner->textCursor().position());
    editor->SetDefaultFontName(m_inner->CurrentFontName());
    editor->SetDefaultFontSize(int(std::lround(m_inner->CurrentFontSize())));
    if (form->exec() != QDialog::Accepted)
        return;
    {
        m_inner->setUpdatesEnabled(false);
        const auto resume = qScopeGuard([this] { m_inner->setUpdatesEnabled(true); });
        LoadStored(editor->GetAsString());
        m_inner->document()->setModified(true);
        QTextCursor cursor(m_inner->document());
        cursor.setPosition(std::clamp(editor->GetCPPosition(), 0, m_inner->document()->characterCount() - 1));
        m_inner->setTextCursor(cursor);
        QTextCharFormat font;
        const QString fontName = editor->GetDefaultFontName();
        if (!fontName.isEmpty())
            font.setFontFamilies(QStringList{fontName});
        if (editor->GetDefaultFontSize() > 0)
            font.setFontPointSize(editor->GetDefaultFontSize());
        m_inner->mergeCurrentCharFormat(font);
    }
    if (isVisible() && isEnabled())
        setFocus(Qt::OtherFocusReason);
}

void ResizeRichMemo(TkoRichMemo *aMemo)
{
    if (!aMemo)
        return;
    if (aMemo->isVisible() && aMemo->isEnabled())
        aMemo->setFocus(Qt::OtherFocusReason);
    QTextDocument *document = aMemo->InnerRichMemo()->document();
    document->markContentsDirty(0, document->characterCount());
    aMemo->SetCorrectHeight();
}

void ResizeRichMemos(QWidget *aControl)
{
    if (!aControl)
        return;
    for (TkoRichMemo *memo : aControl->findChildren<TkoRichMemo *>())
        ResizeRichMemo(memo);
}
