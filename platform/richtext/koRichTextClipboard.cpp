/*
 * Moves rich text between a text document and the clipboard. Copying keeps the plain text and HTML
 * already made and adds RTF written from a scratch document that holds the selection and its
 * pictures. Pasting prefers RTF that the reader recognises. It is read into a scratch document
 * whose pictures are renamed and stored in the target before the fragment goes in. Otherwise a PNG
 * or JPEG, or any image the data carries, becomes one image character. Picture names come from one
 * counter shared by every document.
 */
#include "koRichTextClipboard.h"

#include "koRichTextObjects.h"
#include "koRtfReader.h"
#include "koRtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include <vector>

namespace koRichTextClipboard {
namespace {

// Copying writes the RTF under both types; pasting takes the first type present, in this order.
const QString kRtfTypes[] = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")};
const QString kPictureTypes[] = {QStringLiteral("image/png"), QStringLiteral("image/jpeg")};

QByteArray rtfOf(const QMimeData &aData)
{
    for (const QString &type : kRtfTypes) {
        if (aData.hasFormat(type))
            return aData.data(type);
    }
    return {};
}

// The image characters of a document, with their positions, in every frame and table cell.
std::vector<std::pair<int, QTextImageFormat>> imagesOf(const QTextDocument &aDocument)
{
    std::vector<std::pair<int, QTextImageFormat>> images;
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            // A fragment can hold several adjacent image characters with one format, so each gets
            // its own entry at its own position.
            for (int i = 0; i < fragment.length(); ++i)
                images.emplace_back(fragment.position() + i, fragment.charFormat().toImageFormat());
        }
    }
    return images;
}

QVariant resourceOf(const QTextDocument &aDocument, const QString &aName)
{
    return aDocument.resource(QTextDocument::ImageResource, QUrl(aName));
}

// A picture name the document does not use yet, nor keeps a picture under (undo may bring back a deleted one).
QString freeName(const QTextDocument &aDocument)
{
    // Static, so names keep counting across calls and documents; the loop still skips any name the
    // document already holds a resource under.
    static int next = 0;
    QString name;
    do
        name = QStringLiteral("korichtext:image/pasted-%1").arg(++next);
    while (resourceOf(aDocument, name).isValid());
    return name;
}

// Gives every picture of the source document a name of its own in the target and puts the picture there.
void adopt(QTextDocument &aSource, QTextDocument &aTarget)
{
    // The format is a copy that is renamed here; setCharFormat changes no lengths, so the
    // positions gathered before the loop stay valid.
    for (auto &[position, format] : imagesOf(aSource)) {
        const QVariant picture = resourceOf(aSource, format.name());
        const QString name = freeName(aTarget);
        aTarget.addResource(QTextDocument::ImageResource, QUrl(name), picture);
        format.setName(name);
        // The source itself is renamed so that the fragment later made from it carries the
        // target's names.
        QTextCursor cursor(&aSource);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

bool insertRtf(QTextCursor &aCursor, const QByteArray &aRtf)
{
    QTextDocument pasted;
    // On a failed read nothing is inserted and InsertAt returns false without trying the picture
    // path.
    if (!TkoRtfReader::Read(aRtf, pasted))
        return false;
    InsertDocument(aCursor, pasted);
    return true;
}

// A picture from another program: its PNG or JPEG bytes are kept as they came.
bool insertPicture(QTextCursor &aCursor, const QMimeData &aData)
{
    QByteArray bytes;
    QString kind;
    for (const QString &type : kPictureTypes) {
        if (aData.hasFormat(type)) {
            bytes = aData.data(type);
            // "image/png" gives "png", "image/jpeg" gives "jpeg".
            kind = type.mid(6);
            break;
        }
    }
    QImage picture;
    if (!bytes.isEmpty())
        picture = QImage::fromData(bytes);
    if (picture.isNull()) {
        // Bytes that don't decode are dropped, so no raw data gets stored with the fallback image.
        bytes.clear();
        picture = qvariant_cast<QImage>(aData.imageData());
    }
    if (picture.isNull())
        return false;
    const QString name = freeName(*aCursor.document());
    aCursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), picture);
    QTextImageFormat format;
    format.setName(name);
    // Shown at its size on a screen of 96 dots per inch.
    format.setWidth(picture.width() * 0.75);
    // For example, 800 by 600 pixels become 600 by 450.
    format.setHeight(picture.height() * 0.75);
    format.setProperty(koRichText::ObjectClass, QString::fromLatin1(koRichText::kWPImageClass));
    // The original bytes and their kind are kept only when they decoded, together with the cache
    // key of the image made from them.
    if (!bytes.isEmpty()) {
        format.setProperty(koRichText::PictureData, bytes);
        format.setProperty(koRichText::PictureKind, kind);
        format.setProperty(koRichText::PictureImageKey, picture.cacheKey());
    }
    aCursor.insertImage(format);
    return true;
}

} // namespace

QMimeData *SelectionData(const QMimeData &aMade, const QTextCursor &aSelection)
{
    // The caller owns the returned data; text and HTML are carried over even when there is no
    // selection.
    auto *data = new QMimeData;
    if (aMade.hasText())
        data->setText(aMade.text());
    if (aMade.hasHtml())
        data->setHtml(aMade.html());
    if (!aSelection.hasSelection() || !aSelection.document())
        return data;
    const QTextDocument &source = *aSelection.document();
    QTextDocument copied;
    // The default font is copied so that the written RTF has the same base font as the source.
    copied.setDefaultFont(source.defaultFont());
    QTextCursor(&copied).insertFragment(aSelection.selection());
    // The copy names its pictures as the source does; the writer finds them there under those names.
    for (const auto &[position, format] : imagesOf(copied))
        copied.addResource(QTextDocument::ImageResource, QUrl(format.name()), resourceOf(source, format.name()));
    const QByteArray rtf = TkoRtfWriter::Write(copied);
    for (const QString &type : kRtfTypes)
        data->setData(type, rtf);
    return data;
}

bool CanInsert(const QMimeData &aData)
{
    if (!rtfOf(aData).isEmpty() || aData.hasImage())
        return true;
    for (const QString &type : kPictureTypes) {
        if (aData.hasFormat(type))
            return true;
    }
    return false;
}

bool InsertAt(QTextCursor &aCursor, const QMimeData &aData)
{
    if (!aCursor.document())
        return false;
    const QByteArray rtf = rtfOf(aData);
    // RTF data that fails the check falls through to the picture path.
    if (!rtf.isEmpty() && TkoRtfReader::IsRtf(rtf))
        return insertRtf(aCursor, rtf);
    return insertPicture(aCursor, aData);
}

void InsertDocument(QTextCursor &aCursor, QTextDocument &aSource)
{
    // Renaming must come first: the fragment takes its formats, and so the picture names, when it
    // is built.
    adopt(aSource, *aCursor.document());
    aCursor.insertFragment(QTextDocumentFragment(&aSource));
}

} // namespace koRichTextClipboard
