/*
 * Plays a WMF picture onto an image through libwmf's lite API, with a device layer of Qt
 * callbacks. Play first runs Sanitise, which copies the file record by record into mPlayed. It
 * drops escapes, bitmaps and records whose parameters don't fit, renumbers object handles so
 * nothing is deleted, repeats saved settings after each SaveDC, may add a placeable header, and
 * rewrites the header to match. libwmf scans the copy, DeviceFrame picks the frame mapped onto the
 * image, and wmf_play calls the functions Install set, which draw through mPainter under Spend's
 * cap. Allocate, Reallocate and Free hold libwmf's memory to kMaxWmfMemory.
 */
#include "koMetafileWmf.h"

#include "koMetafileGeometry.h"
#include "koMetafileRender.h"
#include "koMetafileText.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QRegion>
#include <QtEndian>

#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
// A placeable header of 22 bytes comes before the 18-byte standard header. Its fields are read by
// byte offset: the frame at 6 to 12, the units per inch at 14 and the checksum at 20.
constexpr qsizetype kPlaceableSize = 22;
constexpr qsizetype kHeaderSize = 18;
// The player reads each record into a buffer as large as the largest record the header names; it is made
// at least this large (in 16-bit words) so records shorter than the fields it expects stay inside it.
constexpr quint32 kMinRecordBuffer = 1024;
// Zero bytes after the copy, so a record read past its end meets zeros rather than foreign memory.
constexpr qsizetype kTailPadding = 256;
// Bound in image pixels on the control points of any shape and on a text origin; beyond it the
// item is not drawn.
constexpr double kMaxCoordinate = 1e6;
// Most objects the copy may create; the count is written to a 16-bit header field.
constexpr int kMaxObjects = 65535;
constexpr double kPointsPerInch = 72.0;

// aAt plus the field width must lie inside aBytes; callers check sizes before reading.
quint16 word(QByteArrayView aBytes, qsizetype aAt) { return qFromLittleEndian<quint16>(aBytes.data() + aAt); }
quint32 dword(QByteArrayView aBytes, qsizetype aAt) { return qFromLittleEndian<quint32>(aBytes.data() + aAt); }

// Functions that Sanitise, Renumber, Restate or parametersFit act on; records of other functions
// are copied unchanged.
enum Function : quint16 {
    EndOfFile = 0x0000,
    Polygon = 0x0324,
    Polyline = 0x0325,
    PolyPolygon = 0x0538,
    TextOut = 0x0521,
    ExtTextOut = 0x0A32,
    CreateFont = 0x02FB,
    CreatePen = 0x02FA,
    CreateBrush = 0x02FC,
    Escape = 0x0626,
    SaveDc = 0x001E,
    CreatePalette = 0x00F7,
    CreatePatternBrush = 0x01F9,
    DibCreatePatternBrush = 0x0142,
    CreateRegion = 0x06FF,
    SelectObject = 0x012D,
    DeleteObject = 0x01F0,
    SelectPalette = 0x0234,
    SelectClipRegion = 0x012C,
    FillRegion = 0x0228,
    FrameRegion = 0x0429,
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    RestoreDc = 0x0127,
    SetTextAlign = 0x012E,
    SetTextColour = 0x0209,
    SetBackColour = 0x0201,
    SetBackMode = 0x0102,
    SetPolyFillMode = 0x0106,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    BitBlt = 0x0922,
    StretchBlt = 0x0B23,
    DibBitBlt = 0x0940,
    DibStretchBlt = 0x0B41,
    SetDibToDevice = 0x0D33,
    StretchDib = 0x0F43,
};

// Whether the parameters of a record (aWords 16-bit words after its function) hold what its fields say.
bool parametersFit(quint16 aFunction, QByteArrayView aParameters)
{
    const qsizetype words = aParameters.size() / 2;
    // Words past the end read as zero, so counting never reads outside the record.
    auto at = [&](qsizetype aIndex) { return aIndex < words ? word(aParameters, aIndex * 2) : quint16(0); };
    switch (aFunction) {
    case Polygon:
    case Polyline:
        // A count, then two words per point. Example: 3 points need 1 + 6 = 7 words.
        return words >= 1 && 1 + 2 * qsizetype(at(0)) <= words;
    case PolyPolygon: {
        // A polygon count, one point count per polygon, then two words for each point of all
        // polygons together.
        if (words < 1 || 1 + qsizetype(at(0)) > words)
            return false;
        qsizetype points = 0;
        for (qsizetype i = 0; i < at(0); ++i)
            points += at(1 + i);
        return 1 + qsizetype(at(0)) + 2 * points <= words;
    }
    case TextOut:
        // A byte count, the string padded to whole words, then two coordinates. Example: 5
        // characters need 1 + 3 + 2 = 6 words.
        return words >= 1 && 1 + (qsizetype(at(0)) + 1) / 2 + 2 <= words;
    case ExtTextOut: {
        if (words < 4)
            return false;
        // Words 2 and 3 hold the character count and the options. Four words of rectangle follow
        // when the options ask for opaque or clipped output, then the padded string.
        const bool rect = at(3) & (ETO_OPAQUE | ETO_CLIPPED);
        return 4 + (rect ? 4 : 0) + (qsizetype(at(2)) + 1) / 2 <= words;
    }
    case CreateFont:
        return words >= 9;
    case CreatePen:
        return words >= 5;
    case CreateBrush:
        return words >= 4;
    // Records of other functions pass without a check of their fields.
    default:
        return true;
    }
}

// ----- the device layer

TkoWmfPlayer *player(wmfAPI *aApi) { return TkoWmfPlayer::Of(aApi); }

QColor colour(const wmfRGB &aColour) { return QColor(aColour.r, aColour.g, aColour.b); }

