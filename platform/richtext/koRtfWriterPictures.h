#pragma once

#include <QByteArray>

class QTextDocument;
class QTextImageFormat;

// Pictures and embedded objects of a document as RTF groups.
namespace koRtfWriterPictures {

// The group of one image character: {\pict ...} for a picture (class "TkoWPImage" or none), or
// {\object\objemb ...} for an OLE object (class "TkoOleImage") with its class name, its "Data" bytes and
// its picture. Picture bytes kept as they came (metafiles) are written unchanged under their own tag;
// everything else is written as PNG from the document's image resource. Empty when the picture can be
// found neither way.
QByteArray ImageGroup(const QTextDocument &document, const QTextImageFormat &format);

} // namespace koRtfWriterPictures
