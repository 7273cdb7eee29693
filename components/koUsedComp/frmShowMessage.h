#pragma once

#include "koUsedCompExport.h"

#include <koMsgDlg.h>

#include <QDialog>
#include <QList>

class QPushButton;
class QScrollArea;
class QScreen;
class TkoMsgHeader;
class TkoMsgText;

// The system's message dialog: a header with the picture of the message kind and the caption, the text,
// and a centred row of Czech buttons. The buttons keep one fixed order whatever the order of the flags;
// the first one shown is the default button. Esc and the close box give Cancel (2).
//
// The size is computed from the fonts' metrics before the dialog is shown: as wide as the text (+16), the
// button row or the caption (+64) needs, but never wider than the screen it appears on; a longer text
// wraps, and a text taller than the screen scrolls.
class KOUSEDCOMP_EXPORT TfrmShowMessage : public QDialog
{
    Q_OBJECT

public:
    // The buttons in the order in which they lie in the button row.
    enum TButton { btnOk, btnStorno, btnAno, btnNe, btnIgnorovat, btnZrusit, btnZnovu, btnVse, btnAnoVse,
                   btnNeVse, ButtonCount };

    explicit TfrmShowMessage(QWidget *aParent = nullptr);
    ~TfrmShowMessage() override;

    // Lays the dialog out for the message without showing it.
    void Prepare(const QString &aCaption, const QString &aText, TkoMsgDlgType aType, TkoMsgDlgButtons aButtons);
    // Prepare, then the modal run: the code of the button that closed the dialog.
    TkoModalResult ShowMsg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                           TkoMsgDlgButtons aButtons);

    QWidget *pnlHeader() const;
    QWidget *lblText() const;
    QWidget *pnlButtons() const { return m_pnlButtons; }
    QPushButton *Button(TButton aButton) const { return m_buttons.at(aButton); }
    // The modal result of a button.
    static TkoModalResult ResultOf(TButton aButton);
    // The result the dialog was closed with (mrNone while it is open).
    TkoModalResult ModalResult() const { return m_modalResult; }

    // The screen the dialog is laid out for (the one of the active window unless set).
    void SetScreen(QScreen *aScreen) { m_screen = aScreen; }

    // Esc and the close box.
    void reject() override;
    void done(int aResult) override;

protected:
    // A letter alone presses the button it is the accelerator of, as in the system's other dialogs.
    void keyPressEvent(QKeyEvent *aEvent) override;

private:
    void createButtons();
    int layOutButtons(TkoMsgDlgButtons aButtons);
    QScreen *targetScreen() const;

    TkoMsgHeader *m_pnlHeader;
    QScrollArea *m_textArea;
    TkoMsgText *m_lblText;
    QWidget *m_pnlButtons;
    QList<QPushButton *> m_buttons;
    QScreen *m_screen = nullptr;
    TkoModalResult m_modalResult = mrNone;
};
