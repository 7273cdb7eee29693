/*
 * Reads question databases of the older testing product in the exchange format and turns them into
 * thematic units. koVyukaQDBIsOurFormat decides from the header line of the units member whether a
 * file is in this format. koVyukaReadQuestionDatabase loads the units, their questions from the
 * four kind tables and the picture key-to-name map through TkoQDBItem, keeping no picture bytes.
 * koVyukaImportQuestionDatabase reopens the zip and builds an archive content for each unit in
 * turn, with texts converted to RTF by koVyukaQDBRichText and pictures fetched lazily through a
 * cache. Each unit is then merged as new through koVyukaMergeArchive.
 */
#include "koVyukaQDB.h"

#include "koQDB.h"
#include "koVyukaArchiveStr.h"

#include <koException.h>
#include <koRichTextEmpty.h>
#include <koRtfReader.h>
#include <koRtfWriter.h>
#include <koZipArchive.h>

#include <QBuffer>
#include <QDateTime>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <cmath>

namespace {

// Only converts UTF-8 message constants to QString; no translation lookup takes place.
QString tr(const char *aText)
{
    return QString::fromUtf8(aText);
}

const QString kUnitsMember = QStringLiteral("SznData.S2K");
const QString kPicturesMember = QStringLiteral("SznObr.S2K");
// The question tables in the order of their kinds (TypOtazky 0 to 3).
const QStringList kQuestionMembers{QStringLiteral("Klas.P2K"), QStringLiteral("Obr.P2K"), QStringLiteral("Prir.P2K"),
                                   QStringLiteral("Ser.P2K")};
// The per-kind question counts of the units table, in the same kind order as kQuestionMembers.
const QStringList kDeclaredCounts{QStringLiteral("PocOtKlas"), QStringLiteral("PocOtObr"), QStringLiteral("PocOtPrir"),
                                  QStringLiteral("PocOtSer")};

// A database holds a table per member and the pictures: more members than an archive of ours, but each small.
ZipReader::Limits limits()
{
    // Each member is capped at the table size TkoQDBItem allows, and all members together at 1
    // GiB.
    ZipReader::Limits limits;
    limits.maxMembers = 10000;
    limits.maxMemberSize = TkoQDBItem::kMaxTableSize;
    limits.maxTotalSize = qint64(1024) * 1024 * 1024;
    return limits;
}

// The width of a unit's name and author in the teaching tables (sznTemCelky Nazev and AutorName): a longer text
// is cut to it when the database is read, so the wizard shows what is stored, and both engines store the same.
constexpr qsizetype kUnitTextWidth = 100;
// Points as a unit's edit window lets them be entered.
constexpr int kMinPoints = -1000;
constexpr int kMaxPoints = 1000;

// Trims, then cuts to kUnitTextWidth UTF-16 units; if the 100th unit is a high surrogate, only 99
// are kept. The second trim removes spaces left at the cut.
QString unitText(const QString &aText)
{
    QString text = aText.trimmed();
    if (text.size() <= kUnitTextWidth)
        return text;
    // Never half of a character written as two UTF-16 units.
    text.truncate(text.at(kUnitTextWidth - 1).isHighSurrogate() ? kUnitTextWidth - 1 : kUnitTextWidth);
    return text.trimmed();
}

// The most bytes read from one picture member.
constexpr qint64 kMaxPictureSize = qint64(16) * 1024 * 1024;
// 4 cm in twips.
constexpr double kMaxPictureWidth = 4.0 / 2.54 * 1440.0;

// 0 gives "A", 7 gives "H", used to build field names such as OdpA to OdpH.
QString letter(int aIndex)
{
    return QString(QChar(u'A' + aIndex));
}

// Reads one question table, every record appended to its unit (by DataIdent) in file order.
void readQuestions(ZipReader &aZip, int aKind, QHash<int, QList<TkoVyukaQDBQuestion>> &aByUnit)
{
    // Field sets by kind: 0 has a picture key (ObrIdent), eight texts OdpA to OdpH and flags SprA
    // to SprH; 1 has six picture keys ObrA to ObrF with SprA to SprF; 2 has left items L1 to L8
    // and right items A to H; any other kind has items O1 to O8. All field indexes are resolved
    // once, before the records are read.
    TkoQDBItem item(nullptr, false);
    item.SetFile(&aZip, kQuestionMembers.at(aKind));
    item.FetchStructure();
    const int dataIdent = item.RequiredField(QStringLiteral("DataIdent"));
    const int otazka = item.RequiredField(QStringLiteral("Otazka"));
    QList<int> texts, rights, pictures, correct;
    int picture = -1;
    switch (aKind) {
    case 0:
        picture = item.RequiredField(QStringLiteral("ObrIdent"));
        for (int i = 0; i < 8; ++i) {
            texts << item.RequiredField(QStringLiteral("Odp") + letter(i));
            correct << item.RequiredField(QStringLiteral("Spr") + letter(i));
        }
        break;
    case 1:
        for (int i = 0; i < 6; ++i) {
            pictures << item.RequiredField(QStringLiteral("Obr") + letter(i));
            correct << item.RequiredField(QStringLiteral("Spr") + letter(i));
        }
        break;
    case 2:
        for (int i = 0; i < 8; ++i) {
            texts << item.RequiredField(QStringLiteral("L%1").arg(i + 1));
            rights << item.RequiredField(letter(i));
        }
        break;
    default:
        for (int i = 0; i < 8; ++i)
            texts << item.RequiredField(QStringLiteral("O%1").arg(i + 1));
        break;
    }
    for (item.First(); !item.Eof(); item.Next()) {
        TkoVyukaQDBQuestion question;
        question.kind = aKind;
        question.zadani = item.GetAsString(otazka);
        if (picture >= 0)
            question.picture = item.GetAsInteger(picture);
        for (int field : texts)
            question.texts << item.GetAsString(field);
        for (int field : rights)
            question.rights << item.GetAsString(field);
        for (int field : pictures)
            question.pictures << item.GetAsInteger(field);
        for (int field : correct)
            question.correct << item.GetAsBoolean(field);
        // Questions are grouped by DataIdent; a DataIdent matching no unit is never picked up
        // later.
        aByUnit[item.GetAsInteger(dataIdent)].append(question);
    }
}

// Removes white space and empty lines at both ends of the document.
void trimDocument(QTextDocument &aDocument)
{
    // characterCount() includes the final paragraph separator, so a count above 1 means text
    // remains and the last real character sits at count - 2.
    const auto blank = [](QChar c) {
        return c.isSpace() || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
    };
    QTextCursor cursor(&aDocument);
    while (aDocument.characterCount() > 1 && blank(aDocument.characterAt(0))) {
        cursor.setPosition(0);
        cursor.deleteChar();
    }
    while (aDocument.characterCount() > 1 && blank(aDocument.characterAt(aDocument.characterCount() - 2))) {
        // Placing the cursor just after the last real character and deleting backwards removes
        // that character without touching the closing separator.
        cursor.setPosition(aDocument.characterCount() - 1);
        cursor.deletePreviousChar();
    }
}

// Reads pictures from the archive's own members, each once; a name that is no member is never looked for
// anywhere else.
class PictureSource
{
public:
    // Each key's image is cached after the first attempt, including a failed one, so a member is
    // read at most once. Every request for an unreadable picture still adds to picturesMissing,
    // while missingPictures lists each name only once.
    PictureSource(ZipReader &aZip, const QHash<int, QString> &aNames, TkoVyukaQDBResult &aResult)
        : m_zip(aZip), m_names(aNames), m_result(aResult)
    {
    }

