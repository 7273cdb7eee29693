// The message dialog's layout and keys, driven as a person would on the offscreen platform.
#include "frmShowMessage.h"
#include "koMsgPictures.h"

#include <koProgramTitle.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Btn = TfrmShowMessage::TButton;

// A dialog laid out for one message and shown without a modal loop.
struct ShownDialog
{
    // A member, so each ShownDialog's dialog is destroyed when the struct goes out of scope.
    TfrmShowMessage dialog;

    ShownDialog(const QString &aCaption, const QString &aText, TkoMsgDlgType aType, TkoMsgDlgButtons aButtons)
    {
        // Set explicitly so the layout does not depend on which window was active before, and
        // availableScreen compares against the same screen.
        dialog.SetScreen(QGuiApplication::primaryScreen());
        dialog.Prepare(aCaption, aText, aType, aButtons);
        // Shown without exec, so the test keeps control. It waits for activation so that focus and
        // key presses reach the dialog; a failed wait is reported, but the test goes on.
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // Goes through the buttons in TButton order, which is the row order, so the list reads from
    // left to right.
    QList<QPushButton *> shownButtons() const
    {
        QList<QPushButton *> shown;
        for (int i = 0; i < TfrmShowMessage::ButtonCount; ++i) {
            if (dialog.Button(Btn(i))->isVisible())
                shown.append(dialog.Button(Btn(i)));
        }
        return shown;
    }
    QStringList captions() const
    {
        QStringList captions;
        for (QPushButton *button : shownButtons())
            captions.append(button->text());
        return captions;
    }
    // The key goes where the focus is, as a person's key press would.
    void press(Qt::Key aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        // Falls back to the dialog when nothing has focus, as when no button is shown, so the key
        // still reaches keyPressEvent.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
        QTest::keyClick(target, aKey, aModifiers);
    }
    // Read through the Q_PROPERTY, because pnlHeader returns only a QWidget.
    QString caption() const { return dialog.pnlHeader()->property("HeaderCaption").toString(); }
    int captionRight() const { return dialog.pnlHeader()->property("CaptionRight").toInt(); }
    // The text widget's size hint is its unwrapped size.
    QSize textNaturalSize() const { return dialog.lblText()->sizeHint(); }
};

QRect availableScreen()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// One button set, with the captions it must show and the result Enter must give.
struct ButtonCase
{
    const char *name;
    TkoMsgDlgButtons buttons;
    QStringList captions; // in the row, left to right
    TkoModalResult enter; // mrNone: Enter closes nothing
};

// "No Yes" shows that the order of the flags does not matter. "Yes No Cancel" and "Retry Cancel"
// put Storno first, so it is the default and Enter gives mrCancel. "Help only" and "none" show no
// button, so Enter closes nothing.
const ButtonCase kButtonCases[] = {
    {"OK", {mbOK}, {"&Ok"}, mrOk},
    {"OK Cancel", mbOKCancel, {"&Ok", "&Storno"}, mrOk},
    {"Yes No", mbYesNo, {"&Ano", "&Ne"}, mrYes},
    {"No Yes", {mbNo, mbYes}, {"&Ano", "&Ne"}, mrYes},
    {"Yes No Cancel", mbYesNoCancel, {"&Storno", "&Ano", "&Ne"}, mrCancel},
    {"Abort Retry Ignore", {mbAbort, mbRetry, mbIgnore}, {"&Ignorovat", "Z&rušit", "&Znovu"}, mrIgnore},
    {"Retry Cancel", {mbRetry, mbCancel}, {"&Storno", "&Znovu"}, mrCancel},
    {"to all", {mbYes, mbNo, mbAll, mbNoToAll, mbYesToAll},
     {"&Ano", "&Ne", "&Vše", "Ano &pro vše", "N&e pro vše"}, mrYes},
    {"every flag", TkoMsgDlgButtons::FromBits(0x7ff),
     {"&Ok", "&Storno", "&Ano", "&Ne", "&Ignorovat", "Z&rušit", "&Znovu", "&Vše", "Ano &pro vše", "N&e pro vše"},
     mrOk},
    {"Help only", {mbHelp}, {}, mrNone},
    {"none", {}, {}, mrNone},
};

const TkoMsgDlgType kKinds[] = {mtWarning, mtError, mtInformation, mtConfirmation, mtCustom};

} // namespace