// Builds the QPen for the DC's pen in image pixels. The width is scaled by Scale and held between
// a hairline and the image diagonal. Style, end cap and join come from the GDI style bits,
// defaulting to solid, round and round.
QPen pen(wmfAPI *aApi, const wmfDC *aDc)
{
    const wmfPen *gdiPen = aDc->pen;
    if (!gdiPen || (gdiPen->lopnStyle & PS_STYLE_MASK) == PS_NULL)
        return QPen(Qt::NoPen);
    const TkoWmfPlayer *self = player(aApi);
    const double diagonal = std::hypot(self->ImageRect().width(), self->ImageRect().height());
    double width = gdiPen->width * self->Scale();
    // A non-finite product becomes 1 before clamping.
    if (!std::isfinite(width))
        width = 1;
    // The player's units are points; a hairline is one screen pixel (0.75 point) wide.
    const double hairline = std::max(1.0, 0.75 * self->Scale());
    // Example: with Scale 2, a width of 0 becomes max(1, 1.5) = 1.5 pixels; no width goes past the
    // image diagonal.
    width = std::clamp(width, hairline, std::max(diagonal, hairline));
    Qt::PenStyle style = Qt::SolidLine;
    switch (gdiPen->lopnStyle & PS_STYLE_MASK) {
    case PS_DASH: style = Qt::DashLine; break;
    case PS_DOT: style = Qt::DotLine; break;
    case PS_DASHDOT: style = Qt::DashDotLine; break;
    case PS_DASHDOTDOT: style = Qt::DashDotDotLine; break;
    default: break;
    }
    Qt::PenCapStyle cap = Qt::RoundCap;
    switch (gdiPen->lopnStyle & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE: cap = Qt::SquareCap; break;
    case PS_ENDCAP_FLAT: cap = Qt::FlatCap; break;
    default: break;
    }
    Qt::PenJoinStyle join = Qt::RoundJoin;
    switch (gdiPen->lopnStyle & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: join = Qt::BevelJoin; break;
    case PS_JOIN_MITER: join = Qt::MiterJoin; break;
    default: break;
    }
    return QPen(colour(gdiPen->lopnColor), width, style, cap, join);
}

// A hatched brush with an unknown hatch draws solid in its colour; any style other than solid or
// hatched draws grey.
QBrush brush(const wmfDC *aDc)
{
    const wmfBrush *gdiBrush = aDc->brush;
    if (!gdiBrush || gdiBrush->lbStyle == BS_NULL)
        return QBrush(Qt::NoBrush);
    if (gdiBrush->lbStyle == BS_HATCHED) {
        switch (gdiBrush->lbHatch) {
        case HS_HORIZONTAL: return QBrush(colour(gdiBrush->lbColor), Qt::HorPattern);
        case HS_VERTICAL: return QBrush(colour(gdiBrush->lbColor), Qt::VerPattern);
        case HS_FDIAGONAL: return QBrush(colour(gdiBrush->lbColor), Qt::FDiagPattern);
        case HS_BDIAGONAL: return QBrush(colour(gdiBrush->lbColor), Qt::BDiagPattern);
        case HS_CROSS: return QBrush(colour(gdiBrush->lbColor), Qt::CrossPattern);
        case HS_DIAGCROSS: return QBrush(colour(gdiBrush->lbColor), Qt::DiagCrossPattern);
        default: break;
        }
    }
    if (gdiBrush->lbStyle != BS_SOLID && gdiBrush->lbStyle != BS_HATCHED)
        return QBrush(QColor(0x80, 0x80, 0x80)); // pattern bitmaps aren't drawn: grey keeps the shape
    return QBrush(colour(gdiBrush->lbColor));
}