    // The picture of a key; null (and counted) when it cannot be read.
    const QImage *Get(int aKey)
    {
        const auto cached = m_images.constFind(aKey);
        if (cached == m_images.constEnd()) {
            QImage image;
            const QString name = m_names.value(aKey);
            try {
                // Only a name that passes isPlainMemberName and is a member of this zip is read,
                // capped at kMaxPictureSize; QImage::fromData gives a null image for bytes it
                // cannot decode.
                if (isPlainMemberName(name) && m_zip.contains(name))
                    image = QImage::fromData(m_zip.readMember(name, kMaxPictureSize));
            } catch (const std::exception &) {
                image = QImage(); // too large or damaged: counted below like a missing one
            }
            m_images.insert(aKey, image);
        }
        const QImage &image = m_images[aKey];
        if (image.isNull()) {
            ++m_result.picturesMissing;
            // A key absent from the picture table is reported as "#key".
            const QString name = m_names.contains(aKey) ? m_names.value(aKey) : QStringLiteral("#%1").arg(aKey);
            if (!m_result.missingPictures.contains(name))
                m_result.missingPictures << name;
            return nullptr;
        }
        return &image;
    }

private:
    ZipReader &m_zip;
    const QHash<int, QString> &m_names;
    TkoVyukaQDBResult &m_result;
    QHash<int, QImage> m_images;
};

} // namespace

