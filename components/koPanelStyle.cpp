/*
 * Holds the look of a panel's background and border as two observable style objects. Every setter
 * stores its value and emits Changed only when the value differs, while Assign copies all fields
 * and emits once, so an owner such as TkoPanel can repaint on that signal. Paint draws the current
 * values into a given rectangle and changes nothing.
 */
#include "koPanelStyle.h"

#include <QLinearGradient>
#include <QPainter>

TkoNavBarStyle::TkoNavBarStyle(QObject *aParent)
    : QObject(aParent)
{
}

void TkoNavBarStyle::SetBackColor(const QColor &aColor)
{
    if (aColor == m_backColor)
        return;
    m_backColor = aColor;
    emit Changed();
}

void TkoNavBarStyle::SetBackColor2(const QColor &aColor)
{
    if (aColor == m_backColor2)
        return;
    m_backColor2 = aColor;
    emit Changed();
}

void TkoNavBarStyle::SetGradientMode(Gradient aGradient)
{
    if (aGradient == m_gradient)
        return;
    m_gradient = aGradient;
    emit Changed();
}

void TkoNavBarStyle::SetAlphaBlending(int aAlpha)
{
    // Clamped before the comparison, so 300 is stored as 255 and a second call with 300 emits
    // nothing.
    aAlpha = std::clamp(aAlpha, 0, 255);
    if (aAlpha == m_alpha)
        return;
    m_alpha = aAlpha;
    emit Changed();
}

void TkoNavBarStyle::SetAlphaBlending2(int aAlpha)
{
    aAlpha = std::clamp(aAlpha, 0, 255);
    if (aAlpha == m_alpha2)
        return;
    m_alpha2 = aAlpha;
    emit Changed();
}

void TkoNavBarStyle::Assign(const TkoNavBarStyle &aOther)
{
    m_backColor = aOther.m_backColor;
    m_backColor2 = aOther.m_backColor2;
    m_gradient = aOther.m_gradient;
    m_alpha = aOther.m_alpha;
    m_alpha2 = aOther.m_alpha2;
    emit Changed();
}

void TkoNavBarStyle::Paint(QPainter &aPainter, const QRect &aRect, const QColor &aBase) const
{
    // The base colour goes down first so that translucent style colours blend over it rather than
    // over whatever was painted before.
    aPainter.fillRect(aRect, aBase);
    QColor first = m_backColor;
    first.setAlpha(m_alpha);
    if (m_gradient == Gradient::None) {
        aPainter.fillRect(aRect, first);
        return;
    }
    QColor second = m_backColor2;
    second.setAlpha(m_alpha2);
    QPointF from = aRect.topLeft();
    QPointF to;
    switch (m_gradient) {
    case Gradient::Horizontal:
        // QRect::right() is left + width - 1, so the end point moves one pixel further to let the
        // gradient span the full width: a rect at x 0 with width 100 ends the gradient at x 100.
        to = QPointF(aRect.right() + 1, aRect.top());
        break;
    case Gradient::Vertical:
        to = QPointF(aRect.left(), aRect.bottom() + 1);
        break;
    case Gradient::ForwardDiagonal:
        to = QPointF(aRect.right() + 1, aRect.bottom() + 1);
        break;
    case Gradient::BackwardDiagonal:
        // The backward diagonal runs from the top-right corner to the bottom-left one.
        from = QPointF(aRect.right() + 1, aRect.top());
        to = QPointF(aRect.left(), aRect.bottom() + 1);
        break;
    case Gradient::None:
        break;
    }
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, first);
    gradient.setColorAt(1, second);
    aPainter.fillRect(aRect, gradient);
}

TkoBorderStyle::TkoBorderStyle(QObject *aParent)
    : QObject(aParent)
{
}

void TkoBorderStyle::SetTransparent(bool aTransparent)
{
    if (aTransparent == m_transparent)
        return;
    m_transparent = aTransparent;
    emit Changed();
}

void TkoBorderStyle::SetDraw(Edge aEdge, bool aDraw)
{
    if (m_draw[int(aEdge)] == aDraw)
        return;
    m_draw[int(aEdge)] = aDraw;
    emit Changed();
}

void TkoBorderStyle::SetColor(Edge aEdge, const QColor &aColor)
{
    if (m_color[int(aEdge)] == aColor)
        return;
    m_color[int(aEdge)] = aColor;
    emit Changed();
}

void TkoBorderStyle::SetWidth(int aWidth)
{
    aWidth = std::max(aWidth, 0);
    if (aWidth == m_width)
        return;
    m_width = aWidth;
    emit Changed();
}

void TkoBorderStyle::Assign(const TkoBorderStyle &aOther)
{
    m_transparent = aOther.m_transparent;
    std::copy(std::begin(aOther.m_draw), std::end(aOther.m_draw), std::begin(m_draw));
    std::copy(std::begin(aOther.m_color), std::end(aOther.m_color), std::begin(m_color));
    m_width = aOther.m_width;
    emit Changed();
}

void TkoBorderStyle::Paint(QPainter &aPainter, const QRect &aRect) const
{
    if (m_transparent || m_width <= 0)
        return;
    const int w = m_width;
    if (Draw(Edge::Top))
        aPainter.fillRect(QRect(aRect.left(), aRect.top(), aRect.width(), w), Color(Edge::Top));
    // Edges overlap at the corners; they are painted top, left, bottom, right, so later edges
    // cover the corner squares of earlier ones.
    if (Draw(Edge::Left))
        aPainter.fillRect(QRect(aRect.left(), aRect.top(), w, aRect.height()), Color(Edge::Left));
    // Worked: for a rect at y 0 with height 50 and a border width of 2, bottom() is 49 and the
    // strip covers rows 48 and 49.
    if (Draw(Edge::Bottom))
        aPainter.fillRect(QRect(aRect.left(), aRect.bottom() + 1 - w, aRect.width(), w), Color(Edge::Bottom));
    if (Draw(Edge::Right))
        aPainter.fillRect(QRect(aRect.right() + 1 - w, aRect.top(), w, aRect.height()), Color(Edge::Right));
}