// The common end of every shape callback. It spends budget, refuses non-finite or far shapes,
// takes the fill rule from the DC and draws through koMetafileGeometry::Draw unless both brush and
// pen are empty. When aFill is false, only the outline is drawn.
void drawPath(wmfAPI *aApi, const wmfDC *aDc, QPainterPath aPath, bool aFill)
{
    TkoWmfPlayer *self = player(aApi);
    if (!self->Painter() || !aDc)
        return;
    // Spent before any other check, so a refused shape still counts toward the limit.
    if (!self->Spend(aPath.elementCount()))
        return;
    const QRectF bounds = aPath.controlPointRect();
    if (!std::isfinite(bounds.left()) || !std::isfinite(bounds.right()) || !std::isfinite(bounds.top())
        || !std::isfinite(bounds.bottom()) || std::abs(bounds.left()) > kMaxCoordinate
        || std::abs(bounds.right()) > kMaxCoordinate || std::abs(bounds.top()) > kMaxCoordinate
        || std::abs(bounds.bottom()) > kMaxCoordinate) {
        self->NotDrawn("shape far outside the picture");
        return;
    }
    // Only WINDING selects winding fill; any other mode draws odd-even.
    aPath.setFillRule(aDc->polyfillmode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const QBrush fill = aFill ? brush(aDc) : QBrush(Qt::NoBrush);
    const QPen line = pen(aApi, aDc);
    if (fill.style() == Qt::NoBrush && line.style() == Qt::NoPen)
        return;
    koMetafileGeometry::Draw(*self->Painter(), self->ImageRect(), aPath, fill, line);
    self->DrewSomething();
}

// Both corners are mapped to image pixels and normalized, so flipped axes still give a positive
// size.
QRectF box(wmfAPI *aApi, const wmfD_Coord &aTopLeft, const wmfD_Coord &aBottomRight)
{
    const TkoWmfPlayer *self = player(aApi);
    return QRectF(self->Map(aTopLeft.x, aTopLeft.y), self->Map(aBottomRight.x, aBottomRight.y)).normalized();
}

void deviceNothing(wmfAPI *) {}

void deviceBegin(wmfAPI *) {}

void floodFill(wmfAPI *aApi, wmfFlood_t *) { player(aApi)->NotDrawn("flood fill"); }

void drawPixel(wmfAPI *aApi, wmfDrawPixel_t *aPixel)
{
    TkoWmfPlayer *self = player(aApi);
    if (!self->Painter())
        return;
    const QPointF at = self->Map(aPixel->pt.x, aPixel->pt.y);
    if (!self->ImageRect().contains(at))
        return;
    self->Painter()->fillRect(QRectF(at, QSizeF(std::max(1.0, self->Scale()), std::max(1.0, self->Scale()))),
                              colour(aPixel->color));
    self->DrewSomething();
}

enum class ArcKind { Arc, Pie, Chord };

void drawArc(wmfAPI *aApi, wmfDrawArc_t *aArc, ArcKind aKind)
{
    const TkoWmfPlayer *self = player(aApi);
    const QRectF bounds = box(aApi, aArc->TL, aArc->BR);
    if (bounds.isEmpty())
        return;
    // The player gives the ends relative to the centre of the ellipse, in device units.
    const QPointF centre((aArc->TL.x + aArc->BR.x) / 2.0, (aArc->TL.y + aArc->BR.y) / 2.0);
    const QPointF start = self->Map(centre.x() + aArc->start.x, centre.y() + aArc->start.y) - bounds.center();
    const QPointF end = self->Map(centre.x() + aArc->end.x, centre.y() + aArc->end.y) - bounds.center();
    auto angle = [&](QPointF aPoint) {
        // Angles are taken on the ellipse scaled to a unit circle, with y negated so that angles
        // grow counterclockwise on the image as Qt's arc angles do. Example: an end to the right
        // of the centre gives 0 degrees, one above it gives 90.
        return std::atan2(-aPoint.y() / bounds.height(), aPoint.x() / bounds.width()) * 180 / M_PI;
    };
    const double from = angle(start);
    // The sweep runs counterclockwise from start to end, within 0 < sweep <= 360, so equal ends
    // draw the whole ellipse.
    double sweep = angle(end) - from;
    while (sweep <= 0)
        sweep += 360;
    QPainterPath path;
    // A pie joins both ends to the centre; a chord closes the arc with a straight line; an open
    // arc is stroked only.
    if (aKind == ArcKind::Pie) {
        path.moveTo(bounds.center());
        path.arcTo(bounds, from, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(bounds, from);
        path.arcTo(bounds, from, sweep);
        if (aKind == ArcKind::Chord)
            path.closeSubpath();
    }
    drawPath(aApi, aArc->dc, path, aKind != ArcKind::Arc);
}

void drawPie(wmfAPI *aApi, wmfDrawArc_t *aArc) { drawArc(aApi, aArc, ArcKind::Pie); }
void drawChord(wmfAPI *aApi, wmfDrawArc_t *aArc) { drawArc(aApi, aArc, ArcKind::Chord); }
void drawOpenArc(wmfAPI *aApi, wmfDrawArc_t *aArc) { drawArc(aApi, aArc, ArcKind::Arc); }

void drawEllipse(wmfAPI *aApi, wmfDrawArc_t *aArc)
{
    QPainterPath path;
    path.addEllipse(box(aApi, aArc->TL, aArc->BR));
    drawPath(aApi, aArc->dc, path, true);
}

void drawLine(wmfAPI *aApi, wmfDrawLine_t *aLine)
{
    const TkoWmfPlayer *self = player(aApi);
    QPainterPath path;
    path.moveTo(self->Map(aLine->from.x, aLine->from.y));
    path.lineTo(self->Map(aLine->to.x, aLine->to.y));
    drawPath(aApi, aLine->dc, path, false);
}

QPainterPath polyPath(wmfAPI *aApi, const wmfD_Coord *aPoints, unsigned aCount, bool aClosed)
{
    const TkoWmfPlayer *self = player(aApi);
    QPainterPath path;
    // A null or empty point list gives an empty path, on which drawPath still spends one item.
    if (!aPoints || aCount == 0)
        return path;
    path.moveTo(self->Map(aPoints[0].x, aPoints[0].y));
    for (unsigned i = 1; i < aCount; ++i)
        path.lineTo(self->Map(aPoints[i].x, aPoints[i].y));
    if (aClosed)
        path.closeSubpath();
    return path;
}

void polyLine(wmfAPI *aApi, wmfPolyLine_t *aLine)
{
    drawPath(aApi, aLine->dc, polyPath(aApi, aLine->pt, aLine->count, false), false);
}

void drawPolygon(wmfAPI *aApi, wmfPolyLine_t *aLine)
{
    drawPath(aApi, aLine->dc, polyPath(aApi, aLine->pt, aLine->count, true), true);
}

void drawPolyPolygon(wmfAPI *aApi, wmfPolyPoly_t *aPoly)
{
    QPainterPath path;
    // Each polygon becomes its own closed subpath of one path, so the fill rule decides how
    // overlaps fill.
    if (aPoly->pt && aPoly->count)
        for (unsigned i = 0; i < aPoly->npoly; ++i)
            path.addPath(polyPath(aApi, aPoly->pt[i], aPoly->count[i], true));
    drawPath(aApi, aPoly->dc, path, true);
}

void drawRectangle(wmfAPI *aApi, wmfDrawRectangle_t *aRectangle)
{
    const TkoWmfPlayer *self = player(aApi);
    QPainterPath path;
    const QRectF bounds = box(aApi, aRectangle->TL, aRectangle->BR);
    // Nonzero corner sizes give a rounded rectangle whose radii are half the corner width and
    // height, in pixels.
    if (aRectangle->width > 0 || aRectangle->height > 0)
        path.addRoundedRect(bounds, aRectangle->width * self->Scale() / 2, aRectangle->height * self->Scale() / 2);
    else
        path.addRect(bounds);
    drawPath(aApi, aRectangle->dc, path, true);
}

void ropDraw(wmfAPI *aApi, wmfROP_Draw_t *aDraw)
{
    TkoWmfPlayer *self = player(aApi);
    if (!self->Painter() || !aDraw->dc)
        return;
    QColor fill;
    // Only three raster operations are drawn, as plain fills of the rectangle cut to the image.
    // PATCOPY uses the current brush's colour, so a hatched brush fills solid; BLACKNESS and
    // WHITENESS use black and white. The others are logged.
    switch (aDraw->ROP) {
    case PATCOPY: {
        const QBrush current = brush(aDraw->dc);
        if (current.style() == Qt::NoBrush)
            return;
        fill = current.color();
        break;
    }
    case BLACKNESS: fill = Qt::black; break;
    case WHITENESS: fill = Qt::white; break;
    default: self->NotDrawn("raster operation"); return;
    }
    const QRectF bounds = box(aApi, aDraw->TL, aDraw->BR);
    if (!bounds.intersects(self->ImageRect()))
        return;
    self->Painter()->fillRect(bounds.intersected(self->ImageRect()), fill);
    self->DrewSomething();
}

void bitmapRead(wmfAPI *aApi, wmfBMP_Read_t *aRead)
{
    // Bitmaps aren't drawn; an empty bitmap tells the player there is none.
    aRead->bmp.width = 0;
    aRead->bmp.height = 0;
    aRead->bmp.data = nullptr;
    player(aApi)->NotDrawn("bitmap");
}

void bitmapDraw(wmfAPI *aApi, wmfBMP_Draw_t *) { player(aApi)->NotDrawn("bitmap"); }
void bitmapFree(wmfAPI *, wmfBMP *) {}

QString decodedText(const wmfFont *aFont, const char *aText)
{
    // strnlen caps the text at 65536 bytes. It is decoded in the font's charset, and a face that
    // IsSymbolFont accepts remaps the result from the Symbol encoding.
    const QByteArrayView bytes(aText, aText ? qsizetype(strnlen(aText, 65536)) : 0);
    QString text = koMetafileText::DecodeAnsi(bytes, aFont ? aFont->lfCharSet : 0);
    if (aFont && aFont->lfFaceName && koMetafileText::IsSymbolFont(QString::fromLatin1(aFont->lfFaceName)))
        text = koMetafileText::FromSymbolFont(text);
    return text;
}

koMetafileText::LogFont logFont(const wmfFont *aFont, double aHeight)
{
    koMetafileText::LogFont log;
    log.height = -aHeight; // the player hands over the character height
    if (!aFont)
        return log;
    log.weight = aFont->lfWeight;
    log.italic = aFont->lfItalic;
    log.underline = aFont->lfUnderline;
    log.strikeOut = aFont->lfStrikeOut;
    log.charset = aFont->lfCharSet;
    // The face name is read up to 64 bytes, decoded with charset 0 and trimmed.
    if (aFont->lfFaceName)
        log.faceName = koMetafileText::DecodeAnsi(
                           QByteArrayView(aFont->lfFaceName, qsizetype(strnlen(aFont->lfFaceName, 64))), 0)
                           .trimmed();
    return log;
}

void drawText(wmfAPI *aApi, wmfDrawText_t *aText)
{
    TkoWmfPlayer *self = player(aApi);
    if (!self->Painter())
        return;
    const wmfFont *font = aText->dc ? aText->dc->font : nullptr;
    const QString text = decodedText(font, aText->str);
    if (text.isEmpty() || !self->Spend(text.size()))
        return;
    // font_height is in the player's units; times Scale it is in pixels.
    const double height = aText->font_height * self->Scale();
    const double imageSide = std::max(self->ImageRect().width(), self->ImageRect().height());
    // Text taller than four times the longer image side plus 64 is logged and left out. Example:
    // on a 1000 x 800 image that limit is 4064 pixels. Text below half a pixel is skipped without
    // a log.
    if (!std::isfinite(height) || height > 4 * imageSide + 64) {
        self->NotDrawn("text larger than the picture");
        return;
    }
    if (height < 0.5)
        return;
    QFont qfont = koMetafileText::MakeFont(logFont(font, height));
    // A width ratio more than one percent away from 1 becomes a QFont stretch in percent, held to
    // 1..4000.
    if (aText->font_ratio > 0 && std::isfinite(aText->font_ratio) && std::abs(aText->font_ratio - 1) > 0.01)
        qfont.setStretch(std::clamp(int(std::lround(aText->font_ratio * 100)), 1, 4000));
    const QPointF origin = self->Map(aText->pt.x, aText->pt.y);
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || std::abs(origin.x()) > kMaxCoordinate
        || std::abs(origin.y()) > kMaxCoordinate)
        return;
    QPainter *painter = self->Painter();
    // The painter state is saved so that the translation, the rotation (the escapement in tenths
    // of a degree, negated) and the font stay local to this string.
    painter->save();
    painter->translate(origin);
    if (font)
        painter->rotate(-font->lfEscapement / 10.0);
    painter->setFont(qfont);
    const QFontMetricsF metrics(qfont, painter->device());
    // An opaque background fills the string's box first: from the ascent above the baseline, its
    // full advance wide and one line high.
    if (aText->dc && aText->dc->bgmode == OPAQUE)
        painter->fillRect(QRectF(0, -metrics.ascent(), metrics.horizontalAdvance(text), metrics.height()),
                          colour(aText->dc->bgcolor));
    painter->setPen(aText->dc ? colour(aText->dc->textcolor) : QColor(Qt::black));
    painter->drawText(QPointF(0, 0), text);
    painter->restore();
    self->DrewSomething();
}

void userData(wmfAPI *, wmfUserData_t *) {}

void regionPaint(wmfAPI *aApi, wmfPolyRectangle_t *aRegion)
{
    if (!aRegion->TL || !aRegion->BR)
        return;
    QPainterPath path;
    // Every rectangle of the region goes into one path, filled and outlined with the current brush
    // and pen.
    for (unsigned i = 0; i < aRegion->count; ++i)
        path.addRect(box(aApi, aRegion->TL[i], aRegion->BR[i]));
    drawPath(aApi, aRegion->dc, path, true);
}

void regionFrame(wmfAPI *aApi, wmfPolyRectangle_t *) { player(aApi)->NotDrawn("region frame"); }

void regionClip(wmfAPI *aApi, wmfPolyRectangle_t *aRegion)
{
    TkoWmfPlayer *self = player(aApi);
    if (!self->Painter())
        return;
    // An empty region or a missing corner list turns clipping off.
    if (aRegion->count == 0 || !aRegion->TL || !aRegion->BR) {
        self->Painter()->setClipping(false);
        return;
    }
    // The budget counts every rectangle, but at most 4096 are used. Each is cut to the image grown
    // by 2 pixels and aligned to whole pixels, and their union replaces the clip.
    if (!self->Spend(aRegion->count))
        return;
    const QRectF image = self->ImageRect().adjusted(-2, -2, 2, 2);
    QRegion region;
    for (unsigned i = 0; i < aRegion->count && i < 4096; ++i)
        region += box(aApi, aRegion->TL[i], aRegion->BR[i]).intersected(image).toAlignedRect();
    self->Painter()->setClipRegion(region);
}

// Widths for the player's text placement: of aText in aFont at one point, in points.
float stringWidth(wmfAPI *aApi, wmfFont *aFont, char *aText)
{
    Q_UNUSED(aApi);
    // The string is measured at height 100 and its width divided by 100, which gives the width per
    // unit of height.
    koMetafileText::LogFont log = logFont(aFont, 100);
    const QFont font = koMetafileText::MakeFont(log);
    const QFontMetricsF metrics(font);
    return float(metrics.horizontalAdvance(decodedText(aFont, aText)) / 100.0);
}

void mapFont(wmfAPI *, wmfFont *) {}

// libwmf's allocator hooks, bounded per picture.
void *allocate(void *aContext, size_t aSize) { return static_cast<TkoWmfPlayer *>(aContext)->Allocate(aSize); }
void *reallocate(void *aContext, void *aMemory, size_t aSize)
{
    return static_cast<TkoWmfPlayer *>(aContext)->Reallocate(aMemory, aSize);
}
void release(void *aContext, void *aMemory) { static_cast<TkoWmfPlayer *>(aContext)->Free(aMemory); }

} // namespace