QString koVyukaQDBUnitsMember()
{
    return kUnitsMember;
}

// Strips a UTF-8 BOM, then takes the first line. Without a newline in 4096 or more bytes the head
// is not ours; a shorter head with no newline is taken whole. Every comma-separated name must be
// non-empty, at most 40 characters and start with a letter, and Ident and Name must both appear,
// ignoring case. For example "Ident,Name,AutorName" passes, while a quoted "\"Ident\"" fails
// because it starts with a quote.
bool koVyukaQDBIsOurFormat(const QByteArray &aUnitsHead)
{
    QByteArray head = aUnitsHead;
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    const qsizetype end = head.indexOf('\n');
    if (end < 0 && head.size() >= 4096)
        return false;
    QString line = QString::fromUtf8(end < 0 ? head : head.left(end)).trimmed();
    const QStringList fields = line.split(QLatin1Char(','));
    for (const QString &field : fields)
        if (field.isEmpty() || field.size() > 40 || !field.at(0).isLetter())
            return false;
    return fields.contains(QStringLiteral("Ident"), Qt::CaseInsensitive)
           && fields.contains(QStringLiteral("Name"), Qt::CaseInsensitive);
}

TkoVyukaQDB koVyukaReadQuestionDatabase(const QString &aFileName)
{
    TkoVyukaQDB database;
    database.fileName = aFileName;
    ZipReader zip(aFileName, limits());
    // At most 64 bytes of Version.dat are read, and the trimmed text is kept only for the caller.
    if (zip.contains(QStringLiteral("Version.dat")))
        database.version = QString::fromLatin1(zip.readMember(QStringLiteral("Version.dat"), 64)).trimmed();
    // The suffix test ignores case but the list lookup does not, so for example "klas.p2k" refuses
    // the whole file.
    for (const QString &member : zip.memberNames())
        if (member.endsWith(QLatin1String(".P2K"), Qt::CaseInsensitive) && !kQuestionMembers.contains(member))
            throw koException(tr(_STR_QDBUnknownKind).arg(member));

    TkoQDBItem units(nullptr, false);
    units.SetFile(&zip, kUnitsMember);
    units.FetchStructure();
    const int ident = units.RequiredField(QStringLiteral("Ident"));
    const int name = units.RequiredField(QStringLiteral("Name"));
    const int author = units.RequiredField(QStringLiteral("AutorName"));
    const int perQuestion = units.RequiredField(QStringLiteral("BodyZaOtazku"));
    const int wrong = units.RequiredField(QStringLiteral("BodyChybnaOdp"));
    const int right = units.RequiredField(QStringLiteral("BodySprOdp"));
    const int body = units.RequiredField(QStringLiteral("Body"));
    QList<int> declared;
    for (const QString &field : kDeclaredCounts)
        declared << units.FieldIndex(field); // informative only: the counts are taken from the questions
    QSet<int> idents;
    for (units.First(); !units.Eof(); units.Next()) {
        TkoVyukaQDBUnit unit;
        unit.ident = units.GetAsInteger(ident);
        // A repeated unit key refuses the file, since questions are attached by that key.
        if (idents.contains(unit.ident))
            throw koException(tr(_STR_QDBDuplicateUnit).arg(unit.ident));
        idents.insert(unit.ident);
        unit.name = unitText(units.GetAsString(name));
        unit.author = unitText(units.GetAsString(author));
        unit.pointsPerQuestion = units.GetAsBoolean(perQuestion);
        // Points are read with the range a unit's edit window allows passed to GetAsInteger.
        unit.pointsWrong = units.GetAsInteger(wrong, kMinPoints, kMaxPoints);
        unit.pointsRight = units.GetAsInteger(right, kMinPoints, kMaxPoints);
        unit.points = units.GetAsInteger(body, kMinPoints, kMaxPoints);
        // A count field the table lacks has index -1 and is skipped; the sum only informs, and the
        // real counts come from the questions.
        for (int field : declared)
            if (field >= 0)
                unit.declaredQuestions += units.GetAsInteger(field);
        database.units << unit;
    }
    if (database.units.isEmpty())
        throw koException(tr(_STR_QDBNoUnits));

    // Each question table once, in file order; a database without questions of a kind may leave its table out.
    QHash<int, QList<TkoVyukaQDBQuestion>> byUnit;
    // Questions are attached in kind order (classic, pictures, pairs, series), each table in file
    // order.
    for (int kind = 0; kind < kQuestionMembers.size(); ++kind)
        if (zip.contains(kQuestionMembers.at(kind)))
            readQuestions(zip, kind, byUnit);
    for (TkoVyukaQDBUnit &unit : database.units)
        unit.questions = byUnit.value(unit.ident);

    // Pictures without a table leave the map empty, so every picture key later counts as missing;
    // a repeated key keeps its last file name.
    if (zip.contains(kPicturesMember)) {
        TkoQDBItem pictures(nullptr, false);
        pictures.SetFile(&zip, kPicturesMember);
        pictures.FetchStructure();
        const int key = pictures.RequiredField(QStringLiteral("Ident"));
        const int file = pictures.RequiredField(QStringLiteral("FileName"));
        for (pictures.First(); !pictures.Eof(); pictures.Next())
            database.pictures.insert(pictures.GetAsInteger(key), pictures.GetAsString(file).trimmed());
    }
    return database;
}

