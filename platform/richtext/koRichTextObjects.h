#pragma once

#include <QTextFormat>

// How pictures and embedded objects of stored rich text are held in a QTextDocument.
//
// Every picture or object is one image character (QTextImageFormat). Its name() is the URL of an
// ImageResource that the reader adds to the document (QTextDocument::addResource) holding the decoded
// picture (metafiles drawn at their shown size), or a placeholder picture when the data can't be shown. width()/height() are the
// shown size in points; the properties below keep what the document must write back unchanged. The reader
// names its resources "korichtext:image/1", "korichtext:image/2", ... in the order of the text.
//
// In RTF a picture object (class "TkoWPImage") is a {\pict ...} group; an OLE object (class "TkoOleImage")
// is an {\object ...} group with {\*\objclass <OleClassName>}, {\*\objdata <the bytes of "Data">} and a
// {\result {\pict ...}} picture of the object.
namespace koRichText {

enum ObjectProperty {
    // QString: "TkoWPImage" or "TkoOleImage".
    ObjectClass = QTextFormat::UserProperty + 0x4B00,
    // QString: the OLE class name of a TkoOleImage (e.g. "Equation.3").
    OleClassName,
    // QByteArray: the OLE object's binary "Data", kept byte for byte.
    OleData,
    // QByteArray: picture bytes kept as they came: metafiles (shown alone or as the picture of an OLE object,
    // drawn into the image resource), PNG and JPEG pictures, and a picture of another format left undecoded
    // because the text's pictures passed their budget of decoded pixels; empty when the picture lives only in
    // the image resource.
    PictureData,
    // QString: the kind of PictureData: "wmf", "emf", "pict", "png", "jpeg", "image" (another format Qt
    // reads) or empty.
    PictureKind,
    // int: the picture's intended size in twips (\picwgoal, \pichgoal), kept for the writer.
    GoalWidthTwips,
    GoalHeightTwips,
    // qint64: QImage::cacheKey() of the image resource the reader made for a picture with PictureData of kind
    // "png", "jpeg" or "image". The writer writes those bytes back unchanged while the document's resource is
    // still that image; a picture replaced in the document is written from its new image.
    PictureImageKey,
};

inline constexpr char kWPImageClass[] = "TkoWPImage";
inline constexpr char kOleImageClass[] = "TkoOleImage";

} // namespace koRichText