TkoWmfPlayer::TkoWmfPlayer(QByteArrayView aBytes) : mBytes(aBytes)
{
}

TkoWmfPlayer::~TkoWmfPlayer() = default;

// The player that Play stores as user_data; every device callback reaches its state through it.
TkoWmfPlayer *TkoWmfPlayer::Of(wmfAPI *aApi)
{
    return static_cast<TkoWmfPlayer *>(aApi->user_data);
}

// libwmf calls this through options.function while it creates the API. It routes every device
// callback to this file's functions and installs the font hooks. When their memory can't be had,
// font_data is left unset and Play refuses the API.
void TkoWmfPlayer::Install(wmfAPI *aApi)
{
    auto *functions = static_cast<wmfFunctionReference *>(aApi->function_reference);
    functions->device_open = deviceNothing;
    functions->device_close = deviceNothing;
    functions->device_begin = deviceBegin;
    functions->device_end = deviceNothing;
    functions->flood_interior = floodFill;
    functions->flood_exterior = floodFill;
    functions->draw_pixel = drawPixel;
    functions->draw_pie = drawPie;
    functions->draw_chord = drawChord;
    functions->draw_arc = drawOpenArc;
    functions->draw_ellipse = drawEllipse;
    functions->draw_line = drawLine;
    functions->poly_line = polyLine;
    functions->draw_polygon = drawPolygon;
    functions->draw_polypolygon = drawPolyPolygon;
    functions->draw_rectangle = drawRectangle;
    functions->rop_draw = ropDraw;
    functions->bmp_draw = bitmapDraw;
    functions->bmp_read = bitmapRead;
    functions->bmp_free = bitmapFree;
    functions->draw_text = drawText;
    functions->udata_init = userData;
    functions->udata_copy = userData;
    functions->udata_set = userData;
    functions->udata_free = userData;
    functions->region_frame = regionFrame;
    functions->region_paint = regionPaint;
    functions->region_clip = regionClip;
    auto *fonts = static_cast<wmfFontData *>(wmf_malloc(aApi, sizeof(wmfFontData)));
    if (!fonts)
        return;
    fonts->map = mapFont;
    fonts->stringwidth = stringWidth;
    fonts->user_data = nullptr;
    aApi->font_data = fonts;
}

