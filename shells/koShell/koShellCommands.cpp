/*
 * Draws the 24-pixel header picture at run time: a rounded blue tile with a bold white K centred
 * on it, over a transparent background.
 */
#include "koShellCommands.h"

#include <QFont>
#include <QPainter>

QImage koShellHeaderPicture()
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x1f, 0x4e, 0x8c));
    painter.setBrush(QColor(0x3a, 0x6e, 0xa5));
    // The half-pixel offset puts the one-pixel border on pixel centres, so antialiasing keeps it
    // sharp inside the 24-pixel image.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 4, 4);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(17);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("K"));
    return image;
}
