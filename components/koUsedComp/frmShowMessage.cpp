/*
 * Builds a modal message dialog from a header panel, a scroll area holding the text widget and a
 * row panel of ten push buttons, which the constructor creates once and hides. Prepare sizes
 * everything from font metrics for the screen that targetScreen picks. It calls layOutButtons to
 * show and place the buttons the flags ask for, in the table's fixed order, then centres the
 * window on that screen. ShowMsg runs Prepare and then exec. Button clicks, Esc and reject all end
 * in done, which stores the code in m_modalResult; keyPressEvent lets a bare letter click the
 * visible button with that accelerator.
 */
#include "frmShowMessage.h"

#include "koMsgHeader.h"
#include "koMsgPictures.h"
#include "koMsgText.h"
#include "koResStrUsedComp.h"

#include <koProgramTitle.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace {

// One row of the button table: object name, UTF-8 caption with an '&' before its accelerator
// letter, the least width in pixels, the flag that asks for the button, and the result it closes
// the dialog with.
struct ButtonSpec
{
    const char *Name;
    const char *Caption;
    // Only a lower bound: layOutButtons widens the button when the caption plus kButtonPadding
    // needs more.
    int DesignWidth;
    TkoMsgDlgBtn Flag;
    TkoModalResult Result;
};

// In the order of the button row (TfrmShowMessage::TButton).
constexpr ButtonSpec kButtons[TfrmShowMessage::ButtonCount] = {
    {"btnOk", _STR_MsgBtnOk, 48, mbOK, mrOk},
    {"btnStorno", _STR_MsgBtnStorno, 56, mbCancel, mrCancel},
    {"btnAno", _STR_MsgBtnAno, 48, mbYes, mrYes},
    {"btnNe", _STR_MsgBtnNe, 48, mbNo, mrNo},
    {"btnIgnorovat", _STR_MsgBtnIgnorovat, 76, mbIgnore, mrIgnore},
    {"btnZrusit", _STR_MsgBtnZrusit, 56, mbAbort, mrAbort},
    {"btnZnovu", _STR_MsgBtnZnovu, 56, mbRetry, mrRetry},
    {"btnVse", _STR_MsgBtnVse, 48, mbAll, mrAll},
    {"btnAnoVse", _STR_MsgBtnAnoVse, 76, mbYesToAll, mrYesToAll},
    {"btnNeVse", _STR_MsgBtnNeVse, 71, mbNoToAll, mrNoToAll},
};

// The client width adds this on both sides of the text view, so a plain message is its text plus
// 16 pixels wide.
constexpr int kTextLeft = 8;
// Four pixels below the bottom of the 39-pixel header.
constexpr int kTextTop = 43;
// Client height beyond the text: header, gaps and the button row.
constexpr int kChromeHeight = 80;
constexpr int kButtonsHeight = 32;
// Gap between the bottom of the button row and the bottom of the client area.
constexpr int kButtonsBottom = 3;
constexpr int kButtonHeight = 25;
// (32 - 25) / 2 is 3 in integer division, so each button's top lies 3 pixels below the row's top.
constexpr int kButtonTop = (kButtonsHeight - kButtonHeight) / 2;
// The same 20 pixels the header keeps free right of its caption, so a header this wide shows the
// caption without shortening it.
constexpr int kCaptionMargin = 20;
// Room left on the screen for the window frame and title bar, which are unknown before the window exists.
constexpr int kFrameWidth = 32;
constexpr int kFrameHeight = 64;
// Between a scrolled text and its scroll bar.
constexpr int kScrollBarGap = 4;
// What a title bar holds besides the title: the window menu, the close button and their margins.
constexpr int kTitleBarRoom = 140;
// A button's caption needs its frame and margins besides the text.
constexpr int kButtonPadding = 20;

// Returns the lower-case character after the first '&', or a null QChar when there is no '&' or it
// is the last character; "Z&rušit" gives 'r' and "N&e pro vše" gives 'e'.
QChar acceleratorOf(const QString &aCaption)
{
    const qsizetype at = aCaption.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < aCaption.size() ? aCaption.at(at + 1).toLower() : QChar();
}

} // namespace