QSizeF TkoWmfPlayer::FrameSize(QByteArrayView aBytes)
{
    // Only a placeable header gives a frame: its signed corners over its units per inch, times 72.
    // Example: 0,0 to 2880,1440 at 1440 per inch gives 144 x 72 points. Zero units per inch, or a
    // size that isn't positive, gives an empty size.
    if (aBytes.size() < kPlaceableSize || dword(aBytes, 0) != kPlaceableKey)
        return {};
    const qint16 left = qint16(word(aBytes, 6)), top = qint16(word(aBytes, 8));
    const qint16 right = qint16(word(aBytes, 10)), bottom = qint16(word(aBytes, 12));
    const quint16 inch = word(aBytes, 14);
    if (inch == 0)
        return {};
    const double width = (double(right) - left) / inch * kPointsPerInch;
    const double height = (double(bottom) - top) / inch * kPointsPerInch;
    if (!(width > 0) || !(height > 0))
        return {};
    return QSizeF(width, height);
}

bool TkoWmfPlayer::Spend(qint64 aItems)
{
    // Each call counts at least one item. Once the total passes kMaxDrawnItems, the warning is
    // logged the first time and every later call returns false.
    mDrawnItems += std::max<qint64>(aItems, 1);
    if (mDrawnItems <= TkoMetafileRender::kMaxDrawnItems)
        return true;
    if (!mBudgetSpent)
        qWarning("WMF picture cut: more than %lld points and characters", qlonglong(TkoMetafileRender::kMaxDrawnItems));
    mBudgetSpent = true;
    return false;
}

