#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QPainter>
#include <QSizeF>
#include <QTransform>

#include <map>
#include <vector>

struct _wmfAPI;
struct _wmfD_Rect;

// Plays a Windows metafile (WMF) onto an image through libwmf's player ("lite" library) with a painter
// device of our own. The records are walked and checked first: a copy that holds only records lying
// wholly inside the file, with a header that tells their true sizes, is what the player reads, so a
// damaged or hostile header can't make it read past the bytes or reserve memory they don't justify.
// The player's own allocations go through a bounded allocator.
class TkoWmfPlayer
{
public:
    explicit TkoWmfPlayer(QByteArrayView aBytes);
    ~TkoWmfPlayer();

    bool Play(QImage &aImage, QString &aReason);

    // The frame of a placeable metafile in points; empty for a file without the placeable header.
    static QSizeF FrameSize(QByteArrayView aBytes);

    // Device-layer entry points (called by libwmf through plain function pointers).
    static void Install(_wmfAPI *aApi);
    static TkoWmfPlayer *Of(_wmfAPI *aApi);
    QPainter *Painter() const { return mPainter; }
    QPointF Map(float aX, float aY) const { return mDevice.map(QPointF(aX, aY)); }
    double Scale() const { return mScale; }
    QRectF ImageRect() const { return mImageRect; }
    void DrewSomething() { mDrewSomething = true; }
    void NotDrawn(const char *aWhat) { ++mNotDrawn[aWhat]; }
    bool Spend(qint64 aItems);
    void *Allocate(size_t aSize);
    void *Reallocate(void *aMemory, size_t aSize);
    void Free(void *aMemory);

private:
    bool Sanitise(QString &aReason);
    void Restate(quint16 aFunction, QByteArrayView aRecord);
    bool Renumber(quint16 aFunction, QByteArray &aRecord);
    bool PrependFrame(QPoint aOrigin, QSize aExtent);
    QRectF DeviceFrame(_wmfAPI *aApi, const _wmfD_Rect &aDrawn) const;

    QByteArrayView mBytes;
    QByteArray mPlayed;       // the checked copy the player reads
    QPainter *mPainter = nullptr;
    QTransform mDevice;       // libwmf device units -> image pixels
    double mScale = 1;
    QRectF mImageRect;
    qsizetype mAllocated = 0;
    bool mOutOfMemory = false;
    qint64 mDrawnItems = 0;
    bool mBudgetSpent = false;
    bool mDrewSomething = false;
    std::map<QByteArray, int> mNotDrawn;
    // Settings restated after each SAVEDC in the copy, with the stack of saved ones (see Sanitise).
    std::map<quint16, QByteArray> mSettings;
    std::vector<std::map<quint16, QByteArray>> mSavedSettings;
    // The writer's object table: for each of its places, our place of the object there, or -1 when free.
    std::vector<int> mWriterObjects;
    int mObjectCount = 0;
};
