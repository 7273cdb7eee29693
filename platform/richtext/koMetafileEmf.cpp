/*
 * Plays an EMF picture into a QImage through QPainter. Play reads the header to fit the picture's
 * frame onto the image, then walks the records in order, checking each one's size. Each type this
 * player reads goes through libuemf's safety check to PlayRecord, which tries the state, object,
 * shape, poly, path, clip, text and blit handlers in turn. The shared state is the device context
 * mDc (mapping, world transform, pen, brush, font, clip and current position); SAVEDC and
 * RESTOREDC copy it to and from mSaved, and created objects live in mObjects by handle. Shapes are
 * mapped by Full(), charged against a budget by Spend, and dropped when their coordinates pass
 * kMaxCoordinate.
 */
#include "koMetafileEmf.h"

#include "koMetafileGeometry.h"
#include "koMetafileRender.h"

#include <QFontMetricsF>
#include <QtEndian>

#include <uemf.h>
#include <uemf_safe.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr quint32 kEmfSignature = 0x464D4520; // " EMF"
constexpr qsizetype kHeaderSize = 88;         // the header of the oldest files, without its extensions
// Handle 0 and handles from this value up are not stored, which bounds the object table.
constexpr quint32 kMaxObjects = 65536;
// A SAVEDC past this depth is passed over, so mSaved cannot grow without end.
constexpr size_t kMaxSavedDcs = 1024;
// Clip regions are kept as bands of rectangles; a region grown past this many is given up.
constexpr int kMaxClipRectangles = 20000;
// Largest rectangle count accepted in an EXTSELECTCLIPRGN region; a larger count is reported as
// not drawn.
constexpr quint32 kMaxClipRects = 4096;
// Shapes reaching further than this many pixels from the image are taken as hostile and left out.
constexpr double kMaxCoordinate = 1e6;
// 72 points per inch divided by 2540 hundredths of a millimetre per inch; for example, a frame
// 21000 units wide gives about 595.3 points.
constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;

// Views a record as a libuemf structure. ReadHeader requires 4-byte aligned data and Play visits
// only offsets that are multiples of 4, so these casts read aligned memory.
template <typename T> const T *as(const char *aRecord) { return reinterpret_cast<const T *>(aRecord); }

// Colours come out opaque; the fourth byte of the COLORREF is not read.
QColor colour(const U_COLORREF &aColour) { return QColor(aColour.Red, aColour.Green, aColour.Blue); }

// Normalized, so a box given with right below left or bottom above top still has a positive size.
QRectF rect(const U_RECTL &aRect)
{
    return QRectF(QPointF(aRect.left, aRect.top), QPointF(aRect.right, aRect.bottom)).normalized();
}

// Accepts a transform only when all six parts are finite and the determinant is not near zero, so
// it can be inverted and does not collapse drawing onto a line or a point. Callers keep their
// previous transform otherwise.
bool finite(const QTransform &aTransform)
{
    return std::isfinite(aTransform.m11()) && std::isfinite(aTransform.m12()) && std::isfinite(aTransform.m21())
        && std::isfinite(aTransform.m22()) && std::isfinite(aTransform.dx()) && std::isfinite(aTransform.dy())
        && std::abs(aTransform.determinant()) > 1e-12;
}

QTransform transform(const U_XFORM &aForm)
{
    return QTransform(aForm.eM11, aForm.eM12, aForm.eM21, aForm.eM22, aForm.eDx, aForm.eDy);
}