// Each of the 5 kinds with each of the 11 button sets, 55 dialogs.
TEST(MessageDialogLayout, KindsTimesButtonSets)
{
    for (TkoMsgDlgType kind : kKinds) {
        for (const ButtonCase &c : kButtonCases) {
            SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind));
            ShownDialog shown(QStringLiteral("Dotaz"), QStringLiteral("Uložit změny?"), kind, c.buttons);
            TfrmShowMessage &dialog = shown.dialog;
            EXPECT_EQ(shown.captions(), c.captions);

            // The first button of the row is the default one and has the focus; no other is default.
            const QList<QPushButton *> buttons = shown.shownButtons();
            for (QPushButton *button : buttons)
                EXPECT_EQ(button->isDefault(), button == buttons.value(0)) << qPrintable(button->text());
            if (!buttons.isEmpty()) {
                EXPECT_EQ(QApplication::focusWidget(), buttons.first());
            }

            // 4 pixels of margin at the ends, 2 between buttons, at least the design widths, 25 high.
            int left = 4;
            for (QPushButton *button : buttons) {
                // The first button lies at x 4 and y 3, kButtonTop; each following one lies 2
                // pixels after the previous.
                EXPECT_EQ(button->geometry().topLeft(), QPoint(left, 3)) << qPrintable(button->text());
                EXPECT_EQ(button->height(), 25);
                left += button->width() + 2;
            }
            const QWidget *row = dialog.pnlButtons();
            // After the loop, left is the last button's right edge plus 2, so adding 2 more gives
            // the 4-pixel end margin.
            EXPECT_EQ(row->width(), left + 2);
            EXPECT_EQ(row->height(), 32);
            EXPECT_EQ(row->x(), (dialog.width() - row->width()) / 2);
            // The bottom of a rectangle is y + height - 1, so the row's last pixel row lies 3
            // above the last pixel row of the client area.
            EXPECT_EQ(row->geometry().bottom(), dialog.height() - 1 - 3);
            EXPECT_EQ(dialog.pnlHeader()->geometry(), QRect(0, 0, dialog.width(), 39));
            EXPECT_EQ(dialog.windowTitle(), koProgramTitle());
            EXPECT_EQ(shown.caption(), QStringLiteral("Dotaz"));

            // Enter presses the default button and hides the dialog. With no button shown, the
            // dialog stays open and Esc must then close it with mrCancel.
            shown.press(Qt::Key_Return);
            EXPECT_EQ(dialog.ModalResult(), c.enter);
            EXPECT_EQ(dialog.isVisible(), c.enter == mrNone);
            if (dialog.isVisible()) {
                shown.press(Qt::Key_Escape);
                EXPECT_EQ(dialog.ModalResult(), mrCancel);
            }
        }
    }
}

TEST(MessageDialogLayout, EscapeAndTheCloseBoxGiveCancelWhateverTheButtons)
{
    for (const ButtonCase &c : kButtonCases) {
        SCOPED_TRACE(c.name);
        ShownDialog escaped(QStringLiteral("Kolmar"), QStringLiteral("Text"), mtWarning, c.buttons);
        escaped.press(Qt::Key_Escape);
        EXPECT_EQ(escaped.dialog.ModalResult(), mrCancel);
        EXPECT_FALSE(escaped.dialog.isVisible());

        ShownDialog closed(QStringLiteral("Kolmar"), QStringLiteral("Text"), mtWarning, c.buttons);
        // close goes through the close event to reject, and returns true once the dialog has
        // closed.
        EXPECT_TRUE(closed.dialog.close());
        EXPECT_EQ(closed.dialog.ModalResult(), mrCancel);
    }
}

TEST(MessageDialogLayout, EveryButtonGivesItsResult)
{
    // Expected results in TButton order, the same order as the dialog's button table.
    const TkoModalResult expected[TfrmShowMessage::ButtonCount] = {
        mrOk, mrCancel, mrYes, mrNo, mrIgnore, mrAbort, mrRetry, mrAll, mrYesToAll, mrNoToAll};
    for (int i = 0; i < TfrmShowMessage::ButtonCount; ++i) {
        ShownDialog shown(QStringLiteral("Kolmar"), QStringLiteral("Text"), mtConfirmation,
                          TkoMsgDlgButtons::FromBits(0x3ff));
        // A real mouse click, going through the clicked signal into done.
        QTest::mouseClick(shown.dialog.Button(Btn(i)), Qt::LeftButton);
        EXPECT_EQ(shown.dialog.ModalResult(), expected[i]) << i;
        EXPECT_EQ(TfrmShowMessage::ResultOf(Btn(i)), expected[i]) << i;
    }
}

