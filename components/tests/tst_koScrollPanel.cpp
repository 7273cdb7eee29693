/*
 * Exercises the scroll panel with its scroll bar, and the progress bar's caption label, on real
 * shown widgets. ScrollForm builds a 200-pixel panel holding a chain of three controls and links
 * the chain's ends and the bar to it. The tests then call UpdateScrollBar and read the bar's range
 * and value and the controls' positions. The progress-bar test moves the bar and changes its
 * caption settings, and checks that the label's position, enabled state, visibility and layout
 * direction follow.
 */
#include "koMemo.h"
#include "koPanel.h"
#include "koProgressBar.h"
#include "koScrollPanel.h"
#include "koTextEdit.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A panel that grows to a height of its own when asked.
class GrowingPanel : public TkoPanel
{
public:
    using TkoPanel::TkoPanel;
    int wanted = 0;
    // The tests set wanted so that the content becomes taller than the panel when the bar is
    // fitted.
    void SetCorrectHeight() override { resize(width(), wanted); }
};

// A question form: a scroll panel 200 pixels high with a chain of a text editor, a memo and a growing panel,
// and its scroll bar beside it.
struct ScrollForm
{
    // The memo and the last panel start at y 0. The tests expect them restacked under the first
    // control with 2-pixel gaps, so the y values set here do not matter.
    ScrollForm()
    {
        form.resize(400, 300);
        panel = new TkoScrollPanel(&form);
        panel->setGeometry(0, 0, 380, 200);
        bar = new TkoScrollBar(&form);
        bar->setGeometry(380, 0, 20, 200);
        first = new TkoTextEdit(panel);
        first->setGeometry(4, 5, 300, 22);
        memo = new TkoMemo(panel);
        memo->setGeometry(4, 0, 300, 60);
        last = new GrowingPanel(panel);
        last->setGeometry(4, 0, 300, 40);
        last->wanted = 40;
        // The tests expect the controls placed in this chain order, first to last.
        first->koNextControl()->SetNextControl(memo);
        memo->koNextControl()->SetNextControl(last);
        panel->SetFirstControl(first);
        panel->SetLastControl(last);
        panel->SetScrollBar(bar);
        form.show();
    }

    QWidget form;
    TkoScrollPanel *panel;
    TkoScrollBar *bar;
    TkoTextEdit *first;
    TkoMemo *memo;
    GrowingPanel *last;
};

} // namespace

TEST(ScrollPanel, PanelAndBarKnowEachOther)
{
    TkoScrollPanel panel;
    auto bar = std::make_unique<TkoScrollBar>();
    panel.SetScrollBar(bar.get());
    EXPECT_EQ(bar->ScrollPanel(), &panel);

    TkoScrollBar other;
    // Linking another bar to the panel replaces the first bar, which loses its panel.
    other.SetScrollPanel(&panel);
    EXPECT_EQ(panel.ScrollBar(), &other);
    EXPECT_EQ(bar->ScrollPanel(), nullptr);

    auto gone = std::make_unique<TkoScrollPanel>();
    gone->SetScrollBar(bar.get());
    // Destroying a panel clears the pointer held by its bar.
    gone.reset();
    EXPECT_EQ(bar->ScrollPanel(), nullptr);
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
}

TEST(ScrollPanel, ContentShorterThanThePanelNeedsNoScrolling)
{
    ScrollForm f;
    f.panel->UpdateScrollBar();
    // Content that fits gives a range of 1 to 1, not 0, because the bar's values start at 1.
    EXPECT_EQ(f.bar->minimum(), 1);
    EXPECT_EQ(f.bar->maximum(), 1);
    EXPECT_EQ(f.bar->value(), 1);
}

TEST(ScrollPanel, TheRangeFollowsTheContentAndTheChainFollowsTheFirstControl)
{
    ScrollForm f;
    f.last->wanted = 300; // the panel sizes itself to its content when the bar is fitted
    // 100 is in the middle of the 200-pixel panel, outside the 25-pixel border, so the caret
    // causes no scrolling here.
    f.panel->CursorPosition = 100;
    f.panel->UpdateScrollBar();
    EXPECT_EQ(f.last->height(), 300);
    // Content: last top (5 + 22 + 2 + 60 + 2 = 91) + 300 + 2 * 4 + 4 - first top (5).
    const int content = 91 + 300 + 8 + 4 - 5;
    EXPECT_EQ(f.bar->maximum(), content - 200);

    f.bar->setValue(51);
    // Value 51 is 50 above the minimum of 1, so the first control moves from its top of 5 to -45.
    EXPECT_EQ(f.first->y(), 4 + 1 - 51 + 1);
    EXPECT_EQ(f.memo->y(), f.first->y() + 22 + 2);
    EXPECT_EQ(f.last->y(), f.memo->y() + 60 + 2);
}