// The text widget gets no parent here; setWidget below puts it into the scroll area, which then
// owns it.
TfrmShowMessage::TfrmShowMessage(QWidget *aParent)
    : QDialog(aParent)
    , m_pnlHeader(new TkoMsgHeader(this))
    , m_textArea(new QScrollArea(this))
    , m_lblText(new TkoMsgText)
    , m_pnlButtons(new QWidget(this))
{
    setObjectName(QStringLiteral("frmShowMessage"));
    // The customize hint with only the title, menu and close hints leaves out minimize and
    // maximize; the fixed-size hint keeps the Windows frame from offering a resize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    m_pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    m_lblText->setObjectName(QStringLiteral("lblText"));
    m_pnlButtons->setObjectName(QStringLiteral("pnlButtons"));

    // The tests find the scroll area by this object name.
    m_textArea->setObjectName(QStringLiteral("sbText"));
    m_textArea->setFrameShape(QFrame::NoFrame);
    // No horizontal bar, because Prepare always makes the text exactly as wide as it is laid out;
    // the vertical bar appears only when Prepare gives the text more height than the view.
    m_textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without focus the scroll area stays out of the Tab chain, so Tab moves among the buttons
    // alone.
    m_textArea->setFocusPolicy(Qt::NoFocus);
    m_textArea->setBackgroundRole(QPalette::Window);
    m_textArea->viewport()->setAutoFillBackground(false);
    m_textArea->setWidget(m_lblText);
    m_lblText->setAutoFillBackground(false);
    createButtons();
}

TfrmShowMessage::~TfrmShowMessage() = default;

QWidget *TfrmShowMessage::pnlHeader() const
{
    return m_pnlHeader;
}

QWidget *TfrmShowMessage::lblText() const
{
    return m_lblText;
}

// Indexes the table directly, so aButton must be below ButtonCount.
TkoModalResult TfrmShowMessage::ResultOf(TButton aButton)
{
    return kButtons[aButton].Result;
}

// Appends in table order, so the index in m_buttons equals the TButton value. Each lambda keeps
// its own copy of the result and closes through the overridden done. Whether a button is shown is
// left to layOutButtons.
void TfrmShowMessage::createButtons()
{
    for (const ButtonSpec &spec : kButtons) {
        auto *button = new QPushButton(QString::fromUtf8(spec.Caption), m_pnlButtons);
        button->setObjectName(QString::fromLatin1(spec.Name));
        button->hide();
        const TkoModalResult result = spec.Result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        m_buttons.append(button);
    }
}

// Visits the buttons in row order: the first one shown is the default button and has the focus; each
// lies 2 pixels after the previous one, the row has 4 pixels of margin at both ends. The row's width.
int TfrmShowMessage::layOutButtons(TkoMsgDlgButtons aButtons)
{
    // Each button goes at position + 2, so the first lies at x 4. With Ok and Storno at their
    // design widths, Ok lies at 4 and position becomes 52; Storno lies at 54 and position becomes
    // 110; the row is 114 wide. With no button shown the row is 6 wide, and no button is default
    // or focused.
    int position = 2;
    QPushButton *previous = nullptr;
    for (int i = 0; i < ButtonCount; ++i) {
        QPushButton *button = m_buttons.at(i);
        const bool shown = aButtons.Contains(kButtons[i].Flag);
        button->setHidden(!shown);
        // Cleared on every button, so one made default by an earlier Prepare with other flags does
        // not keep the Enter key.
        button->setDefault(false);
        if (!shown)
            continue;
        if (!previous) {
            button->setDefault(true);
            button->setFocus();
        } else {
            // Chains the shown buttons in row order, so Tab follows the row from left to right.
            setTabOrder(previous, button);
        }
        // TextShowMnemonic measures the caption as drawn, without the '&'.
        const int textWidth = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
        const int width = qMax(kButtons[i].DesignWidth, textWidth + kButtonPadding);
        button->setGeometry(position + 2, kButtonTop, width, kButtonHeight);
        position += width + 2;
        previous = button;
    }
    const int rowWidth = position + 4;
    m_pnlButtons->resize(rowWidth, kButtonsHeight);
    return rowWidth;
}

QScreen *TfrmShowMessage::targetScreen() const
{
    if (m_screen)
        return m_screen;
    // The dialog itself is skipped, so a second Prepare on an open dialog still uses the screen of
    // the window behind it.
    if (QWidget *active = QApplication::activeWindow(); active && active != this)
        return active->screen();
    return QGuiApplication::primaryScreen();
}

