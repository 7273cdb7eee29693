#pragma once

#include "koCompExport.h"

#include <QColor>
#include <QObject>

class QPainter;
class QRect;

// The background a panel or label paints with UseStyle: a colour, or a gradient from BackColor to BackColor2,
// each with its own opacity, laid over the control's own colour.
class KOCOMP_EXPORT TkoNavBarStyle : public QObject
{
    Q_OBJECT

public:
    enum class Gradient { None, Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal };

    explicit TkoNavBarStyle(QObject *aParent = nullptr);

    QColor BackColor() const { return m_backColor; }
    void SetBackColor(const QColor &aColor);
    QColor BackColor2() const { return m_backColor2; }
    void SetBackColor2(const QColor &aColor);
    Gradient GradientMode() const { return m_gradient; }
    void SetGradientMode(Gradient aGradient);
    // Opacity 0 (invisible) to 255 (opaque).
    int AlphaBlending() const { return m_alpha; }
    void SetAlphaBlending(int aAlpha);
    int AlphaBlending2() const { return m_alpha2; }
    void SetAlphaBlending2(int aAlpha);

    // Takes over every value of another style.
    void Assign(const TkoNavBarStyle &aOther);
    // Fills the rectangle with the style over aBase.
    void Paint(QPainter &aPainter, const QRect &aRect, const QColor &aBase) const;

signals:
    void Changed();

private:
    QColor m_backColor = QColor(Qt::white);
    QColor m_backColor2 = QColor(Qt::white);
    Gradient m_gradient = Gradient::None;
    int m_alpha = 255;
    int m_alpha2 = 255;
};

// Extra border lines of a panel: along the inside of each edge, Width pixels wide, in the edge's colour, drawn
// top, left, bottom, right, each only when its Draw flag is set, and none while Transparent.
class KOCOMP_EXPORT TkoBorderStyle : public QObject
{
    Q_OBJECT

public:
    enum class Edge { Left, Right, Top, Bottom };

    explicit TkoBorderStyle(QObject *aParent = nullptr);

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool aTransparent);
    bool Draw(Edge aEdge) const { return m_draw[int(aEdge)]; }
    void SetDraw(Edge aEdge, bool aDraw);
    QColor Color(Edge aEdge) const { return m_color[int(aEdge)]; }
    void SetColor(Edge aEdge, const QColor &aColor);
    int Width() const { return m_width; }
    void SetWidth(int aWidth);

    void Assign(const TkoBorderStyle &aOther);
    void Paint(QPainter &aPainter, const QRect &aRect) const;

signals:
    void Changed();

private:
    bool m_transparent = true;
    bool m_draw[4] = {true, true, true, true};
    QColor m_color[4] = {Qt::black, Qt::black, Qt::black, Qt::black};
    int m_width = 1;
};
