#pragma once

#include "koCompExport.h"
#include "koFormSaver.h"
#include "koLoadable.h"

#include <QPointer>
#include <QSplitter>

// A splitter whose position a person sets once and finds again: with AutoLoadSavePosition and a form saver it
// keeps "Position" under the form key + its name + "\Default\" (read at the form's loaded moment, written after
// every move by the user and when it or the form saver goes). The position is the size of the split control
// along the splitter: its width in a horizontal splitter, its height in a vertical one. The split control is
// the first pane (a splitter under or right of the control it sizes) or the last one (above or left of it);
// it keeps its size when the splitter is resized and the other panes share the rest.
class KOCOMP_EXPORT TkoSplitter : public QSplitter, public TkoLoadable
{
    Q_OBJECT
    Q_INTERFACES(TkoLoadable)
    Q_PROPERTY(bool AutoLoadSavePosition MEMBER AutoLoadSavePosition)

public:
    enum class SplitControl { First, Last };

    explicit TkoSplitter(QWidget *aParent = nullptr);
    explicit TkoSplitter(Qt::Orientation aOrientation, QWidget *aParent = nullptr);
    ~TkoSplitter() override;

    bool AutoLoadSavePosition = false;
    SplitControl SplitControlPane = SplitControl::First;

    TkoFormSaver *FormSaver() const { return m_formSaver; }
    void SetFormSaver(TkoFormSaver *aFormSaver);

    // The split control's size; -1 without panes.
    int Position() const;
    void SetPosition(int aPosition);

    // "Position" under the key, only with a form saver whose form has a key, a split control and
    // AutoLoadSavePosition; a missing value and settings errors are ignored.
    void LoadPosition();
    void SavePosition();

    // Takes the form saver of its window when none is set, then LoadPosition.
    void Loaded() override;

protected:
    void resizeEvent(QResizeEvent *aEvent) override;
    void hideEvent(QHideEvent *aEvent) override;

private:
    int SplitIndex() const;
    QString PositionKey() const;
    void FormSaverDestroying();
    // The position while the splitter holds all its panes; -1 when it holds fewer (see m_position).
    int WholePosition();

    QPointer<TkoFormSaver> m_formSaver;
    // The most panes the splitter held, and the position it last had with all of them: a splitter taken apart
    // (its panes deleted one by one as its window goes) measures what is left, not the split control, and
    // saves this position instead.
    int m_mostPanes = 0;
    int m_position = -1;
    QMetaObject::Connection m_formSaverConnection;
};
