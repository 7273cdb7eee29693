/*
 * Checks the input size, copies the bytes, makes a bounded white ARGB image and hands it to the
 * EMF or WMF player according to the kind. The image is returned, as RGB32, only when the player
 * reports that it drew.
 */
#include "koMetafileRender.h"

#include "koMetafileEmf.h"
#include "koMetafileWmf.h"

#include <algorithm>
#include <cmath>

QSize TkoMetafileRender::BoundedSize(QSize aSize)
{
    // Empty or negative sides count as 1, so the divisions stay finite.
    double width = std::max(1, aSize.width());
    double height = std::max(1, aSize.height());
    double scale = std::min({1.0, kMaxSide / width, kMaxSide / height});
    // The side limit applies first, then the pixel limit by the square root of the area ratio.
    // Example: 4000 x 4000 keeps scale 1 for the sides, then gets about 0.724, which makes 2896 x
    // 2896.
    scale = std::min(scale, std::sqrt(double(kMaxPixels) / (width * height)));
    return QSize(std::max(1, int(std::floor(width * scale))), std::max(1, int(std::floor(height * scale))));
}

QSizeF TkoMetafileRender::NaturalSize(QByteArrayView aBytes, Kind aKind)
{
    return aKind == Kind::Emf ? TkoEmfPlayer::FrameSize(aBytes) : TkoWmfPlayer::FrameSize(aBytes);
}

bool TkoMetafileRender::Render(QByteArrayView aBytes, Kind aKind, QSize aSize, QImage &aImage, QString &aReason)
{
    // Cleared first, so every false return leaves aImage null.
    aImage = QImage();
    if (aBytes.size() > kMaxBytes) {
        aReason = QStringLiteral("the picture has more than %1 bytes").arg(kMaxBytes);
        return false;
    }
    // The players read the records in place: they get a copy whose alignment is known.
    const QByteArray bytes(aBytes.data(), aBytes.size());
    QImage image(BoundedSize(aSize), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        aReason = QStringLiteral("no memory for a picture of %1 x %2").arg(aSize.width()).arg(aSize.height());
        return false;
    }
    image.fill(Qt::white);
    bool drawn = false;
    if (aKind == Kind::Emf) {
        TkoEmfPlayer player(bytes);
        drawn = player.Play(image, aReason);
    } else {
        TkoWmfPlayer player(bytes);
        drawn = player.Play(image, aReason);
    }
    if (!drawn)
        return false;
    aImage = image.convertToFormat(QImage::Format_RGB32);
    return true;
}
