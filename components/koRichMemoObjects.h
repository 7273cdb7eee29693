#pragma once

#include "koCompExport.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextFormat>

class QIODevice;
class QTextCursor;
class QTextDocument;

// The bytes of an OLE object as its container stored them, kept byte for byte.
class KOCOMP_EXPORT TkoOleSourceStream
{
public:
    // The held bytes := the rest of aStream.
    void ReadData(QIODevice &aStream);
    // Writes the held bytes whole.
    void WriteData(QIODevice &aStream) const;
    bool Empty() const { return m_data.isEmpty(); }
    // Clears the held bytes, then copies the source's when it has any.
    void Assign(const TkoOleSourceStream &aSource);

    const QByteArray &Data() const { return m_data; }
    void SetData(const QByteArray &aData) { m_data = aData; }

private:
    QByteArray m_data;
};

// A picture inside a rich text: one image character of the document (see koRichTextObjects.h) whose picture
// is decoded by its content, whatever its file extension says.
class KOCOMP_EXPORT TkoWPImage
{
public:
    // The file extensions offered for pictures, upper case with the dot.
    static const QStringList &FileExtensions();
    // The kind of data the picture is written as in the stored text.
    static QString CurrentExt() { return QStringLiteral("PNG"); }
    // Decodes picture bytes by their content; a null image when they are no picture Qt reads.
    static QImage Decode(const QByteArray &aBytes);
    // Inserts the picture at the cursor, at its size at 96 pixels per inch. False (nothing inserted) for a null
    // picture.
    static bool Insert(QTextCursor &aCursor, const QImage &aPicture);
    static bool Insert(QTextCursor &aCursor, const QByteArray &aBytes) { return Insert(aCursor, Decode(aBytes)); }

    // What inserting a picture file did.
    struct FileInsert
    {
        bool Inserted = false;
        // The picture had more pixels than its page needs and was scaled down to Stored.
        bool Scaled = false;
        QSize Original;
        QSize Stored;
    };
    // A page shows a picture at most MaxShownWidthCm x MaxShownHeightCm (the text area of an A4 page); a larger
    // one is shown smaller, keeping its proportions. Its pixels are kept up to MaxDotsPerInch of that shown size
    // (2008 x 2835 pixels at the most); a picture with more is scaled down once, here, and kept as JPEG (PNG
    // when it came as PNG or is transparent). A JPEG or PNG file that needs no scaling keeps its bytes as they
    // came, so the stored text holds the file itself; other formats are kept as PNG.
    static constexpr double MaxShownWidthCm = 17;
    static constexpr double MaxShownHeightCm = 24;
    static constexpr int MaxDotsPerInch = 300;
    static FileInsert InsertFile(QTextCursor &aCursor, const QByteArray &aFileBytes);
};

// An OLE object inside a rich text: its class name and container bytes, kept byte for byte, and the picture it
// is shown by. Linux has no OLE, so the object can be kept, shown, copied and written back, not opened.
class KOCOMP_EXPORT TkoOleImage
{
public:
    TkoOleImage() = default;
    // The object held by an image character of a document (the format of a TkoOleImage object).
    TkoOleImage(const QTextImageFormat &aFormat, const QTextDocument &aDocument);

    static bool IsOleImage(const QTextFormat &aFormat);
    static QString CurrentExt() { return QStringLiteral("OLE"); }

    QString OleClassName;
    TkoOleSourceStream OleSourceStream;
    // The picture the object is shown by; for a metafile the kept bytes (Metafile, MetafileKind "wmf" or "emf")
    // are written back and Picture is what stands in for them on screen.
    QImage Picture;
    QByteArray Metafile;
    QString MetafileKind;
    // The shown size in twips (1/1440 inch).
    int WidthTwips = 0;
    int HeightTwips = 0;

    // Inserts the object at the cursor. False (nothing inserted) without class name or bytes.
    bool Insert(QTextCursor &aCursor) const;
    // Takes the object's extent in hundredths of a millimetre as its size.
    void SetExtent(int aWidth, int aHeight);

    static int ExtentToTwips(int aHundredthsOfMm);
    static int ExtentToPixels(int aHundredthsOfMm, int aPixelsPerInch);
};

// The character format for text typed or inserted where aFormat stands: without what makes a picture's format
// a picture (text inserted right after a picture in its format would become another copy of the picture).
KOCOMP_EXPORT QTextCharFormat koTextFormat(const QTextCharFormat &aFormat);

// The image characters of a document that hold pictures or objects, in the order of the text.
KOCOMP_EXPORT QList<QTextImageFormat> koDocumentObjects(const QTextDocument &aDocument);
