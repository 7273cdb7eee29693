#include "koFormHeader.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const QRect PictureFrame(4, 4, 30, 30);
const QRect PictureArea(7, 7, 26, 26);
const QPoint CaptionBoxOrigin(40, 9);
// The caption stands in the middle of its box (4 pixels in from each side), so that the accents of capitals
// (Č, Ř, Ž) keep clear of the box's top line; the shadow is one pixel right and down.
const QPoint CaptionPosition(44, 13);
const QPoint ShadowPosition(45, 14);

} // namespace

TkoFormHeader::TkoFormHeader(QWidget *aParent)
    : TkoPanel(aParent)
    , m_color(palette().color(QPalette::Button))
{
    setMinimumHeight(HeaderHeight);
    setMaximumHeight(HeaderHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TkoFormHeader::SetHeaderCaption(const QString &aCaption)
{
    m_caption = aCaption;
    updateGeometry();
    update();
}

void TkoFormHeader::SetHeaderPicture(const QImage &aPicture)
{
    m_picture = aPicture;
    update();
}

void TkoFormHeader::SetHeaderColor(const QColor &aColor)
{
    m_color = aColor;
    update();
}

void TkoFormHeader::SetHeaderDrawBottomShade(bool aDraw)
{
    m_drawBottomShade = aDraw;
    update();
}

QFont TkoFormHeader::CaptionFont() const
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

QRect TkoFormHeader::CaptionRect() const
{
    const QFontMetrics metrics(CaptionFont());
    return QRect(CaptionBoxOrigin, QSize(metrics.horizontalAdvance(m_caption) + 8, metrics.height() + 8));
}

int TkoFormHeader::NeededWidth() const
{
    return CaptionRect().right() + 1 + 2 + 8;
}

QSize TkoFormHeader::sizeHint() const
{
    return QSize(NeededWidth(), HeaderHeight);
}

QSize TkoFormHeader::minimumSizeHint() const
{
    return QSize(0, HeaderHeight);
}

void TkoFormHeader::paintEvent(QPaintEvent *aEvent)
{
    TkoPanel::paintEvent(aEvent);
    QPainter painter(this);
    if (!UseStyle())
        painter.fillRect(QRect(0, 0, width(), HeaderHeight + 1), m_color);
    if (m_drawBottomShade) {
        painter.fillRect(QRect(0, 37, width(), 1), QColor(211, 211, 211));
        painter.fillRect(QRect(0, 38, width(), 1), palette().color(QPalette::Button));
    }

    // The picture in its frame.
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::white);
    painter.drawRect(PictureFrame.adjusted(0, 0, -1, -1));
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize size = m_picture.size().scaled(PictureArea.size(), Qt::KeepAspectRatio);
        const QRect target(PictureArea.x() + (PictureArea.width() - size.width()) / 2,
                           PictureArea.y() + (PictureArea.height() - size.height()) / 2, size.width(), size.height());
        painter.drawImage(target, m_picture);
    }

    // The caption box with its shadow: grey under and right of it, light grey one pixel further out.
    const QRect box = CaptionRect();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.fillRect(QRect(box.left() + 1, box.bottom() + 1, box.width(), 1), QColor(128, 128, 128));
    painter.fillRect(QRect(box.right() + 1, box.top() + 1, 1, box.height()), QColor(128, 128, 128));
    painter.fillRect(QRect(box.left() + 2, box.bottom() + 2, box.width(), 1), QColor(192, 192, 192));
    painter.fillRect(QRect(box.right() + 2, box.top() + 2, 1, box.height()), QColor(192, 192, 192));

    // The caption twice: a light shadow under the black text.
    painter.setFont(CaptionFont());
    const QFontMetrics metrics(CaptionFont());
    painter.setPen(palette().color(QPalette::Midlight));
    painter.drawText(ShadowPosition + QPoint(0, metrics.ascent()), m_caption);
    painter.setPen(Qt::black);
    painter.drawText(CaptionPosition + QPoint(0, metrics.ascent()), m_caption);
}
