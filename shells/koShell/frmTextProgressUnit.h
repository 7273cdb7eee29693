#pragma once

#include "koShellExport.h"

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