// The picture's extent in the player's device units (points): a placeable file's frame, else the extent
// of what it draws. A frame that doesn't hold the drawing (its units not those of the records) gives way.
QRectF TkoWmfPlayer::DeviceFrame(_wmfAPI *aApi, const wmfD_Rect &aDrawn) const
{
    const QRectF drawn(QPointF(aDrawn.TL.x, aDrawn.TL.y), QPointF(aDrawn.BR.x, aDrawn.BR.y));
    const bool drawnValid = drawn.width() > 0 && drawn.height() > 0 && std::isfinite(drawn.width())
        && std::isfinite(drawn.height());
    float width = 0;
    float height = 0;
    const quint16 inch = word(mPlayed, 14);
    // wmf_size gives the frame in header units, converted here to points.
    if (dword(mPlayed, 0) == kPlaceableKey && inch > 0 && wmf_size(aApi, &width, &height) == wmf_E_None) {
        const QRectF frame(0, 0, double(width) / inch * kPointsPerInch, double(height) / inch * kPointsPerInch);
        // The frame is kept when, grown by a quarter of its size on each side, it holds the drawn
        // extent. Example: a 100 x 50 point frame accepts drawings within -25..125 by -12.5..62.5.
        const bool holds = !drawnValid || frame.adjusted(-frame.width() / 4, -frame.height() / 4, frame.width() / 4,
                                                         frame.height() / 4).contains(drawn);
        if (frame.width() > 0 && frame.height() > 0 && holds)
            return frame;
    }
    // Otherwise the drawn extent is used, or an empty rectangle, on which Play gives up.
    return drawnValid ? drawn : QRectF();
}

// Each block carries its size in front, so the total stays known.
void *TkoWmfPlayer::Allocate(size_t aSize)
{
    // The prefix is the strictest fundamental alignment, so the pointer after it stays aligned;
    // the size is stored in its first bytes.
    constexpr size_t prefix = alignof(std::max_align_t);
    // Both the single request and the running total are held to kMaxWmfMemory, and the flag set
    // here is logged after the play. A failure of malloc returns null without setting it.
    if (aSize > size_t(TkoMetafileRender::kMaxWmfMemory) || mAllocated + qsizetype(aSize) > TkoMetafileRender::kMaxWmfMemory) {
        mOutOfMemory = true;
        return nullptr;
    }
    auto *block = static_cast<char *>(std::malloc(aSize + prefix));
    if (!block)
        return nullptr;
    memcpy(block, &aSize, sizeof aSize);
    mAllocated += qsizetype(aSize);
    return block + prefix;
}

void *TkoWmfPlayer::Reallocate(void *aMemory, size_t aSize)
{
    // A null pointer allocates, as realloc does.
    if (!aMemory)
        return Allocate(aSize);
    constexpr size_t prefix = alignof(std::max_align_t);
    char *block = static_cast<char *>(aMemory) - prefix;
    size_t old = 0;
    memcpy(&old, block, sizeof old);
    // The new total counts the block's new size in place of its old one; on refusal the old block
    // is left as it was.
    if (aSize > size_t(TkoMetafileRender::kMaxWmfMemory)
        || mAllocated - qsizetype(old) + qsizetype(aSize) > TkoMetafileRender::kMaxWmfMemory) {
        mOutOfMemory = true;
        return nullptr;
    }
    auto *grown = static_cast<char *>(std::realloc(block, aSize + prefix));
    if (!grown)
        return nullptr;
    // realloc moves the whole block with its prefix; the size is written again at its front.
    memcpy(grown, &aSize, sizeof aSize);
    mAllocated += qsizetype(aSize) - qsizetype(old);
    return grown + prefix;
}

void TkoWmfPlayer::Free(void *aMemory)
{
    if (!aMemory)
        return;
    constexpr size_t prefix = alignof(std::max_align_t);
    char *block = static_cast<char *>(aMemory) - prefix;
    size_t old = 0;
    memcpy(&old, block, sizeof old);
    // The size in the prefix is taken off the running total before the block is released.
    mAllocated -= qsizetype(old);
    std::free(block);
}

// libwmf's SAVEDC starts the new state without some settings of the old one (the text alignment among
// them, which puts every later line of text off its baseline); the copy restates them after each SAVEDC.
void TkoWmfPlayer::Restate(quint16 aFunction, QByteArrayView aRecord)
{
    // Bound on how many nested SaveDC states are remembered.
    constexpr size_t kMaxSaved = 1024;
    switch (aFunction) {
    case SetTextAlign:
    case SetTextColour:
    case SetBackColour:
    case SetBackMode:
    case SetPolyFillMode:
        // Only the latest record of each setting function is kept.
        mSettings[aFunction] = aRecord.toByteArray();
        return;
    case SaveDc:
        if (mSavedSettings.size() < kMaxSaved)
            mSavedSettings.push_back(mSettings);
        // The SaveDC record is already in the copy; the remembered settings follow it, so the new
        // state starts with them.
        for (const auto &[function, record] : mSettings)
            mPlayed.append(record);
        return;
    case RestoreDc: {
        // The argument is signed. A negative one counts back from the newest saved state, a
        // positive one names an absolute level, and a record without it counts as -1. Example with
        // three states saved: -1 gives level 2 and keeps states 0 and 1; 1 gives level 0 and
        // empties the stack.
        const qint64 relative = aRecord.size() >= 8 ? qint16(word(aRecord, 6)) : -1;
        const qint64 level = relative < 0 ? qint64(mSavedSettings.size()) + relative : relative - 1;
        if (level >= 0 && level < qint64(mSavedSettings.size())) {
            mSettings = mSavedSettings[size_t(level)];
            mSavedSettings.resize(size_t(level));
        }
        return;
    }
    default:
        return;
    }
}