TEST(MessageDialogLayout, TabFollowsTheRowAndEnterPressesTheFocusedButton)
{
    // For this set the Storno button comes first in the row, so it has the focus at the start.
    ShownDialog shown(QStringLiteral("Kolmar"), QStringLiteral("Text"), mtConfirmation, mbYesNoCancel);
    EXPECT_EQ(QApplication::focusWidget(), shown.dialog.Button(TfrmShowMessage::btnStorno));
    shown.press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), shown.dialog.Button(TfrmShowMessage::btnAno));
    shown.press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), shown.dialog.Button(TfrmShowMessage::btnNe));
    // Enter presses the focused button, not the default one: the result is mrNo, not mrCancel.
    shown.press(Qt::Key_Return);
    EXPECT_EQ(shown.dialog.ModalResult(), mrNo);
}

TEST(MessageDialogLayout, AcceleratorsWorkWithAndWithoutAlt)
{
    struct Case { Qt::Key key; Qt::KeyboardModifiers modifiers; TkoModalResult result; };
    // Shift+S works because keyPressEvent drops Shift. Alt+N takes the shortcut path. P and E pick
    // the two "pro vše" buttons, whose accelerators are not their first letters.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, mrYes},   {Qt::Key_N, Qt::NoModifier, mrNo},
        {Qt::Key_S, Qt::ShiftModifier, mrCancel}, {Qt::Key_N, Qt::AltModifier, mrNo},
        {Qt::Key_P, Qt::NoModifier, mrYesToAll}, {Qt::Key_E, Qt::NoModifier, mrNoToAll},
    };
    for (const Case &c : cases) {
        ShownDialog shown(QStringLiteral("Kolmar"), QStringLiteral("Text"), mtConfirmation,
                          {mbYes, mbNo, mbCancel, mbYesToAll, mbNoToAll});
        shown.press(c.key, c.modifiers);
        // Alt with a letter is a shortcut: the button shows itself pressed for a moment before it clicks.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.dialog.ModalResult() != mrNone; }, 1000)) << int(c.key);
        EXPECT_EQ(shown.dialog.ModalResult(), c.result) << int(c.key);
    }
    // A letter no shown button has does nothing.
    ShownDialog shown(QStringLiteral("Kolmar"), QStringLiteral("Text"), mtConfirmation, mbYesNo);
    // O is the Ok button's accelerator, and that button is hidden here.
    shown.press(Qt::Key_O);
    EXPECT_TRUE(shown.dialog.isVisible());
    EXPECT_EQ(shown.dialog.ModalResult(), mrNone);
}

TEST(MessageDialogWidth, ALongLineWidensTheDialogToTheTextPlus16)
{
    const QString text = QStringLiteral("Modul „Výuka“ vyžaduje novější verzi modulu „Tiskové sestavy“ než je nainstalovaná.");
    ShownDialog shown(QStringLiteral("Chyba"), text, mtError, {mbOK});
    const QSize natural = shown.textNaturalSize();
    // Stops the test on a screen too narrow for the line, where the equalities below would not
    // hold.
    ASSERT_LT(natural.width() + 16, availableScreen().width());
    EXPECT_EQ(shown.dialog.width(), natural.width() + 16);
    EXPECT_EQ(shown.dialog.height(), natural.height() + 80);
    EXPECT_EQ(shown.dialog.lblText()->geometry().size(), natural);
    // The text widget's top left, mapped into the dialog, is kTextLeft and kTextTop.
    EXPECT_EQ(shown.dialog.lblText()->mapTo(&shown.dialog, QPoint(0, 0)), QPoint(8, 43));
}

TEST(MessageDialogWidth, AShortTextWithManyButtonsTakesTheWidthOfTheRow)
{
    // With the full set of buttons and a short text and caption, the row alone sets the width.
    ShownDialog shown(QStringLiteral("?"), QStringLiteral("Ano?"), mtConfirmation, TkoMsgDlgButtons::FromBits(0x3ff));
    EXPECT_EQ(shown.dialog.width(), shown.dialog.pnlButtons()->width());
    EXPECT_EQ(shown.dialog.pnlButtons()->x(), 0);
    EXPECT_LE(shown.dialog.width(), availableScreen().width());
}

