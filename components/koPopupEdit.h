#pragma once

#include "koCompExport.h"
#include "koTextEdit.h"

#include <QPointer>

class QFrame;

// A text editor with a drop-down that hosts any control (PopupControl), for example a tree of thematic units to
// pick from. The drop-down opens with its button, Alt+Down or F4, closes with Esc, a click outside or ClosePopup,
// and is at least as wide as the editor. The host decides what a choice in its control means and sets the text.
// Edit value := field as string; field := edit value as text. LoadData and SaveData may be replaced by
// subclasses that move something else (an ID shown as a name).
class KOCOMP_EXPORT TkoPopupEdit : public TkoTextEdit
{
    Q_OBJECT

public:
    explicit TkoPopupEdit(QWidget *aParent = nullptr);
    ~TkoPopupEdit() override;

    // The control shown in the drop-down; the editor takes it into its drop-down window (and owns it).
    QWidget *PopupControl() const { return m_control; }
    void SetPopupControl(QWidget *aControl);
    // Size of the drop-down; 0 takes the control's size hint (the width at least the editor's).
    int PopupWidth = 0;
    int PopupHeight = 0;

    bool IsPopupVisible() const;
    void ShowPopup();
    void ClosePopup();

    void SetReadOnly(bool aReadOnly) override;

    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

signals:
    // Before the drop-down is shown (the host prepares its control) and after it was closed.
    void PopupShowing();
    void PopupClosed();

protected:
    void keyPressEvent(QKeyEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    QFrame *m_popup;
    QPointer<QWidget> m_control;
    QAction *m_button;
};