// GDI objects in a metafile are numbered by the lowest free place in its object table, and writers (such as
// LibreOffice) delete the pen or brush that a saved state still holds. libwmf frees the object then, and
// restoring the state brings back freed memory. The copy therefore deletes nothing: every object keeps a
// place of its own, and the records that name objects are renumbered to those places. False when the
// record names no object and is left out.
bool TkoWmfPlayer::Renumber(quint16 aFunction, QByteArray &aRecord)
{
    auto creates = [](quint16 aFunction) {
        return aFunction == CreatePen || aFunction == CreateBrush || aFunction == CreateFont
            || aFunction == CreatePalette || aFunction == CreatePatternBrush || aFunction == DibCreatePatternBrush
            || aFunction == CreateRegion;
    };
    if (creates(aFunction)) {
        // A creation takes the lowest free writer slot, as writers number objects, and maps it to
        // mObjectCount, a place that is never reused.
        const auto free = std::find(mWriterObjects.begin(), mWriterObjects.end(), -1);
        if (free == mWriterObjects.end())
            mWriterObjects.push_back(mObjectCount);
        else
            *free = mObjectCount;
        ++mObjectCount;
        return true;
    }
    // Rewrites the handle word aWord of the parameters (after the 6-byte record head) with the
    // object's own place. It fails on a short record or on a slot that is unknown or deleted.
    auto rename = [&](qsizetype aWord) {
        const qsizetype at = 6 + aWord * 2;
        if (aRecord.size() < at + 2)
            return false;
        const quint16 writer = word(aRecord, at);
        if (writer >= mWriterObjects.size() || mWriterObjects[writer] < 0)
            return false;
        qToLittleEndian<quint16>(quint16(mWriterObjects[writer]), aRecord.data() + at);
        return true;
    };
    switch (aFunction) {
    case DeleteObject: {
        // Only the writer's slot is freed, so a later creation can take its number; the record
        // itself is left out of the copy.
        const quint16 writer = aRecord.size() >= 8 ? word(aRecord, 6) : 0xffff;
        if (writer < mWriterObjects.size())
            mWriterObjects[writer] = -1;
        return false;
    }
    case SelectObject:
    case SelectPalette:
    case SelectClipRegion:
    case InvertRegion:
    case PaintRegion:
        return rename(0);
    case FillRegion:
    case FrameRegion:
        // These records name a region and a brush, and both must be known.
        return rename(0) && rename(1);
    default:
        // Records that name no object are kept as they are.
        return true;
    }
}

// Metafiles kept in RTF come without the placeable header that gives the picture's frame; the player then
// knows only the extent of what is drawn, and a margin of the picture would be lost and its shape changed.
// The copy gets a placeable header whose frame is the metafile's window, in units of 1/1440 inch.
bool TkoWmfPlayer::PrependFrame(QPoint aOrigin, QSize aExtent)
{
    // Right and bottom are summed in 64 bits and must fit a signed 16-bit field.
    const qint64 right = qint64(aOrigin.x()) + aExtent.width();
    const qint64 bottom = qint64(aOrigin.y()) + aExtent.height();
    if (aExtent.width() <= 0 || aExtent.height() <= 0 || right > 32767 || bottom > 32767)
        return false;
    QByteArray place(kPlaceableSize, '\0');
    qToLittleEndian<quint32>(kPlaceableKey, place.data());
    qToLittleEndian<qint16>(qint16(aOrigin.x()), place.data() + 6);
    qToLittleEndian<qint16>(qint16(aOrigin.y()), place.data() + 8);
    qToLittleEndian<qint16>(qint16(right), place.data() + 10);
    qToLittleEndian<qint16>(qint16(bottom), place.data() + 12);
    qToLittleEndian<quint16>(1440, place.data() + 14);
    // The checksum is the XOR of the ten 16-bit words before it.
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= word(place, i * 2);
    qToLittleEndian<quint16>(checksum, place.data() + 20);
    mPlayed.prepend(place);
    return true;
}

// Builds mPlayed, the copy libwmf plays. It returns false only when the headers aren't those of a
// WMF picture; later records that are damaged or not drawn are dropped, or end the copy.
bool TkoWmfPlayer::Sanitise(QString &aReason)
{
    qsizetype headerAt = 0;
    // A placeable header moves the standard header 22 bytes in.
    const bool placeable = mBytes.size() >= 4 && dword(mBytes, 0) == kPlaceableKey;
    if (placeable)
        headerAt = kPlaceableSize;
    if (mBytes.size() < headerAt + kHeaderSize) {
        aReason = QStringLiteral("not a WMF picture");
        return false;
    }
    const quint16 type = word(mBytes, headerAt);
    const quint16 headerWords = word(mBytes, headerAt + 2);
    const quint16 version = word(mBytes, headerAt + 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x300 && version != 0x100)) {
        aReason = QStringLiteral("not a WMF picture");
        return false;
    }
    // The copy starts with the headers. A placeable header that gives 0 units per inch gets 1440,
    // and its checksum is recomputed either way.
    mPlayed = QByteArray(mBytes.data(), headerAt + kHeaderSize);
    if (placeable) {
        char *place = mPlayed.data();
        if (word(mPlayed, 14) == 0)
            qToLittleEndian<quint16>(1440, place + 14);
        quint16 checksum = 0;
        for (int i = 0; i < 10; ++i)
            checksum ^= word(mPlayed, i * 2);
        qToLittleEndian<quint16>(checksum, place + 20);
    }
    qsizetype offset = headerAt + kHeaderSize;
    std::optional<QPoint> windowOrg;
    std::optional<QSize> windowExt;
    // Starts at 3 words, the smallest record size accepted.
    quint32 largest = 3;
    int records = 0;
    bool ended = false;
    std::map<QByteArray, int> dropped;
    while (offset + 6 <= mBytes.size()) {
        // Each record starts with its size in 16-bit words (a 32-bit field) and its function. A
        // size below 3, or one running past the end, stops the copy there.
        const quint32 words = dword(mBytes, offset);
        const quint16 function = word(mBytes, offset + 4);
        if (words < 3 || qint64(words) * 2 > mBytes.size() - offset) {
            qWarning("WMF picture cut at byte %lld: a record's size runs past the end", qlonglong(offset));
            break;
        }
        if (++records > TkoMetafileRender::kMaxRecords) {
            qWarning("WMF picture cut after %d records", TkoMetafileRender::kMaxRecords);
            break;
        }
        const QByteArrayView record = mBytes.sliced(offset, qsizetype(words) * 2);
        offset += record.size();
        if (function == EndOfFile) {
            ended = true;
            break;
        }
        switch (function) {
        case Escape:
            continue; // comments and private data of the writing program
        case BitBlt:
        case StretchBlt:
        case DibBitBlt:
        case DibStretchBlt:
        case SetDibToDevice:
        case StretchDib:
            ++dropped["bitmap"];
            continue;
        default:
            break;
        }
        // Parameters start after the 6-byte record head.
        if (!parametersFit(function, record.sliced(6))) {
            ++dropped[QByteArray("damaged record 0x") + QByteArray::number(function, 16)];
            continue;
        }
        QByteArray kept = record.toByteArray();
        // Renumber may rewrite kept; Restate gets the record as read. A record Renumber leaves out
        // is not copied.
        if (!Renumber(function, kept))
            continue;
        if (mObjectCount > kMaxObjects) {
            qWarning("WMF picture cut at byte %lld: more than %d objects", qlonglong(offset), kMaxObjects);
            break;
        }
        // The first window origin and extent are kept for PrependFrame; their parameters give y
        // first, then x.
        if (function == SetWindowOrg && !windowOrg && kept.size() >= 10)
            windowOrg = QPoint(qint16(word(kept, 8)), qint16(word(kept, 6)));
        if (function == SetWindowExt && !windowExt && kept.size() >= 10)
            windowExt = QSize(qint16(word(kept, 8)), qint16(word(kept, 6)));
        mPlayed.append(kept);
        largest = std::max(largest, words);
        Restate(function, record);
    }
    if (!ended && offset < mBytes.size())
        qWarning("WMF picture read up to byte %lld of %lld", qlonglong(offset), qlonglong(mBytes.size()));
    // An end record of 3 words closes the copy whether or not the source had one.
    static constexpr char endRecord[6] = {3, 0, 0, 0, 0, 0};
    mPlayed.append(endRecord, sizeof endRecord);
    for (const auto &[what, count] : dropped)
        mNotDrawn[what] += count;
    // When PrependFrame refuses the extent, headerAt stays 0 and the picture plays without a
    // frame.
    if (!placeable && windowExt)
        headerAt = PrependFrame(windowOrg.value_or(QPoint()), *windowExt) ? kPlaceableSize : 0;
    // The header is made to tell the truth about the records kept.
    char *header = mPlayed.data() + headerAt;
    // The size in words is counted from the standard header on. The object count is at least 1,
    // the largest record at least kMinRecordBuffer words, and the last header word 0.
    const qsizetype totalWords = (mPlayed.size() - headerAt) / 2;
    qToLittleEndian<quint32>(quint32(totalWords), header + 6);
    qToLittleEndian<quint16>(quint16(std::max(mObjectCount, 1)), header + 10);
    qToLittleEndian<quint32>(std::max(largest, kMinRecordBuffer), header + 12);
    qToLittleEndian<quint16>(0, header + 16);
    // Appended after the header is written, so the header's sizes leave the padding out.
    mPlayed.append(QByteArray(kTailPadding, '\0'));
    return true;
}