void TfrmShowMessage::Prepare(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                              TkoMsgDlgButtons aButtons)
{
    // Cleared so that ModalResult reads mrNone while a reused dialog is open again.
    m_modalResult = mrNone;
    QScreen *screen = targetScreen();
    // primaryScreen can be null when there is no screen, and then a 1024 x 768 area is assumed.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The floors keep a usable size on a tiny screen. A 1920 x 1040 available area gives 1888 for
    // the client width and 1040 - 64 - 80 = 896 for the text height.
    const int maxClientWidth = qMax(2 * kTextLeft + 40, available.width() - kFrameWidth);
    const int maxTextHeight = qMax(40, available.height() - kFrameHeight - kChromeHeight);

    // The text at its natural width, or wrapped at the widest the screen allows; scrolled when too tall.
    m_lblText->setText(aText);
    int textWidth = qMin(m_lblText->naturalSize().width(), maxClientWidth - 2 * kTextLeft);
    int textHeight = m_lblText->heightForWidth(textWidth);
    int viewWidth = textWidth;
    int viewHeight = textHeight;
    // Too tall: the text is narrowed by the scroll bar's width plus the gap, so the bar fits into
    // the same client width. Its height is taken again for the narrower (taller) layout, and the
    // view is capped at the screen's share. With a 15-pixel bar, 19 pixels go to it.
    if (textHeight > maxTextHeight) {
        const int scrollBar = m_textArea->verticalScrollBar()->sizeHint().width() + kScrollBarGap;
        textWidth = qMin(textWidth, maxClientWidth - 2 * kTextLeft - scrollBar);
        textHeight = m_lblText->heightForWidth(textWidth);
        viewWidth = textWidth + scrollBar;
        viewHeight = maxTextHeight;
    }
    // The text widget keeps its full height; the scroll area shows viewHeight of it and scrolls
    // the rest.
    m_lblText->resize(textWidth, textHeight);
    m_textArea->setGeometry(kTextLeft, kTextTop, viewWidth, viewHeight);
    int clientWidth = viewWidth + 2 * kTextLeft;
    const int clientHeight = viewHeight + kChromeHeight;

    const int rowWidth = layOutButtons(aButtons);
    // A row wider than the text widens the dialog, and the row is then placed at x 0.
    clientWidth = qMax(clientWidth, rowWidth);

    m_pnlHeader->SetHeaderPicture(koMsgKindPicture(aType));
    m_pnlHeader->SetHeaderCaption(aCaption);
    setWindowTitle(koProgramTitle());
    // Capped at the screen's width, so a longer caption is shortened by the header, which puts the
    // full caption into its tool tip, instead of widening the dialog past the screen.
    clientWidth = qMax(clientWidth, qMin(m_pnlHeader->CaptionRight() + kCaptionMargin, maxClientWidth));
    // The window manager writes the title in its title bar beside its buttons; a narrower window cuts it.
    const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(windowTitle());
    clientWidth = qMax(clientWidth, qMin(titleWidth + kTitleBarRoom, maxClientWidth));

    // From here on the size is fixed, and the header, the row and the window position are all
    // taken from it.
    setFixedSize(clientWidth, clientHeight);
    m_pnlHeader->setGeometry(0, 0, clientWidth, TkoMsgHeader::kHeight);
    // Centred with integer division, with the row's bottom kButtonsBottom above the bottom of the
    // client area.
    m_pnlButtons->move((clientWidth - rowWidth) / 2, clientHeight - kButtonsBottom - kButtonsHeight);
    move(available.center() - QPoint(clientWidth / 2, clientHeight / 2));
}

TkoModalResult TfrmShowMessage::ShowMsg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                                        TkoMsgDlgButtons aButtons)
{
    Prepare(aCaption, aText, aType, aButtons);
    exec();
    // done never stores mrNone, so Cancel is what a run ending without done reports.
    return m_modalResult == mrNone ? mrCancel : m_modalResult;
}

// Esc and the close box end here, and pass through done like a button does.
void TfrmShowMessage::reject()
{
    done(mrCancel);
}

void TfrmShowMessage::done(int aResult)
{
    // A plain "rejected" from outside counts as closing without a button.
    m_modalResult = aResult == mrNone ? mrCancel : TkoModalResult(aResult);
    // The stored code becomes what exec returns.
    QDialog::done(m_modalResult);
}

void TfrmShowMessage::keyPressEvent(QKeyEvent *aEvent)
{
    // Shift and the keypad flag are dropped, so Shift+S still presses "&Storno"; Ctrl, Alt or Meta
    // with a letter goes on to QDialog and its shortcuts.
    const Qt::KeyboardModifiers modifiers = aEvent->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString typed = aEvent->text();
    if (modifiers == Qt::NoModifier && typed.size() == 1 && typed.at(0).isLetter()) {
        for (QPushButton *button : std::as_const(m_buttons)) {
            // Row order, first match wins. Hidden and disabled buttons are skipped, and both sides
            // are lower case, so 'A' and 'a' both match "&Ano".
            if (!button->isHidden() && button->isEnabled() && acceleratorOf(button->text()) == typed.at(0).toLower()) {
                button->click();
                return;
            }
        }
    }
    // Every other key, Enter and Esc included, goes to QDialog: Enter presses a button, and Esc
    // calls reject.
    QDialog::keyPressEvent(aEvent);
}