TEST(MessageDialogWidth, ALongCaptionEnds20PixelsBeforeTheRightEdge)
{
    // Both captions are wider than the text and the OK button, so the caption sets the width, and
    // the tool tip stays empty because nothing is cut.
    for (const char *caption : {"Import tematických celků ze starší databáze otázek",
                                "Import tematických celků ze starší databáze otázek programu"}) {
        ShownDialog shown(QString::fromUtf8(caption), QStringLiteral("Hotovo."), mtInformation, {mbOK});
        EXPECT_EQ(shown.dialog.width(), shown.captionRight() + 20);
        EXPECT_TRUE(shown.dialog.pnlHeader()->toolTip().isEmpty()) << "the caption is shown whole: " << caption;
    }
}

TEST(MessageDialogWidth, AShortMessageLeavesTheTitleBarRoomForTheWholeProgramTitle)
{
    koSetProgramTitle(QStringLiteral("Kolmar - Klient"));
    // Resets the program title to an empty string when the test ends, even after a failed
    // assertion.
    const auto restore = qScopeGuard([] { koSetProgramTitle(QString()); });
    ShownDialog shown(QStringLiteral("Kolmar"), QStringLiteral("Hotovo."), mtInformation, {mbOK});
    EXPECT_EQ(shown.dialog.windowTitle(), QStringLiteral("Kolmar - Klient"));
    // The title measured in the same font Prepare uses for it.
    const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(shown.dialog.windowTitle());
    // Beside the title the window manager draws its menu and close buttons.
    EXPECT_GE(shown.dialog.width(), title + 100);
}

TEST(MessageDialogWidth, ATextWiderThanTheScreenWraps)
{
    QStringList words;
    // 120 short words joined by spaces are wider than the screen, so the text must wrap.
    for (int i = 0; i < 120; ++i)
        words.append(QStringLiteral("slovo%1").arg(i));
    ShownDialog shown(QStringLiteral("Kolmar"), words.join(QLatin1Char(' ')), mtWarning, {mbOK});
    const QWidget *text = shown.dialog.lblText();
    EXPECT_LE(shown.dialog.width(), availableScreen().width());
    // More than two lines' height shows that the text wrapped.
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height());
    EXPECT_EQ(shown.dialog.height(), text->height() + 80);
    // Wrapped but not scrolled, so there is no scroll bar: the width is exactly the text plus 16.
    EXPECT_EQ(shown.dialog.width(), text->width() + 16);
}

TEST(MessageDialogWidth, AWordLongerThanTheScreenIsBrokenAnywhere)
{
    // The 300 x's form one word longer than the screen, so only breaking anywhere lets it wrap.
    const QString path = QStringLiteral("/home/ucitel/") + QString(300, QLatin1Char('x')) + QStringLiteral(".tem");
    ShownDialog shown(QStringLiteral("Kolmar"), QStringLiteral("Soubor %1 nelze otevřít.").arg(path), mtError, {mbOK});
    const QWidget *text = shown.dialog.lblText();
    EXPECT_LE(shown.dialog.width(), availableScreen().width());
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height());
}

TEST(MessageDialogWidth, ACaptionWiderThanTheScreenIsShortenedWithItsToolTip)
{
    // 400 W's are wider than any screen, so the width is capped and the header shortens the
    // caption.
    const QString caption = QString(400, QLatin1Char('W'));
    ShownDialog shown(caption, QStringLiteral("Text"), mtWarning, {mbOK});
    EXPECT_LE(shown.dialog.width(), availableScreen().width());
    EXPECT_EQ(shown.dialog.pnlHeader()->toolTip(), caption);
}