QByteArray koVyukaQDBRichText(const QString &aText, const QImage *aPicture)
{
    QTextDocument document;
    // RTF is 7-bit text: characters beyond ASCII that the table holds as they are go in as \uN escapes.
    QByteArray bytes;
    bytes.reserve(aText.size());
    for (const QChar c : aText) {
        if (c.unicode() < 0x80)
            bytes += char(c.unicode());
        else
            bytes += "\\u" + QByteArray::number(int(int16_t(c.unicode()))) + '?';
    }
    // Text that is not RTF, or that fails to parse, is taken as plain text.
    if (!TkoRtfReader::IsRtf(bytes) || !TkoRtfReader::Read(bytes, document))
        document.setPlainText(aText);
    trimDocument(document);
    if (aPicture && !aPicture->isNull()) {
        // Resolution comes from dots per metre times 0.0254, or 96 dpi when the image has none;
        // the size is then converted to twips.
        const double dpiX = aPicture->dotsPerMeterX() > 0 ? aPicture->dotsPerMeterX() * 0.0254 : 96.0;
        const double dpiY = aPicture->dotsPerMeterY() > 0 ? aPicture->dotsPerMeterY() * 0.0254 : 96.0;
        double width = std::round(aPicture->width() / dpiX * 1440.0);
        double height = std::round(aPicture->height() / dpiY * 1440.0);
        // Shrinks by a quarter, rounding, until the width fits, e.g. 800 px at 96 dpi is 12000
        // twips, then 9000, 6750, 5063, 3797, 2848 and 2136 twips (106.8 pt).
        while (width > kMaxPictureWidth) {
            width = std::round(width * 0.75);
            height = std::round(height * 0.75);
        }
        // The image is stored as a document resource under a fixed name; each document gets at
        // most one picture, appended after the trimmed text.
        const QUrl url(QStringLiteral("qdb-picture"));
        document.addResource(QTextDocument::ImageResource, url, *aPicture);
        QTextImageFormat format;
        format.setName(url.toString());
        format.setWidth(width / 20.0); // points
        format.setHeight(height / 20.0);
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertImage(format);
    }
    // A document with neither text nor picture gives an empty array, which the import uses to drop
    // empty answers.
    if (RichTextIsEmpty(document))
        return QByteArray();
    return TkoRtfWriter::Write(document);
}

