/*
 * Paints a fixed-height header strip in the button face colour with a two-line bottom edge. At its
 * left is a white framed square holding the picture, shrunk to at most 26 pixels and centred.
 * Beside it the caption is drawn in bold 10-point Tahoma on a white box with a two-step grey
 * shadow. The caption is shortened with an ellipsis to the room between kCaptionLeft and 20 pixels
 * from the right edge. Whenever the caption or the width changes, updateToolTip sets the full
 * caption as the tool tip only if the shown one was shortened.
 */
#include "koMsgHeader.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int kFrameLeft = 4;
constexpr int kFrameSize = 30;
// The picture's 26-pixel square sits inside the 30-pixel frame, which starts at 4, leaving a
// 3-pixel ring.
constexpr int kPictureLeft = 7;
constexpr int kPictureSize = 26;
// The caption box starts 4 pixels left of the caption at kCaptionLeft, and is 8 wider than the
// text, giving 4 pixels of padding on each side.
constexpr int kBoxLeft = 40;
constexpr int kBoxTop = 9;
constexpr int kCaptionTop = 11;
// Space kept free right of the caption.
constexpr int kRightMargin = 20;

} // namespace

TkoMsgHeader::TkoMsgHeader(QWidget *aParent) : QWidget(aParent)
{
    setFixedHeight(kHeight);
}

void TkoMsgHeader::SetHeaderCaption(const QString &aCaption)
{
    m_caption = aCaption;
    updateToolTip();
    update();
}

// The shown caption depends on the width, so the tool tip has to follow each resize.
void TkoMsgHeader::resizeEvent(QResizeEvent *aEvent)
{
    QWidget::resizeEvent(aEvent);
    updateToolTip();
}

// Never negative: a header 300 wide leaves 300 - 44 - 20 = 236 pixels for the caption.
int TkoMsgHeader::captionRoom() const
{
    return qMax(0, width() - kCaptionLeft - kRightMargin);
}

void TkoMsgHeader::updateToolTip()
{
    setToolTip(shownCaption() == m_caption ? QString() : m_caption);
}

void TkoMsgHeader::SetHeaderPicture(const QPixmap &aPicture)
{
    m_picture = aPicture;
    update();
}

QFont TkoMsgHeader::captionFont() const
{
    // A fixed font, not the widget's, used for measuring and painting alike, so CaptionRight, the
    // shortening and the drawing agree.
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

int TkoMsgHeader::CaptionRight() const
{
    // The fractional advance is rounded up, so a width built on it is never short of the caption
    // by a fraction: 123.4 becomes 124.
    return kCaptionLeft + int(std::ceil(QFontMetricsF(captionFont()).horizontalAdvance(m_caption)));
}

QString TkoMsgHeader::shownCaption() const
{
    return QFontMetrics(captionFont()).elidedText(m_caption, Qt::ElideRight, captionRoom());
}

void TkoMsgHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(rect(), face);
    // The second-to-last row is a light grey line; the last row is face colour again.
    painter.fillRect(0, kHeight - 2, width(), 1, QColor(211, 211, 211));
    painter.fillRect(0, kHeight - 1, width(), 1, face);

    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::white);
    // One less than the size, because the 1-pixel pen draws along the right and bottom edges, so
    // the outline covers exactly 30 pixels.
    painter.drawRect(kFrameLeft, kFrameLeft, kFrameSize - 1, kFrameSize - 1);
    if (!m_picture.isNull()) {
        // boundedTo only shrinks: a 24-pixel picture stays 24 and sits at 7 + (26 - 24) / 2 = 8.
        const QSize size = m_picture.size().boundedTo(QSize(kPictureSize, kPictureSize));
        painter.drawPixmap(kPictureLeft + (kPictureSize - size.width()) / 2,
                           kPictureLeft + (kPictureSize - size.height()) / 2, m_picture.scaled(size));
    }

    const QFont font = captionFont();
    const QFontMetrics metrics(font);
    const QString shown = shownCaption();
    // An empty caption gets no box at all.
    if (shown.isEmpty())
        return;

    const int textWidth = metrics.horizontalAdvance(shown);
    const QRect box(kBoxLeft, kBoxTop, textWidth + 8, metrics.height() + 8);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(128, 128, 128));
    // The darker grey lines lie one pixel right of and below the box, and the lighter ones two
    // pixels, forming the shadow.
    painter.drawLine(box.left() + 1, box.bottom() + 1, box.right() + 1, box.bottom() + 1);
    painter.drawLine(box.right() + 1, box.top() + 1, box.right() + 1, box.bottom() + 1);
    painter.setPen(QColor(192, 192, 192));
    painter.drawLine(box.left() + 2, box.bottom() + 2, box.right() + 2, box.bottom() + 2);
    painter.drawLine(box.right() + 2, box.top() + 2, box.right() + 2, box.bottom() + 2);

    painter.setFont(font);
    const int baseline = kCaptionTop + metrics.ascent();
    // A light copy one pixel down and right under the black text gives the caption an engraved
    // look.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(kCaptionLeft + 1, baseline + 1, shown);
    painter.setPen(Qt::black);
    painter.drawText(kCaptionLeft, baseline, shown);
}
