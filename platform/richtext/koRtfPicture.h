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
class TkoRtfPicture
{
public:
    enum class Format { Unknown, Png, Jpeg, Gif, Bmp, Dib, Emf, Wmf, MacPict, WindowsBitmap };

    static Format Recognise(const QByteArray &aBytes, TkoRtfPictureSource::Tag aTag);
    static TkoRtfPicture Decode(const TkoRtfPictureSource &aSource);
    // A grey framed box shown for pictures that can't be drawn here (Macintosh pictures, broken data).
    static QImage Placeholder();

    QImage image;           // always set: the decoded or drawn picture, or the placeholder
    QByteArray keptData;    // the original bytes when they could not be decoded but are worth keeping
    QString kind;           // "wmf", "emf", "pict" for keptData
    double widthPoints = 0;
    double heightPoints = 0;
    int goalWidthTwips = 0;
    int goalHeightTwips = 0;

private:
    static QImage DecodeDib(const QByteArray &aBytes);
    static QImage DecodeWindowsBitmap(const TkoRtfPictureSource &aSource);
    void ComputeSize(const TkoRtfPictureSource &aSource, bool aMetafile);
    // Draws keptData (WMF, EMF) at the shown size; the image stays null when it can't be drawn.
    void DrawMetafile();
};
