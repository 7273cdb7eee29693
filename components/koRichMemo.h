#pragma once

#include "koButtons.h"
#include "koCompExport.h"
#include "koFieldEditor.h"
#include "koInnerRichMemo.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class TkoRichMemo;

// The thin side button of a rich memo that opens the full editor: 6 pixels wide, no caption, not a tab stop,
// placed on the memo's parent LeftOffset pixels right of the memo. A click runs OnClick and then, while
// StandardOnClick is set, the memo's ShowEditor.
class KOCOMP_EXPORT TkoEditButton : public TkoButton
{
    Q_OBJECT

public:
    explicit TkoEditButton(QWidget *aParent = nullptr);

    bool StandardOnClick = true;
    int LeftOffset = 2;
    std::function<void(QObject *aSender)> OnClick;
};

// The editor of a rich-text field (a blob or memo field holding RTF, plain or compressed; see koRtfCompress.h).
//
// LoadData: the read-only switch is lifted while the text is cleared and loaded from the field (decompressed)
// and put back afterwards, also when the load fails; the height then follows the text. A value that is not RTF
// is shown as plain text and saved back byte for byte unless it was edited; a compressed value that does not
// read (damaged, or inflating past RTFInflateLimit) is shown as a note, cannot be edited and is never saved
// over. SaveData: the text is written as RTF and stored compressed, unless it is too large to read back
// (koException with the reason; the memo keeps the text); FieldNameForIsEmpty, when set and naming a boolean field, receives whether the
// text is empty (RichTextIsEmpty: a picture or a table with text is not empty).
//
// With AutoHeight (the default) the memo's height follows its laid-out text (never below 17 pixels) and it has
// no scroll bar; without it the height stays and the text scrolls. A memo inside a QScrollArea keeps its caret
// in view while it has the focus: the area scrolls as the text grows or the caret moves. Moving or resizing the memo moves its next
// control and fires OnChangeBounds. F2 or the side button opens the editor window that a module registered
// (koRichMemoEditor.h), unless the memo is read-only.
class KOCOMP_EXPORT TkoRichMemo : public QFrame, public TkoFieldEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoFieldEditor IkoFieldControl TkoFieldEditor)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(QString FieldNameForIsEmpty MEMBER FieldNameForIsEmpty)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool AutoHeight READ AutoHeight WRITE SetAutoHeight)
    Q_PROPERTY(bool Shadow READ Shadow WRITE SetShadow)
    Q_PROPERTY(TkoNextControl *koNextControl READ koNextControl CONSTANT)

public:
    explicit TkoRichMemo(QWidget *aParent = nullptr);
    ~TkoRichMemo() override;

    QString FieldNameForIsEmpty;
    std::function<void(QObject *aSender)> OnChangeBounds;

    TkoCustomInnerRichMemo *InnerRichMemo() const { return m_inner; }
    TkoEditButton *EditButton() const { return m_editButton; }

    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

    bool GetReadOnly() const override;
    void SetReadOnly(bool aReadOnly) override;
    bool AutoHeight() const { return m_autoHeight; }
    void SetAutoHeight(bool aAutoHeight);
    // A shadow drawn along the right and bottom edge, 3 pixels wide.
    bool Shadow() const { return m_shadow; }
    void SetShadow(bool aShadow);

    // The stored form: RTF bytes as the field holds them (plain or compressed) in, compressed RTF out. An empty
    // memo gives the RTF of an empty text, not null; FieldNameForIsEmpty tells empty texts apart.
    QVariant EditValue() const override;
    void SetEditValue(const QVariant &aValue) override;
    // The text as RTF, not compressed.
    QByteArray AsRtf() const;
    void SetAsRtf(const QByteArray &aRtf);
    bool IsEmpty() const;

    // Height := laid-out text + the frame (4 pixels, 7 with the shadow), at least 17; only with AutoHeight.
    void SetCorrectHeight();
    // The caret's top inside the inner control, for keeping it in sight in a scroll panel.
    int GetCursorYPos() const;
    // Runs the registered editor window on the text (nothing when read-only or none is registered).
    void ShowEditor();
    // Places the edit button beside the memo (done on every change of bounds or parent).
    void PlaceEditButton();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // With AutoHeight a layout asks the height for the width it gives, as for a label that wraps its text.
    bool hasHeightForWidth() const override { return m_autoHeight; }
    int heightForWidth(int aWidth) const override;

protected:
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;
    bool event(QEvent *aEvent) override;
    void resizeEvent(QResizeEvent *aEvent) override;
    void paintEvent(QPaintEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
    virtual void TriggerChangeBounds();

private:
    int FrameMargin() const { return m_shadow ? 7 : 4; }
    // The memo's height for its text laid out in a memo aWidth pixels wide.
    int HeightForText(int aWidth) const;
    void PlaceInner();
    void WatchDocument();
    // In a scroll area the caret of the focused memo stays in view while the text grows or the caret moves.
    void FollowCaret();
    void KeepCaretInView();
    void LoadStored(const QByteArray &aStored);

    TkoCustomInnerRichMemo *m_inner;
    QPointer<TkoEditButton> m_editButton;
    QByteArray m_unreadBytes;
    // The stored value is compressed text that could not be read: shown as a note, read-only, never saved over.
    bool m_loadFailed = false;
    bool m_readOnly = false;
    bool m_followQueued = false;
    bool m_autoHeight = true;
    bool m_shadow = false;
    mutable bool m_correcting = false;
};

// Empty when RTF of that many bytes can be stored (the reader reads back at most RTFInflateLimit bytes);
// otherwise the message that says why it is not stored.
KOCOMP_EXPORT QString koRichTextTooLarge(qsizetype aRtfSize);

// Focuses the memo when it can take the focus and lays its text out again (the height follows).
KOCOMP_EXPORT void ResizeRichMemo(TkoRichMemo *aMemo);
// ResizeRichMemo for every rich memo below aControl.
KOCOMP_EXPORT void ResizeRichMemos(QWidget *aControl);
