#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

// The bytes and sizes of one RTF {\pict} group as they are read.
struct TkoRtfPictureSource
{
    enum class Tag { None, Png, Jpeg, Dib, WindowsBitmap, WindowsMetafile, Emf, MacPict };

    void AppendHex(QByteArrayView aText);
    void AppendBinary(QByteArrayView aBytes);

    QByteArray bytes;
    int pendingNibble = -1;
    Tag tag = Tag::None;
    int width = 0;  // \picw: pixels for bitmaps, 0.01 mm for metafiles
    int height = 0; // \pich
    int goalWidthTwips = 0;  // \picwgoal
    int goalHeightTwips = 0; // \pichgoal
    int scaleX = 100;        // \picscalex, percent
    int scaleY = 100;
    int bitsPerPixel = 0;    // \picbpp (windows bitmaps)
    int bytesPerLine = 0;    // \picwbpl (windows bitmaps)
};

// A picture decoded from its bytes. The format is recognised from the bytes; the RTF tag is only trusted for
// the old Macintosh picture and the windows device bitmap, which carry no signature of their own.
//
// Pictures are decoded at no more than twice their shown size (at 96 pixels per inch), and a document's
// pictures share one budget of decoded pixels, so that a few kilobytes of pictures that compress well can't
// take gigabytes. A picture past the budget is kept as its bytes, shown as the placeholder, with a log line.
class TkoRtfPicture
{
public:
    enum class Format { Unknown, Png, Jpeg, Gif, Bmp, Dib, Emf, Wmf, MacPict, WindowsBitmap };

    static Format Recognise(const QByteArray &aBytes, TkoRtfPictureSource::Tag aTag);
    // Decodes the picture, taking what it costs from aPixelBudget (which may run below zero only by a
    // windows device bitmap, whose pixels are its own data).
    static TkoRtfPicture Decode(const TkoRtfPictureSource &aSource, qint64 &aPixelBudget);
    // A grey framed box shown for pictures that can't be drawn here (Macintosh pictures, broken data).
    static QImage Placeholder();

    // The decoded or drawn picture, or the placeholder; null only for a metafile that shows nothing (no bytes,
    // or no size), which the text leaves out.
    QImage image;
    // The original bytes: of every PNG and JPEG picture, of metafiles, and of other pictures not decoded for
    // the budget. Empty for pictures that live only in the image.
    QByteArray keptData;
    QString kind;           // of keptData: "png", "jpeg", "wmf", "emf", "pict", or "image" (any other format)
    double widthPoints = 0;
    double heightPoints = 0;
    int goalWidthTwips = 0;
    int goalHeightTwips = 0;

private:
    static QByteArray BmpFileOfDib(const QByteArray &aBytes);
    static bool IsEmptyMetafile(const TkoRtfPictureSource &aSource, Format aFormat);
    static QImage DecodeWindowsBitmap(const TkoRtfPictureSource &aSource);
    static qint64 DecodingCost(const QByteArray &aFormat, QSize aFull, QSize aTarget);
    void DecodeRaster(const TkoRtfPictureSource &aSource, const QByteArray &aBytes, const QString &aKind,
                      qint64 &aPixelBudget);
    QSize DecodedSize(QSize aFull) const;
    void LeaveUndecoded(const QByteArray &aBytes, QSize aFull, qint64 aPixelBudget);
    void ComputeSize(const TkoRtfPictureSource &aSource, bool aMetafile, QSize aPixels);
    // Draws keptData (WMF, EMF) at the shown size; the image stays null when it can't be drawn.
    void DrawMetafile();
};
