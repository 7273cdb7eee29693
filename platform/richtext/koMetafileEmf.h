#pragma once

#include "koMetafileText.h"

#include <QByteArrayView>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QSizeF>
#include <QTransform>

#include <map>
#include <set>
#include <vector>

// Plays the records of an enhanced metafile (EMF) onto an image. Each record is checked by libuemf
// (size and inner offsets) before it is read; records this painter doesn't draw are counted and named in
// one log line at the end. EMF+ records kept in comments are skipped: the files that carry them (dual
// mode, as LibreOffice and Office write) draw the same picture with plain records too.
class TkoEmfPlayer
{
public:
    explicit TkoEmfPlayer(QByteArrayView aBytes);

    bool Play(QImage &aImage, QString &aReason);

    // The picture frame in points, from the header; empty when the header has none.
    static QSizeF FrameSize(QByteArrayView aBytes);

private:
    struct Pen
    {
        bool none = false;
        double width = 0;     // logical units; 0 draws one device pixel
        bool cosmetic = true;
        Qt::PenStyle style = Qt::SolidLine;
        Qt::PenCapStyle cap = Qt::RoundCap;
        Qt::PenJoinStyle join = Qt::RoundJoin;
        QColor color = Qt::black;
    };
    struct Brush
    {
        bool none = false;
        Qt::BrushStyle style = Qt::SolidPattern;
        QColor color = Qt::white;
    };
    struct Object
    {
        enum class Kind { Pen, Brush, Font, Other } kind = Kind::Other;
        Pen pen;
        Brush brush;
        koMetafileText::LogFont font; // height in logical units
        int escapement = 0;           // tenths of a degree
    };
    struct Dc
    {
        QTransform world;
        int mapMode = 1;
        QPointF windowOrg, viewportOrg;
        QSizeF windowExt{1, 1}, viewportExt{1, 1};
        Pen pen;
        Brush brush;
        Object font;
        QColor textColor = Qt::black;
        QColor backColor = Qt::white;
        bool opaqueBackground = true;
        quint32 textAlign = 0;
        Qt::FillRule fillRule = Qt::OddEvenFill;
        bool clockwiseArcs = false;
        QPointF position;       // logical units
        bool clipped = false;
        QRegion clip;           // image pixels
    };

    static bool Ignored(quint32 aType);
    static bool Read(quint32 aType);
    static bool Reasonable(const QRectF &aBounds);
    bool ReadHeader(QString &aReason);
    void PlayRecord(const char *aRecord, quint32 aType, quint32 aSize);
    bool PlayState(const char *aRecord, quint32 aType, quint32 aSize);
    bool PlayObject(const char *aRecord, quint32 aType, quint32 aSize);
    bool PlayShape(const char *aRecord, quint32 aType, quint32 aSize);
    bool PlayPoly(const char *aRecord, quint32 aType, quint32 aSize);
    bool PlayPath(const char *aRecord, quint32 aType);
    bool PlayClip(const char *aRecord, quint32 aType, quint32 aSize);
    bool PlayText(const char *aRecord, quint32 aType, quint32 aSize);
    bool PlayBlit(const char *aRecord, quint32 aType, quint32 aSize);

    void SelectStockObject(quint32 aHandle);
    void SetWorldTransform(const QTransform &aTransform, quint32 aMode);
    QTransform PageTransform() const;
    QTransform Full() const { return mDc.world * PageTransform() * mDevice; }
    double LogicalToImage(double aLength) const;

    // Adds aPath (logical units) to the open path, or draws it; aFill says whether the shape is filled.
    void Emit(const QPainterPath &aPath, bool aFill);
    void DrawImagePath(const QPainterPath &aPath, bool aFill, bool aStroke);
    void DrawText(QPointF aReference, const QString &aText, const std::vector<double> &aAdvances, quint32 aOptions,
                  const QRectF *aRect);
    QPen ImagePen() const;
    QBrush ImageBrush() const;
    bool Spend(qint64 aItems);
    void ApplyClip();
    void NotDrawn(quint32 aType);

    QByteArrayView mBytes;
    QPainter *mPainter = nullptr;
    QTransform mDevice;         // reference device pixels -> image pixels
    double mPixelsPerMmX = 1, mPixelsPerMmY = 1;
    QRectF mImageRect;
    Dc mDc;
    std::vector<Dc> mSaved;
    std::map<quint32, Object> mObjects;
    bool mInPath = false;
    QPainterPath mPath;         // image pixels
    QPointF mPathStart;
    qint64 mDrawnItems = 0;
    bool mDrewSomething = false;
    bool mBudgetSpent = false;
    std::map<quint32, int> mNotDrawn;
};