// U_PS_ALTERNATE is drawn dotted, and any unknown style is drawn solid.
Qt::PenStyle penStyle(quint32 aStyle)
{
    switch (aStyle & U_PS_STYLE_MASK) {
    case U_PS_DASH: return Qt::DashLine;
    case U_PS_DOT:
    case U_PS_ALTERNATE: return Qt::DotLine;
    case U_PS_DASHDOT: return Qt::DashDotLine;
    case U_PS_DASHDOTDOT: return Qt::DashDotDotLine;
    case U_PS_NULL: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// Unknown hatch codes fall back to a solid fill.
Qt::BrushStyle hatchStyle(quint32 aHatch)
{
    switch (aHatch) {
    case U_HS_HORIZONTAL: return Qt::HorPattern;
    case U_HS_VERTICAL: return Qt::VerPattern;
    case U_HS_FDIAGONAL: return Qt::FDiagPattern;
    case U_HS_BDIAGONAL: return Qt::BDiagPattern;
    case U_HS_CROSS: return Qt::CrossPattern;
    case U_HS_DIAGCROSS: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// Gives the name used in log lines: libuemf's name for known types with the U_ prefix dropped,
// otherwise EMR_ followed by the number.
QString recordName(quint32 aType)
{
    const char *name = aType >= U_EMR_MIN && aType <= U_EMR_MAX ? U_emr_names(aType) : nullptr;
    QString text = name ? QString::fromLatin1(name) : QStringLiteral("EMR_%1").arg(aType);
    if (text.startsWith(QLatin1String("U_")))
        text.remove(0, 2);
    return text;
}

// The UTF-16 text of a record, read without assuming its alignment.
QString utf16(const char *aData, quint32 aCount)
{
    // Copies aCount UTF-16 units into the string's buffer byte for byte, so they are taken in the
    // machine's byte order. Callers must have checked that 2 × aCount bytes lie inside the record.
    QString text(qsizetype(aCount), Qt::Uninitialized);
    memcpy(text.data(), aData, size_t(aCount) * 2);
    return text;
}

} // namespace

// Keeps only a view, so the bytes must outlive the player.
TkoEmfPlayer::TkoEmfPlayer(QByteArrayView aBytes) : mBytes(aBytes)
{
}

// Reads the frame (hundredths of a millimetre, at bytes 24 to 36) with little-endian loads, so
// unlike ReadHeader it needs no alignment. The subtractions are done in double so they cannot
// overflow. A wrong record type or signature, or a frame that is not positive both ways, gives an
// empty size; for example, left 0 and right 2540 give 72 points.
QSizeF TkoEmfPlayer::FrameSize(QByteArrayView aBytes)
{
    if (aBytes.size() < kHeaderSize || qFromLittleEndian<quint32>(aBytes.data()) != U_EMR_HEADER
        || qFromLittleEndian<quint32>(aBytes.data() + 40) != kEmfSignature)
        return {};
    const qint32 left = qFromLittleEndian<qint32>(aBytes.data() + 24);
    const qint32 top = qFromLittleEndian<qint32>(aBytes.data() + 28);
    const qint32 right = qFromLittleEndian<qint32>(aBytes.data() + 32);
    const qint32 bottom = qFromLittleEndian<qint32>(aBytes.data() + 36);
    const double width = (double(right) - left) * kPointsPerHundredthMm;
    const double height = (double(bottom) - top) * kPointsPerHundredthMm;
    if (!(width > 0) || !(height > 0))
        return {};
    return QSizeF(width, height);
}

// Needs mImageRect to be set first, as Play does, because the device transform is fitted to it.
bool TkoEmfPlayer::ReadHeader(QString &aReason)
{
    const char *data = mBytes.data();
    if (mBytes.size() < kHeaderSize || quintptr(data) % 4 != 0 || as<U_EMR>(data)->iType != U_EMR_HEADER
        || as<U_EMRHEADER>(data)->dSignature != kEmfSignature) {
        aReason = QStringLiteral("not an EMF picture");
        return false;
    }
    const U_EMRHEADER *header = as<U_EMRHEADER>(data);
    // The header's own size must be at least the oldest header size and must stay within the data.
    if (header->emr.nSize < kHeaderSize || header->emr.nSize > quint64(mBytes.size())) {
        aReason = QStringLiteral("the EMF header is damaged");
        return false;
    }
    const double deviceWidth = header->szlDevice.cx, deviceHeight = header->szlDevice.cy;
    const double mmWidth = header->szlMillimeters.cx, mmHeight = header->szlMillimeters.cy;
    // Pixels per millimetre of the reference device come from its size in pixels and in
    // millimetres. When either size is missing, 96 dpi is assumed, which is about 3.78 pixels per
    // millimetre.
    if (deviceWidth > 0 && deviceHeight > 0 && mmWidth > 0 && mmHeight > 0) {
        mPixelsPerMmX = deviceWidth / mmWidth;
        mPixelsPerMmY = deviceHeight / mmHeight;
    } else {
        mPixelsPerMmX = mPixelsPerMmY = 96 / 25.4;
    }
    // The frame (0.01 mm) is the picture's extent; the bounds (device pixels) stand in for a file without one.
    QRectF frame(QPointF(header->rclFrame.left / 100.0 * mPixelsPerMmX, header->rclFrame.top / 100.0 * mPixelsPerMmY),
                 QPointF(header->rclFrame.right / 100.0 * mPixelsPerMmX,
                         header->rclFrame.bottom / 100.0 * mPixelsPerMmY));
    // An empty frame falls back to rclBounds, whose edges are inclusive, hence the +1; for
    // example, bounds 0 to 99 give a width of 100.
    if (!(frame.width() > 0) || !(frame.height() > 0))
        frame = QRectF(QPointF(header->rclBounds.left, header->rclBounds.top),
                       QPointF(header->rclBounds.right + 1.0, header->rclBounds.bottom + 1.0));
    if (!(frame.width() > 0) || !(frame.height() > 0)) {
        aReason = QStringLiteral("the EMF picture has no size");
        return false;
    }
    // Moves the frame's top-left corner to the origin, then scales each axis on its own onto the
    // image, so the aspect ratio is not kept. For example, a frame 200 pixels wide in a 100 pixel
    // image is scaled by 0.5.
    mDevice = QTransform::fromTranslate(-frame.left(), -frame.top())
        * QTransform::fromScale(mImageRect.width() / frame.width(), mImageRect.height() / frame.height());
    return true;
}

// Returns false with a reason when the header is refused or when nothing was drawn. Record types
// that were left out are logged once at the end.
bool TkoEmfPlayer::Play(QImage &aImage, QString &aReason)
{
    mImageRect = QRectF(QPointF(0, 0), aImage.size());
    if (!ReadHeader(aReason))
        return false;
    QPainter painter(&aImage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // mPainter points at the local painter only during the loop; the handlers rely on it being
    // set.
    mPainter = &painter;
    const char *data = mBytes.data();
    const char *end = data + mBytes.size();
    qsizetype offset = 0;
    int records = 0;
    // Stops when less than a record head is left, or once Spend has used up the budget.
    while (offset + qsizetype(sizeof(U_EMR)) <= mBytes.size() && !mBudgetSpent) {
        const char *record = data + offset;
        const quint32 type = qFromLittleEndian<quint32>(record);
        const quint32 size = qFromLittleEndian<quint32>(record + 4);
        // A size must hold at least the record head, be a multiple of 4 so the next record stays
        // aligned, and stay within the data; otherwise the rest of the picture is left out.
        if (size < sizeof(U_EMR) || size % 4 != 0 || size > quint64(end - record)) {
            qWarning("EMF picture cut at byte %lld: a record's size runs past the end", qlonglong(offset));
            break;
        }
        // Records are counted before the EOF check, so the EOF record counts toward the limit too.
        if (++records > TkoMetafileRender::kMaxRecords) {
            qWarning("EMF picture cut after %d records", TkoMetafileRender::kMaxRecords);
            break;
        }
        if (type == U_EMR_EOF)
            break;
        // Types this player does not read are either passed over silently or counted as not drawn.
        // Types it does read must pass libuemf's check first; one that fails is left out with a
        // log line.
        if (!Read(type)) {
            if (!Ignored(type))
                NotDrawn(type);
        } else if (!U_emf_record_safe(record)) {
            qWarning("EMF record %s at byte %lld left out: its contents are damaged", qUtf8Printable(recordName(type)),
                     qlonglong(offset));
        } else {
            PlayRecord(record, type, size);
        }
        offset += size;
    }
    painter.end();
    mPainter = nullptr;
    // Lists each type that was not drawn with its count, for example "EMR_BITBLT (3x)".
    if (!mNotDrawn.empty()) {
        QStringList names;
        for (const auto &[type, count] : mNotDrawn)
            names << QStringLiteral("%1 (%2x)").arg(recordName(type)).arg(count);
        qWarning("EMF records not drawn: %s", qUtf8Printable(names.join(QLatin1String(", "))));
    }
    // A picture that drew nothing is refused, even when all its records were valid.
    if (!mDrewSomething) {
        aReason = QStringLiteral("the EMF picture draws nothing that can be shown");
        return false;
    }
    return true;
}

// Counts per type; Play lists the counts once, after the last record.
void TkoEmfPlayer::NotDrawn(quint32 aType)
{
    ++mNotDrawn[aType];
}

// Charges at least one item per call against kMaxDrawnItems. Once over the limit it logs a single
// line, sets mBudgetSpent, which ends Play's loop after the current record, and returns false from
// then on.
bool TkoEmfPlayer::Spend(qint64 aItems)
{
    mDrawnItems += std::max<qint64>(aItems, 1);
    if (mDrawnItems <= TkoMetafileRender::kMaxDrawnItems)
        return true;
    if (!mBudgetSpent)
        qWarning("EMF picture cut: more than %lld points and characters", qlonglong(TkoMetafileRender::kMaxDrawnItems));
    mBudgetSpent = true;
    return false;
}

// Records with nothing to draw here: they are passed over without a log line.
bool TkoEmfPlayer::Ignored(quint32 aType)
{
    // HEADER is listed because Play meets it as the first record. FLATTENPATH and WIDENPATH are
    // passed over, so a path is drawn as it was built.
    switch (aType) {
    case U_EMR_HEADER:
    case U_EMR_COMMENT:
    case U_EMR_SETMAPPERFLAGS:
    case U_EMR_SETROP2:
    case U_EMR_SETSTRETCHBLTMODE:
    case U_EMR_SETCOLORADJUSTMENT:
    case U_EMR_SETBRUSHORGEX:
    case U_EMR_SETMETARGN:
    case U_EMR_SETMITERLIMIT:
    case U_EMR_SELECTPALETTE:
    case U_EMR_SETPALETTEENTRIES:
    case U_EMR_RESIZEPALETTE:
    case U_EMR_REALIZEPALETTE:
    case U_EMR_SETICMMODE:
    case U_EMR_SETLAYOUT:
    case U_EMR_SETCOLORSPACE:
    case U_EMR_DELETECOLORSPACE:
    case U_EMR_COLORCORRECTPALETTE:
    case U_EMR_SETICMPROFILEA:
    case U_EMR_SETICMPROFILEW:
    case U_EMR_SETLINKEDUFIS:
    case U_EMR_SETTEXTJUSTIFICATION:
    case U_EMR_FORCEUFIMAPPING:
    case U_EMR_FLATTENPATH:
    case U_EMR_WIDENPATH:
        return true;
    default:
        return false;
    }
}

// Records this painter reads; only these are checked by libuemf (which has no check for some others).
bool TkoEmfPlayer::Read(quint32 aType)
{
    // A listed type that no Play* handler takes is counted as not drawn by PlayRecord.
    switch (aType) {
    case U_EMR_POLYBEZIER: case U_EMR_POLYGON: case U_EMR_POLYLINE: case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO: case U_EMR_POLYPOLYLINE: case U_EMR_POLYPOLYGON: case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETWINDOWORGEX: case U_EMR_SETVIEWPORTEXTEX: case U_EMR_SETVIEWPORTORGEX: case U_EMR_SETPIXELV:
    case U_EMR_SETMAPMODE: case U_EMR_SETBKMODE: case U_EMR_SETPOLYFILLMODE: case U_EMR_SETTEXTALIGN:
    case U_EMR_SETTEXTCOLOR: case U_EMR_SETBKCOLOR: case U_EMR_OFFSETCLIPRGN: case U_EMR_MOVETOEX:
    case U_EMR_EXCLUDECLIPRECT: case U_EMR_INTERSECTCLIPRECT: case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX: case U_EMR_SAVEDC: case U_EMR_RESTOREDC: case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM: case U_EMR_SELECTOBJECT: case U_EMR_CREATEPEN: case U_EMR_CREATEBRUSHINDIRECT:
    case U_EMR_DELETEOBJECT: case U_EMR_ELLIPSE: case U_EMR_RECTANGLE: case U_EMR_ROUNDRECT: case U_EMR_ARC:
    case U_EMR_CHORD: case U_EMR_PIE: case U_EMR_CREATEPALETTE: case U_EMR_LINETO: case U_EMR_ARCTO:
    case U_EMR_SETARCDIRECTION: case U_EMR_BEGINPATH: case U_EMR_ENDPATH: case U_EMR_CLOSEFIGURE:
    case U_EMR_FILLPATH: case U_EMR_STROKEANDFILLPATH: case U_EMR_STROKEPATH: case U_EMR_SELECTCLIPPATH:
    case U_EMR_ABORTPATH: case U_EMR_EXTSELECTCLIPRGN: case U_EMR_BITBLT: case U_EMR_EXTCREATEFONTINDIRECTW:
    case U_EMR_EXTTEXTOUTA: case U_EMR_EXTTEXTOUTW: case U_EMR_POLYBEZIER16: case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16: case U_EMR_POLYBEZIERTO16: case U_EMR_POLYLINETO16: case U_EMR_POLYPOLYLINE16:
    case U_EMR_POLYPOLYGON16: case U_EMR_CREATEMONOBRUSH: case U_EMR_CREATEDIBPATTERNBRUSHPT:
    case U_EMR_EXTCREATEPEN: case U_EMR_CREATECOLORSPACE: case U_EMR_SMALLTEXTOUT: case U_EMR_CREATECOLORSPACEW:
        return true;
    default:
        return false;
    }
}

void TkoEmfPlayer::PlayRecord(const char *aRecord, quint32 aType, quint32 aSize)
{
    // Each handler returns true when the type is its own, whether or not it draws anything, so the
    // first match ends the chain.
    if (PlayState(aRecord, aType, aSize) || PlayObject(aRecord, aType, aSize) || PlayShape(aRecord, aType, aSize)
        || PlayPoly(aRecord, aType, aSize) || PlayPath(aRecord, aType) || PlayClip(aRecord, aType, aSize)
        || PlayText(aRecord, aType, aSize) || PlayBlit(aRecord, aType, aSize))
        return;
    NotDrawn(aType);
}

// ----- device context state

bool TkoEmfPlayer::PlayState(const char *aRecord, quint32 aType, quint32 aSize)
{
    Q_UNUSED(aSize);
    switch (aType) {
    case U_EMR_SETMAPMODE: {
        const quint32 mode = as<U_EMRSETMAPMODE>(aRecord)->iMode;
        // Map modes outside libuemf's range are ignored, and the previous mode is kept.
        if (mode >= U_MM_MIN && mode <= U_MM_MAX)
            mDc.mapMode = int(mode);
        return true;
    }
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETVIEWPORTEXTEX: {
        // Both types are read through the window record's layout.
        const U_SIZEL extent = as<U_EMRSETWINDOWEXTEX>(aRecord)->szlExtent;
        // A zero extent is ignored and the extent in use is kept, because PageTransform divides by
        // the window extent.
        if (extent.cx == 0 || extent.cy == 0)
            return true;
        (aType == U_EMR_SETWINDOWEXTEX ? mDc.windowExt : mDc.viewportExt) = QSizeF(extent.cx, extent.cy);
        return true;
    }
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTORGEX: {
        const U_POINTL origin = as<U_EMRSETWINDOWORGEX>(aRecord)->ptlOrigin;
        (aType == U_EMR_SETWINDOWORGEX ? mDc.windowOrg : mDc.viewportOrg) = QPointF(origin.x, origin.y);
        return true;
    }
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX: {
        const auto *scale = as<U_EMRSCALEVIEWPORTEXTEX>(aRecord);
        // A zero numerator or denominator leaves the extent as it is; otherwise, for example, a
        // width of 1000 scaled by 1/2 becomes 500.
        if (scale->xNum == 0 || scale->xDenom == 0 || scale->yNum == 0 || scale->yDenom == 0)
            return true;
        QSizeF &extent = aType == U_EMR_SCALEWINDOWEXTEX ? mDc.windowExt : mDc.viewportExt;
        extent = QSizeF(extent.width() * scale->xNum / scale->xDenom, extent.height() * scale->yNum / scale->yDenom);
        return true;
    }
    case U_EMR_SETWORLDTRANSFORM: {
        const QTransform world = transform(as<U_EMRSETWORLDTRANSFORM>(aRecord)->xform);
        if (finite(world))
            mDc.world = world;
        return true;
    }
    case U_EMR_MODIFYWORLDTRANSFORM: {
        const auto *modify = as<U_EMRMODIFYWORLDTRANSFORM>(aRecord);
        SetWorldTransform(transform(modify->xform), modify->iMode);
        return true;
    }
    case U_EMR_SAVEDC:
        if (mSaved.size() < kMaxSavedDcs)
            mSaved.push_back(mDc);
        return true;
    case U_EMR_RESTOREDC: {
        // A negative iRelative counts back from the newest save, so -1 is the last; a positive one
        // is an absolute level counted from 1. The saved state replaces mDc, and it and every
        // newer save are dropped. With three saves, -1 restores index 2 and leaves two saves,
        // while 1 restores index 0 and leaves none. Zero and out-of-range levels are ignored.
        const qint64 relative = as<U_EMRRESTOREDC>(aRecord)->iRelative;
        const qint64 level = relative < 0 ? qint64(mSaved.size()) + relative : relative - 1;
        if (level >= 0 && level < qint64(mSaved.size())) {
            mDc = mSaved[size_t(level)];
            mSaved.resize(size_t(level));
            // The painter's clip must follow the restored state.
            ApplyClip();
        }
        return true;
    }
    case U_EMR_SETTEXTCOLOR:
        mDc.textColor = colour(as<U_EMRSETTEXTCOLOR>(aRecord)->crColor);
        return true;
    case U_EMR_SETBKCOLOR:
        mDc.backColor = colour(as<U_EMRSETBKCOLOR>(aRecord)->crColor);
        return true;
    case U_EMR_SETBKMODE:
        mDc.opaqueBackground = as<U_EMRSETBKMODE>(aRecord)->iMode == U_OPAQUE;
        return true;
    case U_EMR_SETTEXTALIGN:
        mDc.textAlign = as<U_EMRSETTEXTALIGN>(aRecord)->iMode;
        return true;
    case U_EMR_SETPOLYFILLMODE:
        // Any mode other than U_WINDING is drawn even-odd.
        mDc.fillRule = as<U_EMRSETPOLYFILLMODE>(aRecord)->iMode == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill;
        return true;
    case U_EMR_SETARCDIRECTION:
        mDc.clockwiseArcs = as<U_EMRSETARCDIRECTION>(aRecord)->iArcDirection == U_AD_CLOCKWISE;
        return true;
    case U_EMR_MOVETOEX: {
        const U_POINTL point = as<U_EMRMOVETOEX>(aRecord)->ptl;
        mDc.position = QPointF(point.x, point.y);
        // Inside a path, the move also starts a new subpath in image coordinates.
        if (mInPath)
            mPath.moveTo(Full().map(mDc.position));
        return true;
    }
    default:
        return false;
    }
}

void TkoEmfPlayer::SetWorldTransform(const QTransform &aTransform, quint32 aMode)
{
    // Left multiply applies aTransform before the current world transform, as Qt multiplies row
    // vectors. Unknown modes change nothing, and a result that fails the finite() test keeps the
    // old transform.
    QTransform world = mDc.world;
    switch (aMode) {
    case U_MWT_IDENTITY: world.reset(); break;
    case U_MWT_LEFTMULTIPLY: world = aTransform * world; break;
    case U_MWT_RIGHTMULTIPLY: world = world * aTransform; break;
    case 4: world = aTransform; break; // MWT_SET
    default: return;
    }
    if (finite(world))
        mDc.world = world;
}

QTransform TkoEmfPlayer::PageTransform() const
{
    // The default map mode and unknown modes keep a scale of 1 on both axes.
    double scaleX = 1, scaleY = 1;
    // Fixed modes scale by millimetres per logical unit times pixels per millimetre, and negate y
    // because in those modes y points upward. For example, HIMETRIC at 3.78 pixels per millimetre
    // gives 0.0378 and -0.0378.
    auto fixed = [&](double aMm) {
        scaleX = aMm * mPixelsPerMmX;
        scaleY = -aMm * mPixelsPerMmY;
    };
    switch (mDc.mapMode) {
    case U_MM_LOMETRIC: fixed(0.1); break;
    case U_MM_HIMETRIC: fixed(0.01); break;
    case U_MM_LOENGLISH: fixed(0.254); break;
    case U_MM_HIENGLISH: fixed(0.0254); break;
    case U_MM_TWIPS: fixed(25.4 / 1440); break;
    case U_MM_ISOTROPIC:
    case U_MM_ANISOTROPIC:
        scaleX = mDc.viewportExt.width() / mDc.windowExt.width();
        scaleY = mDc.viewportExt.height() / mDc.windowExt.height();
        // ISOTROPIC uses the smaller magnitude on both axes and keeps each axis's sign; for
        // example, 2 and -0.5 become 0.5 and -0.5.
        if (mDc.mapMode == U_MM_ISOTROPIC) {
            const double scale = std::min(std::abs(scaleX), std::abs(scaleY));
            scaleX = std::copysign(scale, scaleX);
            scaleY = std::copysign(scale, scaleY);
        }
        break;
    default: break;
    }
    // The offset makes the window origin land on the viewport origin.
    return QTransform(scaleX, 0, 0, scaleY, mDc.viewportOrg.x() - mDc.windowOrg.x() * scaleX,
                      mDc.viewportOrg.y() - mDc.windowOrg.y() * scaleY);
}

// Scales a length by the square root of Full()'s area factor, the geometric mean of its axis
// scales; for example, axis scales 2 and 0.5 give 1.
double TkoEmfPlayer::LogicalToImage(double aLength) const
{
    return aLength * std::sqrt(std::abs(Full().determinant()));
}

// ----- objects

void TkoEmfPlayer::SelectStockObject(quint32 aHandle)
{
    // Compares the handle as given with libuemf's stock constants. Stock fonts reset to a default
    // font object, and the fixed ones also get the face name monospace; unknown stock handles
    // change nothing.
    switch (aHandle) {
    case U_WHITE_BRUSH: mDc.brush = Brush{false, Qt::SolidPattern, Qt::white}; break;
    case U_LTGRAY_BRUSH: mDc.brush = Brush{false, Qt::SolidPattern, QColor(0xc0, 0xc0, 0xc0)}; break;
    case U_GRAY_BRUSH: mDc.brush = Brush{false, Qt::SolidPattern, QColor(0x80, 0x80, 0x80)}; break;
    case U_DKGRAY_BRUSH: mDc.brush = Brush{false, Qt::SolidPattern, QColor(0x40, 0x40, 0x40)}; break;
    case U_BLACK_BRUSH: mDc.brush = Brush{false, Qt::SolidPattern, Qt::black}; break;
    case U_NULL_BRUSH: mDc.brush = Brush{true, Qt::NoBrush, Qt::white}; break;
    case U_WHITE_PEN: mDc.pen = Pen(); mDc.pen.color = Qt::white; break;
    case U_BLACK_PEN: mDc.pen = Pen(); break;
    case U_NULL_PEN: mDc.pen = Pen(); mDc.pen.none = true; break;
    case U_OEM_FIXED_FONT:
    case U_ANSI_FIXED_FONT:
    case U_SYSTEM_FIXED_FONT:
        mDc.font = Object();
        mDc.font.kind = Object::Kind::Font;
        mDc.font.font.faceName = QStringLiteral("monospace");
        break;
    case U_ANSI_VAR_FONT:
    case U_SYSTEM_FONT:
    case U_DEVICE_DEFAULT_FONT:
    case U_DEFAULT_GUI_FONT:
        mDc.font = Object();
        mDc.font.kind = Object::Kind::Font;
        break;
    default: break;
    }
}

bool TkoEmfPlayer::PlayObject(const char *aRecord, quint32 aType, quint32 aSize)
{
    // Drops handle 0 and handles from kMaxObjects up; a handle already in use is replaced.
    auto store = [this](quint32 aHandle, Object aObject) {
        if (aHandle > 0 && aHandle < kMaxObjects)
            mObjects[aHandle] = std::move(aObject);
    };
    switch (aType) {
    case U_EMR_SELECTOBJECT: {
        const quint32 handle = as<U_EMRSELECTOBJECT>(aRecord)->ihObject;
        if (handle & U_STOCK_OBJECT) {
            SelectStockObject(handle);
            return true;
        }
        const auto found = mObjects.find(handle);
        // An unknown handle leaves the selection unchanged.
        if (found == mObjects.end())
            return true;
        switch (found->second.kind) {
        case Object::Kind::Pen: mDc.pen = found->second.pen; break;
        case Object::Kind::Brush: mDc.brush = found->second.brush; break;
        // The whole object is kept for fonts because the escapement is stored beside the font
        // description.
        case Object::Kind::Font: mDc.font = found->second; break;
        case Object::Kind::Other: break;
        }
        return true;
    }
    case U_EMR_DELETEOBJECT:
        // Deleting does not change the selection, since mDc holds its own copies of the pen, brush
        // and font.
        mObjects.erase(as<U_EMRDELETEOBJECT>(aRecord)->ihObject);
        return true;
    case U_EMR_CREATEPEN: {
        const auto *create = as<U_EMRCREATEPEN>(aRecord);
        Object object;
        object.kind = Object::Kind::Pen;
        object.pen.style = penStyle(create->lopn.lopnStyle);
        object.pen.none = object.pen.style == Qt::NoPen;
        // The width is lopnWidth's x with its sign dropped; zero makes the pen cosmetic, and
        // ImagePen then draws it about one device pixel wide.
        object.pen.width = std::abs(create->lopn.lopnWidth.x);
        object.pen.cosmetic = object.pen.width == 0;
        object.pen.color = colour(create->lopn.lopnColor);
        store(create->ihPen, object);
        return true;
    }
    case U_EMR_EXTCREATEPEN: {
        const auto *create = as<U_EMREXTCREATEPEN>(aRecord);
        // The fixed part of the extended pen must fit; a shorter record is passed over.
        if (aSize < offsetof(U_EMREXTCREATEPEN, elp) + U_SIZE_EXTLOGPEN)
            return true;
        const quint32 style = create->elp.elpPenStyle;
        Object object;
        object.kind = Object::Kind::Pen;
        object.pen.style = penStyle(style);
        // A pen whose brush is null counts as no pen.
        object.pen.none = object.pen.style == Qt::NoPen || create->elp.elpBrushStyle == U_BS_NULL;
        // Only geometric pens keep a width; cosmetic ones get 0, which ImagePen draws thin.
        object.pen.cosmetic = (style & U_PS_TYPE_MASK) != U_PS_GEOMETRIC;
        object.pen.width = object.pen.cosmetic ? 0 : double(create->elp.elpWidth);
        object.pen.color = colour(create->elp.elpColor);
        switch (style & U_PS_ENDCAP_MASK) {
        case U_PS_ENDCAP_SQUARE: object.pen.cap = Qt::SquareCap; break;
        case U_PS_ENDCAP_FLAT: object.pen.cap = Qt::FlatCap; break;
        // Round caps and joins are used when no listed flag matches.
        default: object.pen.cap = Qt::RoundCap; break;
        }
        switch (style & U_PS_JOIN_MASK) {
        case U_PS_JOIN_BEVEL: object.pen.join = Qt::BevelJoin; break;
        case U_PS_JOIN_MITER: object.pen.join = Qt::MiterJoin; break;
        default: object.pen.join = Qt::RoundJoin; break;
        }
        store(create->ihPen, object);
        return true;
    }
    case U_EMR_CREATEBRUSHINDIRECT: {
        const auto *create = as<U_EMRCREATEBRUSHINDIRECT>(aRecord);
        Object object;
        object.kind = Object::Kind::Brush;
        object.brush.color = colour(create->lb.lbColor);
        switch (create->lb.lbStyle) {
        case U_BS_NULL: object.brush.none = true; object.brush.style = Qt::NoBrush; break;
        case U_BS_HATCHED: object.brush.style = hatchStyle(create->lb.lbHatch); break;
        default: object.brush.style = Qt::SolidPattern; break;
        }
        store(create->ihBrush, object);
        return true;
    }
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT: {
        // Pattern bitmaps aren't drawn: the brush fills in grey so the shape still shows.
        Object object;
        object.kind = Object::Kind::Brush;
        object.brush.color = QColor(0x80, 0x80, 0x80);
        store(as<U_EMRCREATEMONOBRUSH>(aRecord)->ihBrush, object);
        NotDrawn(aType);
        return true;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: {
        const auto *create = as<U_EMREXTCREATEFONTINDIRECTW>(aRecord);
        // The record must hold at least the LOGFONT. Its face name is a fixed buffer of
        // U_LF_FACESIZE UTF-16 units and is cut at its first NUL.
        if (aSize < U_SIZE_EMREXTCREATEFONTINDIRECTW_LOGFONT)
            return true;
        const U_LOGFONT &log = create->elfw.elfLogFont;
        Object object;
        object.kind = Object::Kind::Font;
        object.font.height = log.lfHeight;
        object.font.weight = log.lfWeight;
        object.font.italic = log.lfItalic;
        object.font.underline = log.lfUnderline;
        object.font.strikeOut = log.lfStrikeOut;
        object.font.charset = log.lfCharSet;
        QString face = utf16(reinterpret_cast<const char *>(log.lfFaceName), U_LF_FACESIZE);
        face.truncate(face.indexOf(QChar(0)) < 0 ? face.size() : face.indexOf(QChar(0)));
        object.font.faceName = face.trimmed();
        // Escapement is in tenths of a degree. The remainder keeps it within one turn with its
        // sign, so 3700 becomes 100 and -3700 becomes -100.
        object.escapement = log.lfEscapement % 3600;
        store(create->ihFont, object);
        return true;
    }
    case U_EMR_CREATEPALETTE:
    case U_EMR_CREATECOLORSPACE:
    case U_EMR_CREATECOLORSPACEW: {
        // These take a place in the object table that later records may refer to.
        const quint32 handle = qFromLittleEndian<quint32>(aRecord + 8);
        store(handle, Object());
        return true;
    }
    default:
        return false;
    }
}

QPen TkoEmfPlayer::ImagePen() const
{
    if (mDc.pen.none || mDc.pen.style == Qt::NoPen)
        return QPen(Qt::NoPen);
    // A one-pixel pen of the reference device is drawn at least about one pixel wide.
    const double devicePixel = std::sqrt(std::abs(mDevice.determinant()));
    // Cosmetic or zero-width pens take the device pixel size in image pixels, but no less than
    // 0.8; other pens have their logical width scaled by LogicalToImage.
    double width = mDc.pen.cosmetic || mDc.pen.width == 0 ? std::max(devicePixel, 0.8) : LogicalToImage(mDc.pen.width);
    const double diagonal = std::hypot(mImageRect.width(), mImageRect.height());
    // Widths are kept between 0.5 and the image diagonal, so a 100 by 100 image caps pens at about
    // 141 pixels.
    width = std::clamp(width, 0.5, std::max(diagonal, 1.0));
    QPen pen(mDc.pen.color, width, mDc.pen.style, mDc.pen.cap, mDc.pen.join);
    return pen;
}

QBrush TkoEmfPlayer::ImageBrush() const
{
    if (mDc.brush.none || mDc.brush.style == Qt::NoBrush)
        return QBrush(Qt::NoBrush);
    return QBrush(mDc.brush.color, mDc.brush.style);
}

// ----- drawing

// Whether image coordinates are finite and near enough to the picture to be drawn.
bool TkoEmfPlayer::Reasonable(const QRectF &aBounds)
{
    // All four edges must lie within kMaxCoordinate of zero; a NaN edge fails these comparisons
    // too.
    return std::abs(aBounds.left()) <= kMaxCoordinate && std::abs(aBounds.right()) <= kMaxCoordinate
        && std::abs(aBounds.top()) <= kMaxCoordinate && std::abs(aBounds.bottom()) <= kMaxCoordinate;
}

void TkoEmfPlayer::DrawImagePath(const QPainterPath &aPath, bool aFill, bool aStroke)
{
    // Takes a path already in image coordinates. Its element count is charged first, then the
    // far-out check runs, and the path is drawn only if its fill or its stroke can be seen; only
    // then is mDrewSomething set.
    if (!Spend(aPath.elementCount()))
        return;
    if (!Reasonable(aPath.controlPointRect())) {
        qWarning("EMF shape left out: its coordinates lie far outside the picture");
        return;
    }
    QPainterPath path = aPath;
    path.setFillRule(mDc.fillRule);
    const QBrush brush = aFill ? ImageBrush() : QBrush(Qt::NoBrush);
    const QPen pen = aStroke ? ImagePen() : QPen(Qt::NoPen);
    if (brush.style() == Qt::NoBrush && pen.style() == Qt::NoPen)
        return;
    koMetafileGeometry::Draw(*mPainter, mImageRect, path, brush, pen);
    mDrewSomething = true;
}

void TkoEmfPlayer::Emit(const QPainterPath &aPath, bool aFill)
{
    // Maps a logical shape into image coordinates. Inside a path it goes into mPath instead, so it
    // is drawn later by FILLPATH and the other path records.
    const QPainterPath image = Full().map(aPath);
    if (mInPath) {
        mPath.addPath(image);
        return;
    }
    DrawImagePath(image, aFill, true);
}

bool TkoEmfPlayer::PlayShape(const char *aRecord, quint32 aType, quint32 aSize)
{
    Q_UNUSED(aSize);
    QPainterPath path;
    switch (aType) {
    case U_EMR_RECTANGLE:
        path.addRect(rect(as<U_EMRRECTANGLE>(aRecord)->rclBox));
        Emit(path, true);
        return true;
    case U_EMR_ELLIPSE:
        path.addEllipse(rect(as<U_EMRELLIPSE>(aRecord)->rclBox));
        Emit(path, true);
        return true;
    case U_EMR_ROUNDRECT: {
        const auto *round = as<U_EMRROUNDRECT>(aRecord);
        // The corner sizes are the full width and height of the corner ellipse, so they are halved
        // to give Qt's radii.
        path.addRoundedRect(rect(round->rclBox), std::abs(round->szlCorner.cx) / 2.0, std::abs(round->szlCorner.cy) / 2.0);
        Emit(path, true);
        return true;
    }
    case U_EMR_ARC:
    case U_EMR_ARCTO:
    case U_EMR_CHORD:
    case U_EMR_PIE: {
        const auto *arc = as<U_EMRARC>(aRecord);
        const QRectF box = rect(arc->rclBox);
        // An empty box has no ellipse to take angles from, and skipping it also avoids dividing by
        // a zero width or height.
        if (box.isEmpty())
            return true;
        const QPointF centre = box.center();
        // Angles on the box's ellipse, counted counter-clockwise on the screen as Qt counts them.
        auto angle = [&](const U_POINTL &aPoint) {
            // Points are scaled by the box size first, so angles are measured on the ellipse and
            // not on a circle. y is negated because Qt's angles grow counter-clockwise while image
            // y grows downward.
            return std::atan2(-(aPoint.y - centre.y()) / box.height(), (aPoint.x - centre.x()) / box.width()) * 180
                / M_PI;
        };
        const double start = angle(arc->ptlStart);
        double sweep = angle(arc->ptlEnd) - start;
        // Forces the sweep into the arc direction: clockwise gives a value in [-360, 0) and
        // counter-clockwise one in (0, 360]. Equal start and end angles give a full turn, -360 or
        // 360.
        if (mDc.clockwiseArcs) {
            while (sweep >= 0)
                sweep -= 360;
        } else {
            while (sweep <= 0)
                sweep += 360;
        }
        if (aType == U_EMR_PIE) {
            path.moveTo(centre);
            path.arcTo(box, start, sweep);
            path.closeSubpath();
        } else {
            path.arcMoveTo(box, start);
            // ARCTO inside a path draws a line from the current point to the arc's start.
            if (aType == U_EMR_ARCTO && mInPath)
                mPath.lineTo(Full().map(path.currentPosition()));
            path.arcTo(box, start, sweep);
            if (aType == U_EMR_CHORD)
                path.closeSubpath();
        }
        // ARCTO moves the current position to the arc's end, in logical units; inside a path the
        // arc is joined to the open subpath.
        if (aType == U_EMR_ARCTO) {
            mDc.position = path.currentPosition();
            if (mInPath) {
                mPath.connectPath(Full().map(path));
                return true;
            }
        }
        // Only chords and pies are filled; arcs are only stroked.
        Emit(path, aType == U_EMR_CHORD || aType == U_EMR_PIE);
        return true;
    }
    case U_EMR_LINETO: {
        const U_POINTL point = as<U_EMRLINETO>(aRecord)->ptl;
        const QPointF to(point.x, point.y);
        if (mInPath) {
            // A LINETO that opens a path starts it from the current position.
            if (mPath.elementCount() == 0)
                mPath.moveTo(Full().map(mDc.position));
            mPath.lineTo(Full().map(to));
        } else {
            path.moveTo(mDc.position);
            path.lineTo(to);
            DrawImagePath(Full().map(path), false, true);
        }
        mDc.position = to;
        return true;
    }
    case U_EMR_SETPIXELV: {
        const auto *pixel = as<U_EMRSETPIXELV>(aRecord);
        const QPointF at = Full().map(QPointF(pixel->ptlPixel.x, pixel->ptlPixel.y));
        // A pixel outside the image is passed over; one inside fills a single image pixel,
        // whatever the scale.
        if (mImageRect.contains(at)) {
            mPainter->fillRect(QRectF(at, QSizeF(1, 1)), colour(pixel->crColor));
            mDrewSomething = true;
        }
        return true;
    }
    default:
        return false;
    }
}

bool TkoEmfPlayer::PlayPoly(const char *aRecord, quint32 aType, quint32 aSize)
{
    // wide means 32-bit coordinates; the ...16 types use 16-bit ones.
    bool wide = true;
    switch (aType) {
    case U_EMR_POLYGON16: case U_EMR_POLYLINE16: case U_EMR_POLYBEZIER16: case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16: case U_EMR_POLYPOLYGON16: case U_EMR_POLYPOLYLINE16:
        wide = false;
        break;
    case U_EMR_POLYGON: case U_EMR_POLYLINE: case U_EMR_POLYBEZIER: case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO: case U_EMR_POLYPOLYGON: case U_EMR_POLYPOLYLINE:
        break;
    default:
        return false;
    }
    const bool poly = aType == U_EMR_POLYPOLYGON || aType == U_EMR_POLYPOLYLINE || aType == U_EMR_POLYPOLYGON16
        || aType == U_EMR_POLYPOLYLINE16;
    const qsizetype pointSize = wide ? 8 : 4;
    // Both layouts: the header and bounds, then counts and points.
    quint32 polygons = 1;
    quint32 total = 0;
    qsizetype countsAt = 0;
    qsizetype pointsAt = 0;
    // Multi-polygon records keep the polygon count at byte 24, the total at 28 and the per-polygon
    // counts from 32, so their points start polygons × 4 bytes later. Single ones keep the total
    // at 24 and their points at 28.
    if (poly) {
        if (aSize < 32)
            return true;
        polygons = qFromLittleEndian<quint32>(aRecord + 24);
        total = qFromLittleEndian<quint32>(aRecord + 28);
        countsAt = 32;
        pointsAt = 32 + qsizetype(polygons) * 4;
    } else {
        if (aSize < 28)
            return true;
        total = qFromLittleEndian<quint32>(aRecord + 24);
        pointsAt = 28;
    }
    // Both counts are first kept below the record size, so the products cannot overflow; then the
    // points must fit. Since the per-polygon counts lie before pointsAt, they fit too; for
    // example, 10 wide points from byte 28 need 108 bytes.
    if (polygons > aSize || total > aSize || pointsAt + qsizetype(total) * pointSize > qsizetype(aSize))
        return true;
    // All points are charged before any drawing; a spent budget stops the record.
    if (!Spend(total))
        return true;
    auto pointAt = [&](quint32 aIndex) {
        const char *at = aRecord + pointsAt + qsizetype(aIndex) * pointSize;
        if (wide)
            return QPointF(qFromLittleEndian<qint32>(at), qFromLittleEndian<qint32>(at + 4));
        return QPointF(qFromLittleEndian<qint16>(at), qFromLittleEndian<qint16>(at + 2));
    };
    const bool closed = aType == U_EMR_POLYGON || aType == U_EMR_POLYGON16 || aType == U_EMR_POLYPOLYGON
        || aType == U_EMR_POLYPOLYGON16;
    const bool bezier = aType == U_EMR_POLYBEZIER || aType == U_EMR_POLYBEZIER16 || aType == U_EMR_POLYBEZIERTO
        || aType == U_EMR_POLYBEZIERTO16;
    const bool continues = aType == U_EMR_POLYBEZIERTO || aType == U_EMR_POLYBEZIERTO16
        || aType == U_EMR_POLYLINETO || aType == U_EMR_POLYLINETO16;

    QPainterPath path;
    quint32 index = 0;
    for (quint32 polygon = 0; polygon < polygons; ++polygon) {
        quint32 count = poly ? qFromLittleEndian<quint32>(aRecord + countsAt + qsizetype(polygon) * 4) : total;
        // A count larger than the points left is cut down to them, so index never passes total.
        count = std::min(count, total - index);
        if (count == 0)
            continue;
        quint32 first = index;
        // The ...TO types start from the current position and use all their points; the others
        // start at their own first point.
        if (continues) {
            path.moveTo(mDc.position);
        } else {
            path.moveTo(pointAt(index));
            ++first;
        }
        const quint32 end = index + count;
        if (bezier) {
            quint32 at = first;
            // Béziers take points three at a time, and one or two left over are dropped.
            for (; at + 3 <= end; at += 3)
                path.cubicTo(pointAt(at), pointAt(at + 1), pointAt(at + 2));
        } else {
            for (quint32 at = first; at < end; ++at)
                path.lineTo(pointAt(at));
        }
        if (closed)
            path.closeSubpath();
        index = end;
    }
    // The ...TO types leave the current position at the last point read.
    if (continues && index > 0)
        mDc.position = pointAt(index - 1);
    if (path.isEmpty())
        return true;
    // A ...TO record inside a path continues the open subpath instead of starting a new one.
    if (continues && mInPath) {
        mPath.connectPath(Full().map(path));
        return true;
    }
    Emit(path, closed);
    return true;
}

bool TkoEmfPlayer::PlayPath(const char *aRecord, quint32 aType)
{
    Q_UNUSED(aRecord);
    // BEGINPATH starts an empty mPath that collects emitted shapes, while ENDPATH only stops
    // collecting. FILLPATH, STROKEPATH, STROKEANDFILLPATH and SELECTCLIPPATH then use the path and
    // clear it.
    switch (aType) {
    case U_EMR_BEGINPATH:
        mInPath = true;
        mPath = QPainterPath();
        return true;
    case U_EMR_ENDPATH:
        mInPath = false;
        return true;
    case U_EMR_ABORTPATH:
        mInPath = false;
        mPath = QPainterPath();
        return true;
    case U_EMR_CLOSEFIGURE:
        if (mInPath)
            mPath.closeSubpath();
        return true;
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH:
        mInPath = false;
        // FILLPATH only fills, STROKEPATH only strokes, and STROKEANDFILLPATH does both.
        DrawImagePath(mPath, aType != U_EMR_STROKEPATH, aType != U_EMR_FILLPATH);
        mPath = QPainterPath();
        return true;
    default:
        return false;
    }
}

// ----- clipping

void TkoEmfPlayer::ApplyClip()
{
    if (mDc.clipped)
        mPainter->setClipRegion(mDc.clip);
    else
        mPainter->setClipping(false);
}

bool TkoEmfPlayer::PlayClip(const char *aRecord, quint32 aType, quint32 aSize)
{
    // Areas are turned into regions (rectangles in bands), whose combinations stay cheap.
    auto combine = [this](const QPainterPath &aArea, quint32 aMode) {
        if (!Reasonable(aArea.controlPointRect())) {
            qWarning("EMF clipping left out: its area lies far outside the picture");
            return;
        }
        // Only the part over the image matters; a region reaching far beyond it would be slow to make. The
        // points are held inside it as well, against rounding in the cut.
        const QRectF near = mImageRect.adjusted(-2, -2, 2, 2);
        QPolygonF polygon = aArea.toFillPolygon();
        // The polygon is cut to a margin of 2 pixels around the image, then each point is clamped
        // into that margin.
        if (!near.contains(polygon.boundingRect()))
            polygon = polygon.intersected(QPolygonF(near));
        for (QPointF &point : polygon)
            point = QPointF(std::clamp(point.x(), near.left(), near.right()),
                            std::clamp(point.y(), near.top(), near.bottom()));
        const QRegion area(polygon.toPolygon(), aArea.fillRule());
        // With no clip yet, the current clip is the whole image, so AND with it gives the area
        // alone and DIFF cuts a hole into the image.
        const QRegion current = mDc.clipped ? mDc.clip : QRegion(mImageRect.toAlignedRect());
        // Both regions are charged by their rectangle counts.
        if (!Spend(current.rectCount() + area.rectCount()))
            return;
        switch (aMode) {
        case U_RGN_AND: mDc.clip = current.intersected(area); break;
        case U_RGN_OR: mDc.clip = current.united(area); break;
        case U_RGN_XOR: mDc.clip = current.xored(area); break;
        case U_RGN_DIFF: mDc.clip = current.subtracted(area); break;
        // Any other mode, RGN_COPY among them, replaces the clip with the area.
        default: mDc.clip = area; break;
        }
        mDc.clipped = true;
        // A region with more than kMaxClipRectangles rectangles is dropped altogether, which
        // leaves drawing unclipped.
        if (mDc.clip.rectCount() > kMaxClipRectangles) {
            qWarning("EMF clipping given up: the clip region grew too complex");
            mDc.clipped = false;
        }
        ApplyClip();
    };
    switch (aType) {
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_EXCLUDECLIPRECT: {
        QPainterPath area;
        area.addRect(rect(as<U_EMRINTERSECTCLIPRECT>(aRecord)->rclClip));
        // INTERSECTCLIPRECT intersects and EXCLUDECLIPRECT subtracts; both rectangles are read
        // through the same layout.
        combine(Full().map(area), aType == U_EMR_INTERSECTCLIPRECT ? U_RGN_AND : U_RGN_DIFF);
        return true;
    }
    case U_EMR_SELECTCLIPPATH: {
        QPainterPath area = mPath;
        area.setFillRule(mDc.fillRule);
        combine(area, as<U_EMRSELECTCLIPPATH>(aRecord)->iMode);
        mInPath = false;
        mPath = QPainterPath();
        return true;
    }
    case U_EMR_EXTSELECTCLIPRGN: {
        const auto *select = as<U_EMREXTSELECTCLIPRGN>(aRecord);
        // With no region data, RGN_COPY removes clipping and the other modes change nothing.
        if (select->cbRgnData == 0) {
            if (select->iMode == U_RGN_COPY) {
                mDc.clipped = false;
                ApplyClip();
            }
            return true;
        }
        const qsizetype dataAt = U_SIZE_EMREXTSELECTCLIPRGN;
        if (qsizetype(aSize) < dataAt + qsizetype(U_SIZE_RGNDATAHEADER))
            return true;
        // The rectangle count sits 8 bytes into the region header, and the 16-byte rectangles
        // follow the header; two rectangles, for example, need the header plus 32 bytes.
        const quint32 count = qFromLittleEndian<quint32>(aRecord + dataAt + 8);
        if (count > kMaxClipRects || dataAt + qsizetype(U_SIZE_RGNDATAHEADER) + qsizetype(count) * 16 > qsizetype(aSize)) {
            NotDrawn(aType);
            return true;
        }
        QPainterPath area;
        for (quint32 i = 0; i < count; ++i) {
            const char *at = aRecord + dataAt + U_SIZE_RGNDATAHEADER + qsizetype(i) * 16;
            U_RECTL box;
            // Each rectangle is copied out, so none is read in place.
            memcpy(&box, at, sizeof box);
            area.addRect(rect(box));
        }
        // Regions are in device units: only the picture's own placement applies.
        combine(mDevice.map(area), select->iMode);
        return true;
    }
    case U_EMR_OFFSETCLIPRGN:
        if (mDc.clipped) {
            const U_POINTL offset = as<U_EMROFFSETCLIPRGN>(aRecord)->ptlOffset;
            // The offset is treated as a logical vector: mapping both it and the origin and
            // subtracting them drops the translation. The clip then moves by whole pixels.
            const QPointF shift = Full().map(QPointF(offset.x, offset.y)) - Full().map(QPointF(0, 0));
            if (std::abs(shift.x()) < kMaxCoordinate && std::abs(shift.y()) < kMaxCoordinate)
                mDc.clip.translate(shift.toPoint());
            ApplyClip();
        }
        return true;
    default:
        return false;
    }
}

// ----- text

bool TkoEmfPlayer::PlayText(const char *aRecord, quint32 aType, quint32 aSize)
{
    if (aType == U_EMR_SMALLTEXTOUT) {
        const auto *small = as<U_EMRSMALLTEXTOUT>(aRecord);
        const bool hasRect = !(small->fuOptions & U_ETO_NO_RECT);
        // The optional 16-byte bounds follow the fixed part, and the text comes after them.
        const qsizetype textAt = U_SIZE_EMRSMALLTEXTOUT + (hasRect ? 16 : 0);
        const bool narrow = small->fuOptions & U_ETO_SMALL_CHARS;
        const quint32 count = small->cChars;
        // Checking count against aSize first keeps the product from overflowing. U_ETO_SMALL_CHARS
        // means one byte per character, decoded by the font's charset; otherwise the text is
        // UTF-16.
        if (count > aSize || textAt + qsizetype(count) * (narrow ? 1 : 2) > qsizetype(aSize))
            return true;
        const QString text = narrow ? koMetafileText::DecodeAnsi(QByteArrayView(aRecord + textAt, count),
                                                                   mDc.font.font.charset)
                                    : utf16(aRecord + textAt, count);
        QRectF box;
        if (hasRect) {
            U_RECTL bounds;
            memcpy(&bounds, aRecord + U_SIZE_EMRSMALLTEXTOUT, sizeof bounds);
            box = rect(bounds);
        }
        DrawText(QPointF(small->Dest.x, small->Dest.y), text, {}, small->fuOptions, hasRect ? &box : nullptr);
        return true;
    }
    if (aType != U_EMR_EXTTEXTOUTW && aType != U_EMR_EXTTEXTOUTA)
        return false;
    const auto *out = as<U_EMREXTTEXTOUTW>(aRecord);
    const U_EMRTEXT &emrText = out->emrtext;
    const quint32 options = emrText.fOptions;
    // Glyph-index text is counted as not drawn.
    if (options & U_ETO_GLYPH_INDEX) {
        NotDrawn(aType);
        return true;
    }
    const bool wide = aType == U_EMR_EXTTEXTOUTW;
    const quint32 count = emrText.nChars;
    // offString counts from the record start, and the text must end inside the record.
    const quint64 textEnd = quint64(emrText.offString) + quint64(count) * (wide ? 2 : 1);
    if (count == 0 || textEnd > aSize)
        return true;
    const bool hasRect = !(options & U_ETO_NO_RECT);
    // The field holding the advances' offset follows the optional rectangle.
    const qsizetype dxFieldAt = U_SIZE_EMREXTTEXTOUTW + (hasRect ? 16 : 0);
    if (dxFieldAt + 4 > qsizetype(aSize))
        return true;
    QRectF box;
    if (hasRect) {
        U_RECTL bounds;
        memcpy(&bounds, aRecord + U_SIZE_EMREXTTEXTOUTW, sizeof bounds);
        box = rect(bounds);
    }
    const QString text = wide ? utf16(aRecord + emrText.offString, count)
                              : koMetafileText::DecodeAnsi(QByteArrayView(aRecord + emrText.offString, count),
                                                           mDc.font.font.charset);
    // Character advances in logical units, one per character (two numbers each with ETO_PDY).
    std::vector<double> advances;
    const quint32 dxAt = qFromLittleEndian<quint32>(aRecord + dxFieldAt);
    // With ETO_PDY each entry is an x and y pair of 8 bytes, and only the x is read. Advances are
    // used only when their offset is nonzero and the whole array fits.
    const quint64 step = options & U_ETO_PDY ? 8 : 4;
    if (dxAt != 0 && quint64(dxAt) + quint64(count) * step <= aSize) {
        advances.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            advances.push_back(qFromLittleEndian<qint32>(aRecord + dxAt + i * step));
    }
    DrawText(QPointF(emrText.ptlReference.x, emrText.ptlReference.y), text, advances, options,
             hasRect ? &box : nullptr);
    return true;
}

void TkoEmfPlayer::DrawText(QPointF aReference, const QString &aText, const std::vector<double> &aAdvances,
                            quint32 aOptions, const QRectF *aRect)
{
    // Charges one item per character before any drawing.
    if (!Spend(aText.size()))
        return;
    const QTransform full = Full();
    const bool updatePosition = mDc.textAlign & U_TA_UPDATECP;
    // With TA_UPDATECP the record's reference point is ignored and the current position is used.
    const QPointF reference = updatePosition ? mDc.position : aReference;
    // ETO_OPAQUE with a rectangle fills it with the background colour before the text is drawn.
    if ((aOptions & U_ETO_OPAQUE) && aRect) {
        QPainterPath box;
        box.addRect(*aRect);
        const QPainterPath image = full.map(box);
        if (image.controlPointRect().intersects(mImageRect) && Reasonable(image.controlPointRect())) {
            koMetafileGeometry::Draw(*mPainter, mImageRect, image, mDc.backColor, Qt::NoPen);
            mDrewSomething = true;
        }
    }
    // Symbol fonts, known by face name or by charset 2, have their characters mapped by
    // FromSymbolFont.
    const QString text = koMetafileText::IsSymbolFont(mDc.font.font.faceName) || mDc.font.font.charset == 2
        ? koMetafileText::FromSymbolFont(aText)
        : aText;

    // The font's height is scaled along the text's vertical and its advances along its horizontal.
    const double scaleX = std::hypot(full.m11(), full.m12());
    const double scaleY = std::hypot(full.m21(), full.m22());
    koMetafileText::LogFont logFont = mDc.font.font;
    // The font height is scaled from logical units, so height -12 at a y scale of 2 becomes -24.
    logFont.height = mDc.font.font.height * scaleY;
    const double imageSide = std::max(mImageRect.width(), mImageRect.height());
    // Heights beyond four image sides plus 64 pixels, or not finite, are refused; a 160 by 120
    // image allows 704.
    if (std::abs(logFont.height) > 4 * imageSide + 64 || !std::isfinite(logFont.height)) {
        qWarning("EMF text left out: its font is larger than the picture");
        return;
    }
    // A nonzero height under half a pixel would not show and is skipped; a height of 0 is passed
    // on to MakeFont.
    if (logFont.height != 0 && std::abs(logFont.height) < 0.5)
        return;
    const QFont font = koMetafileText::MakeFont(logFont);
    const QFontMetricsF metrics(font, mPainter->device());

    std::vector<double> advances; // image pixels, one per character
    double width = 0;
    // Advances from the record are used only when there is one for each UTF-16 unit of the text.
    // Otherwise the width comes from the font metrics and the text is drawn in one call.
    if (aAdvances.size() == size_t(text.size())) {
        for (double advance : aAdvances) {
            advances.push_back(advance * scaleX);
            width += advances.back();
        }
    } else {
        width = metrics.horizontalAdvance(text);
    }
    const QPointF origin = full.map(reference);
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || std::abs(origin.x()) > kMaxCoordinate
        || std::abs(origin.y()) > kMaxCoordinate || !std::isfinite(width) || std::abs(width) > kMaxCoordinate)
        return;

    double x = 0;
    // Masking with U_TA_CENTER takes the horizontal alignment bits, which choose left, right or
    // centre.
    switch (mDc.textAlign & U_TA_CENTER) {
    case U_TA_RIGHT: x = -width; break;
    case U_TA_CENTER: x = -width / 2; break;
    default: break;
    }
    double y = 0;
    // Top alignment puts the baseline one ascent below the origin, bottom alignment raises it by
    // the descent, and baseline alignment leaves it at the origin.
    switch (mDc.textAlign & U_TA_BASELINE) {
    case U_TA_BASELINE: break;
    case U_TA_BOTTOM: y = -metrics.descent(); break;
    default: y = metrics.ascent(); break;
    }
    // Escapement turns the text counter-clockwise; a picture with its y axis upwards turns it back.
    double angle = -mDc.font.escapement / 10.0;
    // full.m22() < 0 means the picture's y axis points upward.
    if (full.m22() < 0)
        angle = -angle;

    mPainter->save();
    mPainter->translate(origin);
    mPainter->rotate(angle);
    // ETO_CLIPPED clips to the record's rectangle, mapped to image pixels and then back into the
    // rotated frame the painter now uses. It is intersected with any clip from the DC.
    if (aRect && (aOptions & U_ETO_CLIPPED) && Reasonable(full.mapRect(*aRect))) {
        QPainterPath box;
        box.addRect(*aRect);
        QTransform back = QTransform().translate(origin.x(), origin.y());
        back.rotate(angle);
        mPainter->setClipPath(full.map(box) * back.inverted(), Qt::IntersectClip);
    }
    // The opaque background box starts at the text's top, the baseline minus the ascent, and is as
    // tall as the font.
    if (mDc.opaqueBackground)
        mPainter->fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()), mDc.backColor);
    mPainter->setFont(font);
    mPainter->setPen(mDc.textColor);
    if (advances.empty()) {
        mPainter->drawText(QPointF(x, y), text);
    } else {
        // Characters are placed one by one where the metafile put them; a surrogate pair is one character.
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Since there is one advance per UTF-16 unit, both units of a pair are added.
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            mPainter->drawText(QPointF(x, y), text.mid(i, length));
            for (qsizetype k = 0; k < length; ++k)
                x += advances[size_t(i + k)];
            i += length - 1;
        }
    }
    mPainter->restore();
    mDrewSomething = true;
    // The width is turned back into logical units along x, so 50 pixels at a scale of 2 moves the
    // position by 25.
    if (updatePosition && scaleX > 0)
        mDc.position = reference + QPointF(width / scaleX, 0);
}

// ----- bitmaps and raster operations

bool TkoEmfPlayer::PlayBlit(const char *aRecord, quint32 aType, quint32 aSize)
{
    if (aType != U_EMR_BITBLT)
        return false;
    const auto *blit = as<U_EMRBITBLT>(aRecord);
    // Blits with a source bitmap, or records too short, are counted as not drawn.
    if (aSize < U_SIZE_EMRBITBLT || blit->cbBmiSrc != 0) {
        NotDrawn(aType);
        return true;
    }
    // A blit without a source bitmap fills its rectangle with the brush, black or white.
    QColor fill;
    switch (blit->dwRop) {
    case U_PATCOPY:
        // PATCOPY with a null brush draws nothing.
        if (mDc.brush.none)
            return true;
        fill = mDc.brush.color;
        break;
    case U_BLACKNESS: fill = Qt::black; break;
    case U_WHITENESS: fill = Qt::white; break;
    default: NotDrawn(aType); return true;
    }
    QPainterPath box;
    // cDest is the size; normalized() turns a negative size into a positive box.
    box.addRect(QRectF(blit->Dest.x, blit->Dest.y, blit->cDest.x, blit->cDest.y).normalized());
    const QPainterPath image = Full().map(box);
    // Only a box that touches the image and passes Reasonable is filled.
    if (image.controlPointRect().intersects(mImageRect) && Reasonable(image.controlPointRect())) {
        koMetafileGeometry::Draw(*mPainter, mImageRect, image, fill, Qt::NoPen);
        mDrewSomething = true;
    }
    return true;
}