bool TkoWmfPlayer::Play(QImage &aImage, QString &aReason)
{
    if (!Sanitise(aReason))
        return false;
    mImageRect = QRectF(QPointF(0, 0), aImage.size());

    wmfAPI_Options options{};
    options.context = this;
    options.malloc = allocate;
    options.realloc = reallocate;
    options.free = release;
    options.function = &TkoWmfPlayer::Install;
    // Allocation goes through this player and Install sets the callbacks; nonfatal errors are
    // ignored, and libwmf's error and debug output is turned off.
    const unsigned long flags = WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR
        | WMF_OPT_NO_DEBUG;
    wmfAPI *api = nullptr;
    if (wmf_lite_create(&api, flags, &options) != wmf_E_None || !api || !api->font_data) {
        if (api)
            wmf_lite_destroy(api);
        aReason = QStringLiteral("the WMF player could not start");
        return false;
    }
    api->user_data = this;
    // libwmf gets the copy without its padding, which stays readable past the end.
    const qsizetype length = mPlayed.size() - kTailPadding;
    wmfD_Rect bounds{};
    bool scanned = false;
    bool framed = false;
    bool played = false;
    // The copy is scanned once for the drawn extent, then played. The painter lives only during
    // the play, and mPainter is cleared before the painter ends, so callbacks outside the play
    // draw nothing.
    if (wmf_mem_open(api, reinterpret_cast<unsigned char *>(mPlayed.data()), long(length)) == wmf_E_None
        && wmf_scan(api, 0, &bounds) == wmf_E_None) {
        scanned = true;
        const QRectF frame = DeviceFrame(api, bounds);
        framed = !frame.isEmpty();
        if (framed) {
            // mDevice moves the frame's corner to the origin and scales the frame onto the image.
            // mScale is the geometric mean of the two scales. Example: a 144 x 72 point frame on a
            // 288 x 144 image gives 2 and 2, so Scale is 2.
            mDevice = QTransform::fromTranslate(-frame.left(), -frame.top())
                * QTransform::fromScale(mImageRect.width() / frame.width(), mImageRect.height() / frame.height());
            mScale = std::sqrt(std::abs(mDevice.determinant()));
            QPainter painter(&aImage);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            mPainter = &painter;
            // A play that ends in an error still counts when something was drawn before it.
            played = wmf_play(api, 0, &bounds) == wmf_E_None || mDrewSomething;
            mPainter = nullptr;
        }
    }
    // The error is read before the API is destroyed.
    const wmf_error_t error = api->err;
    wmf_lite_destroy(api);
    if (mOutOfMemory)
        qWarning("WMF picture cut: the player needed more than %lld bytes", qlonglong(TkoMetafileRender::kMaxWmfMemory));
    if (!mNotDrawn.empty()) {
        QStringList names;
        for (const auto &[what, count] : mNotDrawn)
            names << QStringLiteral("%1 (%2x)").arg(QString::fromLatin1(what)).arg(count);
        qWarning("WMF records not drawn: %s", qUtf8Printable(names.join(QLatin1String(", "))));
    }
    if (!played || !mDrewSomething) {
        // A failed scan, or a framed play that failed, is reported as a damaged record; no frame
        // means nothing to size; otherwise nothing visible was drawn.
        if (!scanned || (framed && !played))
            aReason = QStringLiteral("the WMF player stopped at a damaged record (libwmf error %1)").arg(int(error));
        else if (!framed)
            aReason = QStringLiteral("the WMF picture has no size: it has no frame and draws nothing");
        else
            aReason = QStringLiteral("the WMF picture draws nothing that can be shown");
        return false;
    }
    return true;
}