TEST(MessageDialogWidth, ATextTallerThanTheScreenScrollsAndKeepsTheButtonsOnScreen)
{
    QStringList lines;
    // 400 lines are taller than the screen, so the view is capped and scrolls.
    for (int i = 0; i < 400; ++i)
        lines.append(QStringLiteral("Řádek %1").arg(i));
    ShownDialog shown(QStringLiteral("Kolmar"), lines.join(QLatin1Char('\n')), mtInformation, {mbOK});
    EXPECT_LE(shown.dialog.height(), availableScreen().height());
    const auto *area = shown.dialog.findChild<QScrollArea *>(QStringLiteral("sbText"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    // The scroll area ends above the button row, so the buttons stay visible.
    EXPECT_LE(area->geometry().bottom(), shown.dialog.pnlButtons()->y());
    EXPECT_LE(shown.dialog.pnlButtons()->geometry().bottom(), shown.dialog.height());
}

TEST(MessageDialogText, IsPlainTextAndLineBreaksOfEveryKindCount)
{
    const QString markup = QStringLiteral("<b>tučně</b> & <a href=\"x\">odkaz</a>");
    ShownDialog shown(QStringLiteral("<i>titulek</i>"), markup, mtWarning, {mbOK});
    const QWidget *text = shown.dialog.lblText();
    EXPECT_EQ(text->property("text").toString(), markup);
    // At least the markup's own width, so the tags were laid out as characters and not read as
    // markup.
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(markup));
    EXPECT_EQ(shown.caption(), QStringLiteral("<i>titulek</i>"));

    ShownDialog lf(QStringLiteral("K"), QStringLiteral("první\ndruhý\ntřetí"), mtWarning, {mbOK});
    ShownDialog crlf(QStringLiteral("K"), QStringLiteral("první\r\ndruhý\rtřetí"), mtWarning, {mbOK});
    ShownDialog one(QStringLiteral("K"), QStringLiteral("první"), mtWarning, {mbOK});
    // CR LF and lone CR give the same layout as LF.
    EXPECT_EQ(crlf.dialog.lblText()->size(), lf.dialog.lblText()->size());
    // Three paragraphs of one line each are three times as tall as one line.
    EXPECT_EQ(lf.dialog.lblText()->height(), 3 * one.dialog.lblText()->height());
}

TEST(MessageDialogPictures, FourKindsHaveDistinctPicturesTheCustomKindNone)
{
    QList<QImage> pictures;
    for (TkoMsgDlgType kind : {mtWarning, mtError, mtInformation, mtConfirmation}) {
        const QPixmap picture = koMsgKindPicture(kind);
        EXPECT_EQ(picture.size(), QSize(24, 24));
        pictures.append(picture.toImage());
    }
    // Each pair of kinds is compared once, so no two kinds share a picture.
    for (int i = 0; i < pictures.size(); ++i) {
        for (int j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures.at(i), pictures.at(j)) << i << " " << j;
    }
    EXPECT_TRUE(koMsgKindPicture(mtCustom).isNull());
}

TEST(MessageDialogPictures, RendersEveryKindToPng)
{
    struct Shot { const char *file; const char *caption; QString text; TkoMsgDlgType kind; TkoMsgDlgButtons buttons; };
    QStringList tall;
    for (int i = 1; i <= 80; ++i)
        tall.append(QStringLiteral("%1. řádek dlouhé zprávy s diakritikou: žluťoučký kůň úpěl ďábelské ódy").arg(i));
    const Shot shots[] = {
        {"warning", "Upozornění", QStringLiteral("Záznam byl mezitím změněn jiným uživatelem.\nUložit přesto?"), mtWarning, mbOKCancel},
        {"error", "Chyba", QStringLiteral("Soubor „C:\\Data\\<přílohy>\\test & výsledky.tem“ nelze otevřít."), mtError, {mbOK}},
        {"information", "Informace", QStringLiteral("Přihlašovací jméno: novakj\nHeslo uživatele: Ab3-xy9"), mtInformation, {mbOK}},
        {"confirmation", "Smazat záznam", QStringLiteral("Opravdu chcete smazat vybraný tematický celek?"), mtConfirmation, mbYesNoCancel},
        {"custom", "Kolmar", QStringLiteral("Zpráva bez obrázku."), mtCustom, {mbAbort, mbRetry, mbIgnore}},
        {"allbuttons", "Přepsat soubor?", QStringLiteral("Soubor již existuje."), mtConfirmation, TkoMsgDlgButtons::FromBits(0x3ff)},
        {"longcaption", "Import tematických celků ze starší databáze otázek programu", QStringLiteral("Hotovo."), mtInformation, {mbOK}},
        {"wrapped", "Chyba", QStringLiteral("Soubor nelze otevřít: /home/ucitel/") + QString(150, QLatin1Char('x'))
             + QStringLiteral(" a navíc ještě dlouhé vysvětlení, proč se to stalo a co s tím může uživatel udělat, než se obrátí na správce systému."), mtError, {mbOK}},
        {"tall", "Výsledky", tall.join(QLatin1Char('\n')), mtInformation, {mbOK}},
    };
    // The PNG files go into a screenshots directory under the working directory, which is made
    // first if it is not there.
    QDir().mkpath(QStringLiteral("screenshots"));
    for (const Shot &shot : shots) {
        ShownDialog shown(QString::fromUtf8(shot.caption), shot.text, shot.kind, shot.buttons);
        const QString file = QStringLiteral("screenshots/frmShowMessage_%1.png").arg(QLatin1String(shot.file));
        EXPECT_TRUE(shown.dialog.grab().save(file)) << qPrintable(file);
    }
}