TEST(ScrollPanel, ACaretNearAnEdgeIsScrolledIntoView)
{
    ScrollForm f;
    f.last->wanted = 600;
    f.panel->UpdateScrollBar();
    f.bar->setValue(101);
    const int top = f.first->y();

    // 10 pixels from the top with a border of 25: the content moves 15 pixels down.
    f.panel->CursorPosition = 10;
    f.panel->UpdateScrollBar();
    // 101 - 15 = 86; the bar value and the controls move together.
    EXPECT_EQ(f.bar->value(), 86);
    EXPECT_EQ(f.first->y(), top + 15);

    // 10 pixels from the bottom: 15 pixels up.
    f.panel->CursorPosition = 190;
    f.panel->UpdateScrollBar();
    EXPECT_EQ(f.bar->value(), 101);

    // Not while the person drags the bar.
    f.bar->BeginScroll();
    f.panel->CursorPosition = 0;
    f.panel->UpdateScrollBar();
    EXPECT_EQ(f.bar->value(), 101);
    f.bar->EndScroll();
}

TEST(ScrollPanel, TheMouseWheelScrolls)
{
    ScrollForm f;
    f.last->wanted = 600;
    f.panel->UpdateScrollBar();
    f.bar->setValue(200);
    QWheelEvent down(QPointF(10, 10), f.bar->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.bar, &down);
    // One notch down (angle delta -120) adds 120 to the value, so 200 becomes 320.
    EXPECT_EQ(f.bar->value(), 320);
    int announced = 0;
    // Connected after the first event, so only the wheel event sent to the panel is counted.
    QObject::connect(f.panel, &TkoScrollPanel::MouseWheel, [&announced] { ++announced; });
    QWheelEvent up(QPointF(10, 10), f.panel->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.panel, &up);
    // A wheel event on the panel also moves the bar, and emits MouseWheel once.
    EXPECT_EQ(f.bar->value(), 200);
    EXPECT_EQ(announced, 1);
}

TEST(ProgressBar, TheCaptionFollowsTheBar)
{
    QWidget form;
    form.resize(400, 300);
    TkoProgressBar bar(&form);
    bar.Caption()->setText(QString::fromUtf8("Načítání žáků…"));
    bar.setGeometry(100, 100, 200, 10);
    form.show();
    EXPECT_EQ(bar.height(), 10);
    QLabel *caption = bar.Caption();
    // The caption is a child of the bar's parent, so it is placed in form coordinates beside the
    // bar.
    EXPECT_EQ(caption->parentWidget(), &form);
    const QSize size = caption->size();
    // With the default spacing of 3, Below is 100 + 10 + 3 = 113 and Right is 100 + 200 + 3 = 303.
    // Left and Right centre the caption vertically on the 10-pixel bar.
    const struct {
        TkoProgressBar::Position position;
        QPoint at;
    } cases[] = {
        {TkoProgressBar::Position::Above, QPoint(100, 100 - size.height() - 3)},
        {TkoProgressBar::Position::Below, QPoint(100, 113)},
        {TkoProgressBar::Position::Left, QPoint(100 - size.width() - 3, 100 + (10 - size.height()) / 2)},
        {TkoProgressBar::Position::Right, QPoint(303, 100 + (10 - size.height()) / 2)},
    };
    for (const auto &c : cases) {
        bar.SetCaptionPosition(c.position);
        EXPECT_EQ(caption->pos(), c.at);
    }
    bar.SetCaptionSpacing(10);
    // Right with spacing 10 gives 100 + 200 + 10.
    EXPECT_EQ(caption->pos().x(), 310);
    bar.move(50, 60);
    // After the move the bar spans x 50 to 250, so the caption sits at 260 with the same side and
    // spacing.
    EXPECT_EQ(caption->pos(), QPoint(260, 60 + (10 - size.height()) / 2));

    bar.setEnabled(false);
    EXPECT_FALSE(caption->isEnabled());
    bar.hide();
    EXPECT_FALSE(caption->isVisible());
    bar.show();
    EXPECT_TRUE(caption->isVisible());
    bar.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(caption->layoutDirection(), Qt::RightToLeft);
}
