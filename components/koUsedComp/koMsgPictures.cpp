/*
 * Draws the pictures of four message kinds as antialiased vector shapes into a transparent 24 x 24
 * pixmap. The warning is a filled triangle with a bar and a dot. The other three are discs: a
 * cross on one, an "i" built from a dot and a bar on another, and a bold "?" glyph on the third.
 * koMsgKindPicture returns a null pixmap before drawing for any kind outside mtWarning to
 * mtConfirmation, mtCustom among them.
 */
#include "koMsgPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSize = 24;

// Starts from the painter's current font, made bold and 16 pixels high, and centres the glyph in
// the box.
void drawGlyph(QPainter &aPainter, const QRectF &aBox, const QString &aGlyph, const QColor &aColor)
{
    QFont font = aPainter.font();
    font.setBold(true);
    font.setPixelSize(16);
    aPainter.setFont(font);
    aPainter.setPen(aColor);
    aPainter.drawText(aBox, Qt::AlignCenter, aGlyph);
}

// The circle is inset 1.5 pixels (1.5 to 22.5), so the 1.2-wide edge stays inside the 24-pixel
// picture.
void drawDisc(QPainter &aPainter, const QColor &aFill, const QColor &aEdge)
{
    aPainter.setPen(QPen(aEdge, 1.2));
    aPainter.setBrush(aFill);
    aPainter.drawEllipse(QRectF(1.5, 1.5, kSize - 3, kSize - 3));
}

void drawWarning(QPainter &aPainter)
{
    QPainterPath triangle;
    // The apex is at the top centre and the base runs along y 22, so the triangle fills nearly the
    // whole square.
    triangle.moveTo(12, 1.5);
    triangle.lineTo(23, 22);
    triangle.lineTo(1, 22);
    triangle.closeSubpath();
    aPainter.setPen(QPen(QColor(0x8a, 0x6d, 0x00), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    aPainter.setBrush(QColor(0xf7, 0xc5, 0x00));
    aPainter.drawPath(triangle);
    aPainter.setPen(Qt::NoPen);
    aPainter.setBrush(Qt::black);
    // The exclamation bar, with the dot below it.
    aPainter.drawRoundedRect(QRectF(10.8, 7.5, 2.4, 8.5), 1, 1);
    aPainter.drawEllipse(QRectF(10.6, 17.2, 2.8, 2.8));
}

void drawError(QPainter &aPainter)
{
    drawDisc(aPainter, QColor(0xd3, 0x2f, 0x2f), QColor(0x8e, 0x1b, 0x1b));
    aPainter.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    // Two round-capped strokes from 8 to 16 on both axes cross at the disc's centre.
    aPainter.drawLine(QPointF(8, 8), QPointF(16, 16));
    aPainter.drawLine(QPointF(16, 8), QPointF(8, 16));
}

void drawInformation(QPainter &aPainter)
{
    drawDisc(aPainter, QColor(0x1e, 0x6f, 0xd9), QColor(0x12, 0x44, 0x87));
    aPainter.setPen(Qt::NoPen);
    aPainter.setBrush(Qt::white);
    aPainter.drawEllipse(QRectF(10.5, 5, 3, 3));
    aPainter.drawRoundedRect(QRectF(10.7, 9.8, 2.6, 9), 1, 1);
}

void drawQuestion(QPainter &aPainter)
{
    drawDisc(aPainter, QColor(0x2e, 0x8b, 0x57), QColor(0x1b, 0x54, 0x34));
    drawGlyph(aPainter, QRectF(0, 0, kSize, kSize), QStringLiteral("?"), Qt::white);
}

} // namespace

QPixmap koMsgKindPicture(TkoMsgDlgType aType)
{
    // Checked before any pixmap is made, so an unknown kind costs nothing and gives no picture.
    if (aType < mtWarning || aType > mtConfirmation)
        return {};
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (aType) {
    case mtWarning: drawWarning(painter); break;
    case mtError: drawError(painter); break;
    case mtInformation: drawInformation(painter); break;
    case mtConfirmation: drawQuestion(painter); break;
    case mtCustom: break;
    }
    return picture;
}
