/*
 * Paints the three dialog-header pictures into transparent 24 × 24 images. koShellPicture sets up
 * an antialiased painter on a fresh image and passes it to one draw function. Each draw function
 * works in the image's pixel coordinates and outlines its shapes in the shared ink colour.
 */
#include "koShellPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Ink(0x1b, 0x2a, 0x4a);
const QColor Gold(0xe0, 0xa8, 0x20);
const QColor Blue(0x4a, 0x86, 0xc8);

// A gold ring with a white hole on its left and a shaft; simplified() merges the shaft's three
// rectangles into one outline, so the ink pen draws no seams where they overlap.
void drawKey(QPainter &aPainter)
{
    aPainter.setPen(QPen(Ink, 1.2));
    aPainter.setBrush(Gold);
    aPainter.drawEllipse(QRectF(2.5, 5.5, 10, 10));
    QPainterPath bit;
    bit.addRect(QRectF(11.5, 9, 10, 3));
    bit.addRect(QRectF(17, 12, 2, 4));
    bit.addRect(QRectF(20, 12, 1.5, 3));
    aPainter.drawPath(bit.simplified());
    aPainter.setBrush(Qt::white);
    aPainter.drawEllipse(QRectF(5, 8.5, 3.5, 3.5));
}

void drawServer(QPainter &aPainter)
{
    aPainter.setPen(QPen(Ink, 1.2));
    // Drawers sit 6.5 apart with tops at 2.5, 9 and 15.5, each 5.5 high, so the last ends at 21
    // and the stand line runs from 22 to 23.5; only the top drawer's light is green.
    for (int drawer = 0; drawer < 3; ++drawer) {
        const QRectF box(4.5, 2.5 + drawer * 6.5, 15, 5.5);
        aPainter.setBrush(QColor(0xdd, 0xe5, 0xf0));
        aPainter.drawRect(box);
        aPainter.setBrush(drawer == 0 ? QColor(0x2e, 0xa0, 0x44) : Blue);
        aPainter.drawEllipse(QRectF(box.right() - 4, box.top() + 1.7, 2.2, 2.2));
    }
    aPainter.drawLine(QPointF(12, 22), QPointF(12, 23.5));
}

void drawUser(QPainter &aPainter)
{
    aPainter.setPen(QPen(Ink, 1.2));
    aPainter.setBrush(Blue);
    aPainter.drawEllipse(QRectF(8, 2.5, 8, 8));
    QPainterPath body;
    body.moveTo(3.5, 22.5);
    body.cubicTo(3.5, 14, 20.5, 14, 20.5, 22.5);
    body.closeSubpath();
    aPainter.drawPath(body);
}

} // namespace

QImage koShellPicture(TkoShellPicture aPicture)
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; the fill makes everything the draw functions leave
    // untouched transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (aPicture) {
    case TkoShellPicture::Key: drawKey(painter); break;
    case TkoShellPicture::Server: drawServer(painter); break;
    case TkoShellPicture::User: drawUser(painter); break;
    }
    return image;
}
