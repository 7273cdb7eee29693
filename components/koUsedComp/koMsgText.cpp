/*
 * Lays out plain text with QTextLayout: one layout per paragraph between line breaks, with the
 * lines stacked top to bottom. One routine, layOut, serves both measuring (without a painter) and
 * painting, so naturalSize, heightForWidth and paintEvent agree line for line. At the kUnbounded
 * width it gives the unwrapped size, and at a real width the wrapped height. setText first turns
 * CR LF and lone CR into LF.
 */
#include "koMsgText.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// Wide enough for any line of a message: laying out in it means "no wrapping".
constexpr qreal kUnbounded = 1.0e6;

} // namespace

TkoMsgText::TkoMsgText(QWidget *aParent) : QWidget(aParent)
{
    // The height-for-width flag tells layouts that the height depends on the width given.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TkoMsgText::setText(const QString &aText)
{
    QString text = aText;
    // CR LF must become LF before lone CRs are replaced; the other order would turn each CR LF
    // into two breaks and add an empty paragraph.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // An unchanged text skips the new geometry and repaint.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QSize TkoMsgText::naturalSize() const
{
    const QSizeF size = layOut(kUnbounded, nullptr);
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

int TkoMsgText::heightForWidth(int aWidth) const
{
    // A width of at least 1 keeps the layout from getting a zero or negative line width.
    return int(std::ceil(layOut(qMax(1, aWidth), nullptr).height()));
}

void TkoMsgText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Painting uses the current width, so the text wraps exactly as Prepare measured it at that
    // width.
    layOut(width(), &painter);
}

QSizeF TkoMsgText::layOut(qreal aWidth, QPainter *aPainter) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = 0;
    qreal widest = 0;
    for (const QString &paragraph : m_text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Every line gets the full width, but the widest line is taken from the text's own
            // width, so the result is the longest line and not aWidth.
            line.setLineWidth(aWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = qMax(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        if (aPainter)
            layout.draw(aPainter, QPointF(0, 0));
    }
    return {widest, y};
}
