#pragma once

#include "koCompExport.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

// A thin (10 pixels) progress bar with a caption label that follows it: the label lives on the bar's parent,
// is shown, enabled and laid out right-to-left exactly as the bar is, and is placed above, below, left or right
// of the bar, CaptionSpacing pixels away (left and right: centred on the bar's height).
class KOCOMP_EXPORT TkoProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    enum class Position { Above, Below, Left, Right };

    explicit TkoProgressBar(QWidget *aParent = nullptr);
    ~TkoProgressBar() override;

    QLabel *Caption() const { return m_caption; }
    Position CaptionPosition() const { return m_position; }
    void SetCaptionPosition(Position aPosition);
    int CaptionSpacing() const { return m_spacing; }
    void SetCaptionSpacing(int aSpacing);

    // Places the caption (done on every change of the bar's bounds, visibility or parent).
    void PlaceCaption();

protected:
    bool event(QEvent *aEvent) override;

private:
    QPointer<QLabel> m_caption;
    Position m_position = Position::Above;
    int m_spacing = 3;
};
