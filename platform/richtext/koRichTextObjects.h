#pragma once

#include <QTextFormat>

// How pictures and embedded objects of stored rich text are held in a QTextDocument.
//
// Every picture or object is one image character (QTextImageFormat). Its name() is the URL of an
// ImageResource that the reader adds to the document (QTextDocument::addResource) holding the decoded
// picture (metafiles drawn at their shown size), or a placeholder picture when the data can't be shown. width()/height() are the
// shown size in points; the properties below keep what the document must write back unchanged. The reader
// names its resources "korichtext:image/1", "korichtext:image/2", ... in the order of the text; a picture pasted
// into a document gets a name of its own there (koRichTextClipboard.h).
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

// Footnotes, lists and tables as the reader leaves them for the writer.
enum TextProperty {
    // int, on a character format: the characters are the mark of footnote N, in the text where the note is
    // referred to, or at the start of the note's own text.
    FootnoteNumber = QTextFormat::UserProperty + 0x4B40,
    // int, on a block format: the paragraph is part of the text of footnote N. The notes stand as paragraphs
    // at the end of the text; the writer puts them back where their mark is.
    FootnoteText,
    // int, on a list format: the number of the list's first item (1 where it is missing). A list that goes on
    // with the numbering of the one before it (of the same style and level) starts at the number after that
    // one's last.
    ListStart,
    // bool, on a table cell format: a cell the reader made only to fill a row that is shorter than its table;
    // it is written only once it holds something.
    FillerCell,
    // QString, on a character format: the family of fontFamilies() again, as a plain string. Qt tells formats
    // apart by a hash that sees no difference between font family lists, so without it every font of a text
    // would be looked for among all the formats made for the others.
    FontFamilyKey,
};

inline constexpr char kWPImageClass[] = "TkoWPImage";
inline constexpr char kOleImageClass[] = "TkoOleImage";

} // namespace koRichText