TkoVyukaQDBResult koVyukaImportQuestionDatabase(const TkoVyukaQDB &aDatabase, int32_t aDestinationID,
                                                const std::function<void(const QString &, const QString &)> &aUnitFailed,
                                                const TkoVyukaArchiveProgress &aProgress)
{
    TkoVyukaQDBResult result;
    // The zip is opened again from the file name, because the read database keeps only picture
    // names.
    ZipReader zip(aDatabase.fileName, limits());
    PictureSource pictures(zip, aDatabase.pictures, result);
    // One timestamp serves as the change date of every unit and question of this import.
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList &unitFields = TkoVyukaArchiveContent::Fields(QStringLiteral("sznTemCelky"));
    int done = 0;
    for (const TkoVyukaQDBUnit &unit : aDatabase.units) {
        // Each unit becomes an archive content of its own, appended as new: a new GUID, its counters
        // recounted from the rows written, one transaction.
        TkoVyukaArchiveContent content;
        // Field values by name; unitRow takes them in the order of the sznTemCelky field list, and
        // a field missing here becomes an invalid QVariant. With points per question,
        // BodovaniOtazek is 0 and wrong answers score 0; otherwise BodovaniOtazek is 1 and
        // pointsWrong is used. The right-answer score is the larger of pointsRight and points.
        QVariantMap values{{"AutorName", unit.author},
                           {"BodovaniOtazek", unit.pointsPerQuestion ? 0 : 1},
                           {"BodyOdpChyba", unit.pointsPerQuestion ? 0 : unit.pointsWrong},
                           {"BodyOdpSpravne", qMax(unit.pointsRight, unit.points)},
                           {"Nazev", unit.name},
                           {"DPProStudenty", QByteArray("")},
                           {"DPProUcitele", QByteArray("")},
                           {"DPZapis", QByteArray("")},
                           {"Public", false},
                           {"UcebniText", QByteArray("")},
                           {"BodyPriklad", unit.points},
                           {"UcebniTextIsEmpty", true},
                           {"DPProStudentyIsEmpty", true},
                           {"DPProUciteleIsEmpty", true},
                           {"DPZapisIsEmpty", true},
                           {"DatumPosledniZmeny", now},
                           {"CreatedByUserID", -1},
                           {"GUID", QString()},
                           {"PocetOtevrenychOtazek", 0},
                           {"PocetTestovychOtazek", 0},
                           {"PocetFiles", 0},
                           {"DefaultFontName", QStringLiteral("Tahoma")},
                           {"DefaultFontSize", 8}};
        TkoVyukaArchiveRow unitRow;
        unitRow.id = 1;
        unitRow.owner = 0; // no unit of the content: the destination
        for (const QString &field : unitFields)
            unitRow.values << values.value(field);
        content.tables[QStringLiteral("sznTemCelky")] << unitRow;
        QList<TkoVyukaArchiveRow> &otazky = content.tables[QStringLiteral("sznOtazky")];
        // Answer IDs run from 1 within each answer table of this content; the owner is the
        // question's content ID.
        const auto answer = [&](const char *aTable, int32_t aQuestion, const QVariantList &aValues) {
            QList<TkoVyukaArchiveRow> &rows = content.tables[QString::fromLatin1(aTable)];
            rows << TkoVyukaArchiveRow{int32_t(rows.size() + 1), aQuestion, aValues};
        };
        for (const TkoVyukaQDBQuestion &question : unit.questions) {
            const int32_t id = int32_t(otazky.size() + 1);
            // Only a classic question (kind 0) with a positive picture key gets a picture below
            // its stem.
            const QImage *picture = question.kind == 0 && question.picture > 0 ? pictures.Get(question.picture) : nullptr;
            // Row values are positional, in the question table's field order: an empty GUID, the
            // change date, the kind and the RTF stem.
            otazky << TkoVyukaArchiveRow{id, 1,
                                         {QString(), now, question.kind, koVyukaQDBRichText(question.zadani, picture)}};
            switch (question.kind) {
            case 0:
                // An answer whose text converts to nothing is dropped; texts and correct flags
                // both have eight entries, so index i matches.
                for (int i = 0; i < question.texts.size(); ++i) {
                    const QByteArray text = koVyukaQDBRichText(question.texts.at(i));
                    if (!text.isEmpty())
                        answer("sznOdpKlas", id, {text, question.correct.at(i)});
                }
                break;
            case 1:
                for (int i = 0; i < question.pictures.size(); ++i) {
                    // A key of 0 or less means no picture. An unreadable picture still gives a row
                    // with a null picture, so the correct flag is kept.
                    if (question.pictures.at(i) <= 0)
                        continue;
                    QByteArray png;
                    if (const QImage *image = pictures.Get(question.pictures.at(i))) {
                        QBuffer buffer(&png);
                        buffer.open(QIODevice::WriteOnly);
                        image->save(&buffer, "PNG");
                    }
                    answer("sznOdpObr", id, {png.isEmpty() ? QVariant() : QVariant(png), question.correct.at(i)});
                }
                break;
            case 2:
                for (int i = 0; i < question.texts.size(); ++i) {
                    const QByteArray left = koVyukaQDBRichText(question.texts.at(i));
                    // The right item may convert to an empty value; only an empty left item drops
                    // the pair.
                    if (!left.isEmpty()) // a pair without its left item is dropped
                        answer("sznOdpPrir", id, {left, koVyukaQDBRichText(question.rights.value(i))});
                }
                break;
            default:
                // Series items keep their order, and empty ones are left out.
                for (const QString &item : question.texts) {
                    const QByteArray text = koVyukaQDBRichText(item);
                    if (!text.isEmpty())
                        answer("sznOdpSer", id, {text});
                }
                break;
            }
        }
        try {
            // A failed unit is counted and reported through aUnitFailed with its name and error
            // text; the loop then moves on to the next unit.
            koVyukaMergeArchive(content, TkoVyukaImportMode::New, aDestinationID);
            ++result.unitsImported;
            result.questions += int(unit.questions.size());
        } catch (const std::exception &e) {
            ++result.unitsFailed;
            if (aUnitFailed)
                aUnitFailed(unit.name, QString::fromUtf8(e.what()));
            // The destination deleted meanwhile refuses every unit alike: said once, the import ends.
            if (aDestinationID >= 0 && !koVyukaUnitExists(aDestinationID))
                break;
        }
        // Progress is reported after every unit, whether it was imported or failed; a false return
        // stops the loop, and units already merged stay.
        if (aProgress && !aProgress(++done, int(aDatabase.units.size())))
            break;
    }
    return result;
}
