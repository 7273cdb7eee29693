#pragma once

#include "koShellExport.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

// The modeless "please wait" window of long operations: a running indicator and a rich-text caption. Its
// timer repaints it and processes pending events every 25 ms while an event loop runs, and every step of the
// operation that calls ShowTextProgress does the same, so the window stays alive. At most one exists.
class KOSHELL_EXPORT TfrmTextProgress : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmTextProgress(QWidget *aParent = nullptr);

    QLabel *lblCaption() const { return m_lblCaption; }
    QTimer *tmrWorking() const { return m_tmrWorking; }

protected:
    void paintEvent(QPaintEvent *aEvent) override;

private:
    void tmrWorkingTimer();

    QLabel *m_lblCaption = nullptr;
    QTimer *m_tmrWorking = nullptr;
    int m_phase = 0;
};

// Creates the window when there is none and shows the text in it: a text holding "<b>" as the rich text it
// is, any other text as plain text in bold. Repaints and processes pending events.
KOSHELL_EXPORT void ShowTextProgress(const QString &aText);
// Frees the window, if any (the program entry also calls it when the program ends).
KOSHELL_EXPORT void CloseTextProgress();
// The window, or none (tests).
KOSHELL_EXPORT TfrmTextProgress *frmTextProgress();

// While it lives, the wait window and the splash step aside (hidden) and come back afterwards: both stay above
// the program's windows and would cover a message or question shown meanwhile, and its buttons.
class KOSHELL_EXPORT TkoWaitWindowsAside
{
public:
    TkoWaitWindowsAside();
    ~TkoWaitWindowsAside();
    TkoWaitWindowsAside(const TkoWaitWindowsAside &) = delete;
    TkoWaitWindowsAside &operator=(const TkoWaitWindowsAside &) = delete;

private:
    QList<QPointer<QWidget>> m_hidden;
};
