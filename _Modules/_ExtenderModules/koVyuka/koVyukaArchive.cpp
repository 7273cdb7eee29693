#include "koVyukaArchive.h"

#include "dmVyukaDeleteUnit.h"
#include "koVyukaArchiveStr.h"
#include "koVyukaQDB.h"
#include "koVyukaTemFiles.h"
#include "koVyukaUnit.h"
#include "koVyukaUtils.h"

#include <koApplicationServices.h>
#include <koDatabaseServer.h>
#include <koModuleManager.h>
#include <koDataError.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koExtUtils.h>
#include <koTableDefs.h>
#include <SqlConnection.h>
#include <SqlDialect.h>
#include <SqlTable.h>
#include <koZipArchive.h>
#include <koSqlStrings.h>

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

const QString kUnits = QStringLiteral("sznTemCelky");
const QString kFiles = QStringLiteral("sznTemFiles");
const QString kPriklady = QStringLiteral("sznPriklady");
const QString kOtazky = QStringLiteral("sznOtazky");
const QString kVersionMember = QStringLiteral("Version.dat");
const QByteArray kVersion = QByteArrayLiteral("1.20");
const QByteArray kSqliteHeader = QByteArray("SQLite format 3\0", 16);

// The answer table of each question kind (TypOtazky 0 to 4).
const QStringList &answerTables()
{
    static const QStringList tables{"sznOdpKlas", "sznOdpObr", "sznOdpPrir", "sznOdpSer", "sznOdpDopl"};
    return tables;
}

QString tr(const char *aText)
{
    return QString::fromUtf8(aText);
}

[[noreturn]] void fail(const QString &aMessage)
{
    throw koException(aMessage);
}

// A column name in SQL: the two fields named by reserved words are quoted (lower-case, as PostgreSQL stores
// them; SQLite matches quoted names without regard to case).
QString column(const QString &aField)
{
    if (aField == QLatin1String("Left") || aField == QLatin1String("Right"))
        return QLatin1Char('"') + aField.toLower() + QLatin1Char('"');
    return aField;
}

QString columns(const QStringList &aFields)
{
    QStringList names;
    for (const QString &field : aFields)
        names << column(field);
    return names.join(QStringLiteral(", "));
}

TkoTableDef *tableDef(const QString &aTable)
{
    TkoTableDefinitions *defs = koVyuka ? koVyuka->koTableDefinitions() : nullptr;
    const int index = defs ? defs->IndexOfDef(aTable) : -1;
    if (index < 0)
        fail(tr(_STR_ArchiveBadTable).arg(aTable + QStringLiteral(".nx1"), aTable));
    return defs->GetDefs(index);
}

std::unique_ptr<DataSet> query(const QString &aSQL, const QVariantList &aParams)
{
    std::unique_ptr<DataSet> rows = koAppServices->QueryOpen(koVyuka, aSQL, aParams);
    if (!rows)
        fail(tr(_STR_ArchiveExportError).arg(aSQL));
    return rows;
}

// Removes the folder with its content and closes the local tables opened in it, whatever happened.
class TempFolder
{
public:
    TempFolder() : m_path(GenerateTempDir()) {}
    ~TempFolder()
    {
        try {
            if (koAppServices)
                koAppServices->CloseLocalDatabase();
        } catch (...) {
            // closing only releases files; the folder goes in any case
        }
        QDir(m_path).removeRecursively();
    }
    QString file(const QString &aName) const { return QDir(m_path).filePath(aName); }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace

// --- the format ---

const QStringList &koVyukaArchiveTables()
{
    static const QStringList tables{kUnits,       kFiles,      kPriklady,   kOtazky,    "sznOdpKlas",
                                    "sznOdpObr", "sznOdpPrir", "sznOdpSer", "sznOdpDopl"};
    return tables;
}

const QStringList &TkoVyukaArchiveContent::Fields(const QString &aTable)
{
    static const QHash<QString, QStringList> fields{
        {kUnits,
         {"AutorName", "BodovaniOtazek", "BodyOdpChyba", "BodyOdpSpravne", "Nazev", "DPProStudenty", "DPProUcitele",
          "DPZapis", "Public", "UcebniText", "BodyPriklad", "UcebniTextIsEmpty", "DPProStudentyIsEmpty",
          "DPProUciteleIsEmpty", "DPZapisIsEmpty", "DatumPosledniZmeny", "CreatedByUserID", "GUID",
          "PocetOtevrenychOtazek", "PocetTestovychOtazek", "PocetFiles", "DefaultFontName", "DefaultFontSize"}},
        {kFiles, {"GUID", "Nazev", "Data", "Thumbnail", "DatumPosledniZmeny", "FileName", "Poznamka"}},
        {kPriklady, {"GUID", "DatumPosledniZmeny", "Navod", "Reseni", "Zadani", "CustID", "Vysledek"}},
        {kOtazky, {"GUID", "DatumPosledniZmeny", "TypOtazky", "Zadani"}},
        {"sznOdpKlas", {"Odpoved", "Spravna"}},
        {"sznOdpObr", {"Obrazek", "Spravna"}},
        {"sznOdpPrir", {"Left", "Right"}},
        {"sznOdpSer", {"Odpoved"}},
        {"sznOdpDopl", {"Odpoved"}}};
    static const QStringList none;
    const auto found = fields.constFind(aTable);
    return found == fields.constEnd() ? none : *found;
}

QString TkoVyukaArchiveContent::OwnerField(const QString &aTable)
{
    if (aTable == kUnits)
        return QStringLiteral("ParentID");
    if (answerTables().contains(aTable))
        return QStringLiteral("OtazkaID");
    return QStringLiteral("TemCelekID");
}

QVariant TkoVyukaArchiveContent::Value(const QString &aTable, const TkoVyukaArchiveRow &aRow,
                                       const QString &aField) const
{
    const int index = Fields(aTable).indexOf(aField);
    return index < 0 ? QVariant() : aRow.values.value(index);
}

const TkoVyukaArchiveRow *TkoVyukaArchiveContent::Root() const
{
    const auto units = tables.constFind(kUnits);
    if (units == tables.constEnd() || units->isEmpty())
        return nullptr;
    QSet<int32_t> ids;
    for (const TkoVyukaArchiveRow &unit : *units)
        ids.insert(unit.id);
    for (const TkoVyukaArchiveRow &unit : *units)
        if (unit.owner == unit.id || !ids.contains(unit.owner))
            return &unit;
    return &units->first();
}

QList<const TkoVyukaArchiveRow *> koVyukaUnitsParentFirst(const TkoVyukaArchiveContent &aContent, int *aDepth)
{
    QList<const TkoVyukaArchiveRow *> order;
    if (aDepth)
        *aDepth = 0;
    const auto found = aContent.tables.constFind(kUnits);
    if (found == aContent.tables.constEnd())
        return order;
    const QList<TkoVyukaArchiveRow> &units = *found; // in ascending archive ID
    QSet<int32_t> ids;
    for (const TkoVyukaArchiveRow &unit : units)
        ids.insert(unit.id);
    QList<const TkoVyukaArchiveRow *> roots;
    QHash<int32_t, QList<const TkoVyukaArchiveRow *>> children;
    for (const TkoVyukaArchiveRow &unit : units) {
        if (unit.owner == unit.id || !ids.contains(unit.owner))
            roots << &unit;
        else
            children[unit.owner] << &unit;
    }
    // An explicit stack, not recursion: a tree may be as deep as it has units. Each list is pushed in reverse,
    // so that it comes off the stack in archive ID order.
    std::vector<std::pair<const TkoVyukaArchiveRow *, int>> stack;
    for (auto it = roots.crbegin(); it != roots.crend(); ++it)
        stack.emplace_back(*it, 1);
    int deepest = 0;
    order.reserve(units.size());
    while (!stack.empty()) {
        const auto [unit, depth] = stack.back();
        stack.pop_back();
        order << unit;
        deepest = std::max(deepest, depth);
        const auto kids = children.constFind(unit->id);
        if (kids != children.constEnd())
            for (auto it = kids->crbegin(); it != kids->crend(); ++it)
                stack.emplace_back(*it, depth + 1);
    }
    if (order.size() != units.size()) {
        // What was never reached hangs on a ring of parents.
        const QSet<const TkoVyukaArchiveRow *> reached(order.cbegin(), order.cend());
        for (const TkoVyukaArchiveRow &unit : units)
            if (!reached.contains(&unit))
                fail(tr(_STR_ArchiveUnitCycle).arg(unit.id));
    }
    if (aDepth)
        *aDepth = deepest;
    return order;
}

// --- export ---

QList<int32_t> koVyukaUnitsToExport(int32_t aRootID, bool aIncludeSub)
{
    struct Unit
    {
        int32_t id;
        QString name;
    };
    QHash<int32_t, QList<Unit>> children;
    bool found = false;
    const auto rows = query(QStringLiteral("SELECT ID, ParentID, Nazev FROM sznTemCelky ORDER BY ID"), {});
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const int32_t id = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
        found = found || id == aRootID;
        children[rows->FieldByName(QStringLiteral("ParentID"))->AsInteger()].append(
            {id, rows->FieldByName(QStringLiteral("Nazev"))->AsString()});
    }
    if (!found)
        return {};
    QCollator collator{QLocale(QLocale::Czech)};
    for (auto &list : children)
        std::stable_sort(list.begin(), list.end(), [&](const Unit &a, const Unit &b) {
            const int order = collator.compare(a.name, b.name);
            return order != 0 ? order < 0 : a.id < b.id;
        });
    QList<int32_t> ids;
    QSet<int32_t> seen; // a damaged tree with a cycle must not loop
    // An explicit stack: the units already in a database may form a chain of any depth.
    std::vector<int32_t> stack{aRootID};
    while (!stack.empty()) {
        const int32_t id = stack.back();
        stack.pop_back();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        ids << id;
        if (!aIncludeSub)
            break;
        const auto kids = children.constFind(id);
        if (kids != children.constEnd())
            for (auto it = kids->crbegin(); it != kids->crend(); ++it)
                stack.push_back(it->id);
    }
    return ids;
}

namespace {

class ArchiveWriter
{
public:
    explicit ArchiveWriter(const TempFolder &aFolder)
    {
        for (const QString &table : koVyukaArchiveTables()) {
            const QString file = aFolder.file(table + QStringLiteral(".nx1"));
            if (!koAppServices->TableLocalCreate(koVyuka, tableDef(table), file))
                fail(tr(_STR_ArchiveBadTable).arg(table + QStringLiteral(".nx1"), aFolder.path()));
            std::unique_ptr<DataSet> dataSet = koAppServices->TableLocalOpen(koVyuka, file);
            if (!dataSet)
                fail(tr(_STR_ArchiveBadTable).arg(table + QStringLiteral(".nx1"), aFolder.path()));
            m_tables.insert(table, dataSet.release());
        }
    }
    ~ArchiveWriter() { qDeleteAll(m_tables); }

    // Appends a row copied from the database row; its archive ID.
    int32_t Append(const QString &aTable, DataSet &aSource, int32_t aOwner)
    {
        DataSet *target = m_tables.value(aTable);
        target->Append();
        target->FieldByName(TkoVyukaArchiveContent::OwnerField(aTable))->SetAsInteger(aOwner);
        for (const QString &field : TkoVyukaArchiveContent::Fields(aTable))
            target->FieldByName(field)->SetValue(aSource.FieldByName(field)->Value());
        target->Post();
        return target->FieldByName(QStringLiteral("ID"))->AsInteger();
    }

    void ExportUnit(int32_t aID, QHash<int32_t, int32_t> &aUnitMap)
    {
        const auto unit = query(QStringLiteral("SELECT * FROM sznTemCelky WHERE ID = ?"), {aID});
        if (unit->IsEmpty())
            return; // deleted meanwhile: not exported, as the tree no longer shows it
        const int32_t parent = aUnitMap.value(unit->FieldByName(QStringLiteral("ParentID"))->AsInteger(), -1);
        const int32_t archiveID = Append(kUnits, *unit, parent);
        aUnitMap.insert(aID, archiveID);
        for (const QString &table : {kFiles, kPriklady}) {
            const auto rows =
                query(QStringLiteral("SELECT * FROM %1 WHERE TemCelekID = ? ORDER BY ID").arg(table), {aID});
            for (rows->First(); !rows->Eof(); rows->Next())
                Append(table, *rows, archiveID);
        }
        ExportOtazky(aID, archiveID);
    }

private:
    void ExportOtazky(int32_t aID, int32_t aArchiveID)
    {
        QHash<int32_t, QPair<int32_t, int>> questions; // database ID -> archive ID, kind
        const auto rows = query(QStringLiteral("SELECT * FROM sznOtazky WHERE TemCelekID = ? ORDER BY ID"), {aID});
        for (rows->First(); !rows->Eof(); rows->Next())
            questions.insert(rows->FieldByName(QStringLiteral("ID"))->AsInteger(),
                             {Append(kOtazky, *rows, aArchiveID), rows->FieldByName(QStringLiteral("TypOtazky"))->AsInteger()});
        if (questions.isEmpty())
            return;
        // The answers of all questions of the unit in one query per kind; ascending ID is the answers' order.
        for (int kind = 0; kind < answerTables().size(); ++kind) {
            const QString &table = answerTables().at(kind);
            const auto answers = query(QStringLiteral("SELECT * FROM %1 WHERE OtazkaID IN (SELECT ID FROM sznOtazky "
                                                      "WHERE TemCelekID = ?) ORDER BY OtazkaID, ID")
                                           .arg(table),
                                       {aID});
            Field *owner = answers->FieldByName(QStringLiteral("OtazkaID"));
            for (answers->First(); !answers->Eof(); answers->Next()) {
                const auto question = questions.constFind(owner->AsInteger());
                if (question != questions.constEnd() && question->second == kind)
                    Append(table, *answers, question->first);
            }
        }
    }

    QHash<QString, DataSet *> m_tables;
};

// An archive deeper than an import accepts is not written: the units (in export order, each after its parent)
// are counted in levels from the first, before any file is made.
void checkExportDepth(const QList<int32_t> &aUnitIDs)
{
    if (aUnitIDs.size() <= koVyukaMaxArchiveDepth)
        return;
    QHash<int32_t, int32_t> parents;
    const auto rows = query(QStringLiteral("SELECT ID, ParentID FROM sznTemCelky ORDER BY ID"), {});
    for (rows->First(); !rows->Eof(); rows->Next())
        parents.insert(rows->FieldByName(QStringLiteral("ID"))->AsInteger(),
                       rows->FieldByName(QStringLiteral("ParentID"))->AsInteger());
    QHash<int32_t, int> levels;
    int deepest = 0;
    for (int32_t id : aUnitIDs) {
        const int level = levels.value(parents.value(id, -1), 0) + 1;
        levels.insert(id, level);
        deepest = std::max(deepest, level);
    }
    if (deepest > koVyukaMaxArchiveDepth)
        fail(tr(_STR_ArchiveExportTooDeep).arg(deepest).arg(koVyukaMaxArchiveDepth));
}

// Replaces aDestination by aSource in one step; aSource is gone afterwards.
void replaceFile(const QString &aSource, const QString &aDestination)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(aSource).toStdString(), QFile::encodeName(aDestination).toStdString(),
                            error);
    if (error) {
        QFile::remove(aSource);
        // the system's English text goes to the log, the person reads what it means
        qWarning("koVyuka: %s cannot be replaced: %s", qUtf8Printable(aDestination), error.message().c_str());
        QString reason;
        if (error == std::errc::is_a_directory)
            reason = tr(_STR_ArchiveTargetIsFolder);
        else if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted
                 || error == std::errc::read_only_file_system)
            reason = tr(_STR_ArchiveTargetDenied);
        else if (error == std::errc::no_space_on_device)
            reason = tr(_STR_ArchiveTargetFull);
        else
            reason = tr(_STR_ArchiveTargetOther).arg(error.value());
        fail(tr(_STR_ArchiveCannotReplace).arg(QDir::toNativeSeparators(aDestination), reason));
    }
}

} // namespace

void koVyukaExportArchive(const QList<int32_t> &aUnitIDs, const QString &aDestination,
                          const TkoVyukaArchiveProgress &aProgress)
{
    if (aUnitIDs.isEmpty())
        fail(tr(_STR_ArchiveNothingToExport));
    checkExportDepth(aUnitIDs);
    TempFolder folder;
    {
        ArchiveWriter writer(folder);
        QHash<int32_t, int32_t> unitMap;
        int done = 0;
        for (int32_t id : aUnitIDs) {
            writer.ExportUnit(id, unitMap);
            if (aProgress && !aProgress(++done, int(aUnitIDs.size())))
                throw EAbort();
        }
        if (unitMap.isEmpty())
            fail(tr(_STR_ArchiveNothingToExport));
    }
    koAppServices->CloseLocalDatabase();
    QFile version(folder.file(kVersionMember));
    if (!version.open(QIODevice::WriteOnly) || version.write(kVersion) != kVersion.size() || !version.flush())
        fail(tr(_STR_ArchiveBadTable).arg(kVersionMember, version.errorString()));
    version.close();
    const QString zipFile = folder.file(QStringLiteral("temp.zip"));
    {
        ZipWriter zip(zipFile);
        for (const QString &table : koVyukaArchiveTables())
            zip.addFile(table + QStringLiteral(".nx1"), folder.file(table + QStringLiteral(".nx1")));
        zip.addFile(kVersionMember, folder.file(kVersionMember));
        zip.finish();
    }
    // Written beside the destination and then put in its place: the old file stays whole until the new one is.
    const QFileInfo destination(aDestination);
    const QString part = destination.absoluteDir().filePath(
        QStringLiteral(".%1.%2.part").arg(destination.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    try {
        CrackZipFile(zipFile, part);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    replaceFile(part, destination.absoluteFilePath());
}

// --- recognising a file ---

TkoVyukaFileInfo koVyukaRecogniseFile(const QString &aFileName)
{
    TkoVyukaFileInfo info;
    info.message = tr(_STR_ArchiveNotRecognised);
    const QByteArray magic = fileMagic(aFileName);
    if (magic != "ko" && magic != "PK")
        return info;
    // Read in place, "ko" read as "PK": the chosen file is never copied.
    const bool disguised = magic == "ko";
    // A zip archive without any member of ours (an office document, any other zip) is not an archive of ours,
    // whatever names it holds.
    const QStringList names = ZipReader::rawMemberNames(aFileName, disguised);
    if (!names.contains(kVersionMember) && !names.contains(kUnits + QStringLiteral(".nx1"))
        && !names.contains(koVyukaQDBUnitsMember()))
        return info;
    try {
        const TkoVyukaArchiveLimits caps;
        ZipReader::Limits limits;
        limits.maxMemberSize = TkoVyukaArchiveLimits::TableCap(kFiles);
        limits.maxTotalSize = caps.maxTotalSize;
        limits.maxMembers = 10000; // a question database holds its pictures as members; reading caps archives
        ZipReader zip(aFileName, limits, disguised);
        const bool hasUnits = zip.contains(kUnits + QStringLiteral(".nx1"));
        if (!zip.contains(kVersionMember)) {
            if (hasUnits) {
                info.kind = TkoVyukaFileKind::OlderArchive;
                info.version = QStringLiteral("1.00 - 1.12");
                info.message = tr(_STR_ArchiveTecUnsupported);
            }
            return info;
        }
        const QByteArray version = zip.readMember(kVersionMember, 64);
        info.version = QString::fromLatin1(version);
        if (!hasUnits) {
            if (zip.contains(koVyukaQDBUnitsMember())
                && !(magic == "PK" && (version == "1.70\r\n" || version == "1.72\r\n" || version == "1.74\r\n"))) {
                info.message = tr(_STR_QDBUnsupportedVersion);
            } else if (zip.contains(koVyukaQDBUnitsMember())) {
                // A question database of the older testing product: ours when its units table is our CSV.
                info.version = info.version.trimmed();
                if (koVyukaQDBIsOurFormat(zip.readMemberHead(koVyukaQDBUnitsMember(), 4096))) {
                    info.kind = TkoVyukaFileKind::QuestionDatabase;
                    info.message.clear();
                } else {
                    info.kind = TkoVyukaFileKind::OriginalQuestionDatabase;
                    info.message = tr(_STR_QDBOriginalProduct);
                }
            }
            return info;
        }
        if (version != kVersion) {
            if (version.trimmed() == kVersion) {
                // this version's mark with a line end or blanks: a damaged archive, not one of a newer version
                info.message = tr(_STR_ArchiveBadVersionMark).arg(QString::fromLatin1(kVersion));
                return info;
            }
            info.kind = TkoVyukaFileKind::NewerVersion;
            info.message = tr(_STR_ArchiveNewerVersion).arg(info.version.trimmed(), tr(_STR_ArchiveProductPage));
            return info;
        }
        if (zip.readMemberHead(kUnits + QStringLiteral(".nx1"), kSqliteHeader.size()) != kSqliteHeader) {
            info.kind = TkoVyukaFileKind::OriginalSystem;
            info.message = tr(_STR_ArchiveOriginalSystem);
            return info;
        }
        info.kind = TkoVyukaFileKind::Archive;
        info.message.clear();
    } catch (const koException &e) {
        info.kind = TkoVyukaFileKind::Unknown;
        info.message = e.Message();
    }
    return info;
}

// --- reading an archive ---

namespace {

const QRegularExpression &guidPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return pattern;
}

// The numbers a unit can hold, as its edit window lets them be entered: points and the default font size.
const QHash<QString, QPair<int32_t, int32_t>> kRanges{
    {QStringLiteral("sznTemCelky.BodyOdpSpravne"), {-1000, 1000}},
    {QStringLiteral("sznTemCelky.BodyOdpChyba"), {-1000, 1000}},
    {QStringLiteral("sznTemCelky.BodyPriklad"), {-1000, 1000}},
    {QStringLiteral("sznTemCelky.DefaultFontSize"), {5, 100}},
};

// The attached files' bytes stay in the unpacked table: not read with the other values.
bool streamed(const QString &aTable, const QString &aField)
{
    return aTable == kFiles && (aField == QLatin1String("Data") || aField == QLatin1String("Thumbnail"));
}

class ArchiveChecker
{
public:
    ArchiveChecker(const QString &aTable, const TkoVyukaArchiveLimits &aLimits) : m_table(aTable), m_limits(aLimits)
    {
        const TkoTableDef *def = tableDef(aTable);
        for (int i = 0; i < def->GetFieldCount(); ++i)
            m_fields.insert(def->GetFields(i)->FieldName(), def->GetFields(i));
    }

    int32_t Integer(const QVariant &aValue, int32_t aID, const QString &aField, bool aAllowNull) const
    {
        if (aValue.isNull()) {
            if (!aAllowNull)
                Bad(aID, aField);
            return 0;
        }
        bool ok = false;
        const qlonglong value = aValue.toLongLong(&ok);
        if (!ok || value < INT32_MIN || value > INT32_MAX)
            Bad(aID, aField);
        return int32_t(value);
    }

    // Checks a copied value against its declared field and gives the value to store.
    QVariant Check(const QString &aField, const QVariant &aValue, int32_t aID) const
    {
        const TkoField *field = m_fields.value(aField);
        if (!field)
            Bad(aID, aField);
        if (aValue.isNull())
            return QVariant();
        switch (field->FieldType()) {
        case koftString: {
            const QString text = aValue.toString();
            if (field->FieldSize() > 0 && text.size() > field->FieldSize())
                fail(tr(_STR_ArchiveTooLong).arg(m_table).arg(aID).arg(aField));
            if (aField == QLatin1String("GUID") && !text.isEmpty() && !guidPattern().match(text).hasMatch())
                fail(tr(_STR_ArchiveBadGUID).arg(text.left(40), m_table).arg(aID));
            if (aField == QLatin1String("FileName"))
                return koVyukaPlainFileName(text);
            return text;
        }
        case koftMemo: {
            const qint64 size = aValue.typeId() == QMetaType::QByteArray ? aValue.toByteArray().size()
                                                                         : aValue.toString().toUtf8().size();
            if (size > m_limits.maxMemoSize)
                fail(tr(_STR_ArchiveTooLong).arg(m_table).arg(aID).arg(aField));
            return aValue;
        }
        case koftInteger:
        case koftWord: {
            const int32_t value = Integer(aValue, aID, aField, true);
            const auto range = kRanges.constFind(m_table + QLatin1Char('.') + aField);
            if (range != kRanges.constEnd() && (value < range->first || value > range->second))
                fail(tr(_STR_ArchiveOutOfRange).arg(m_table).arg(aID).arg(aField).arg(range->first).arg(range->second));
            return value;
        }
        case koftBoolean: {
            bool ok = false;
            const qlonglong value = aValue.toLongLong(&ok);
            if (aValue.typeId() != QMetaType::Bool && (!ok || value < 0 || value > 1))
                Bad(aID, aField);
            return aValue.toBool();
        }
        case koftDateTime: {
            const QDateTime value = aValue.toDateTime();
            if (!value.isValid())
                Bad(aID, aField);
            return value;
        }
        default:
            return aValue;
        }
    }

    [[noreturn]] void Bad(int32_t aID, const QString &aField) const
    {
        fail(tr(_STR_ArchiveBadValue).arg(m_table).arg(aID).arg(aField));
    }

private:
    QString m_table;
    TkoVyukaArchiveLimits m_limits;
    QHash<QString, const TkoField *> m_fields;
};

QList<TkoVyukaArchiveRow> readTable(DataSet &aTable, const QString &aName, const TkoVyukaArchiveLimits &aLimits)
{
    ArchiveChecker checker(aName, aLimits);
    const QStringList &fields = TkoVyukaArchiveContent::Fields(aName);
    const QString ownerField = TkoVyukaArchiveContent::OwnerField(aName);
    QList<TkoVyukaArchiveRow> rows;
    QSet<int32_t> ids;
    for (aTable.First(); !aTable.Eof(); aTable.Next()) {
        TkoVyukaArchiveRow row;
        row.id = checker.Integer(aTable.FieldByName(QStringLiteral("ID"))->Value(), 0, QStringLiteral("ID"), false);
        if (row.id <= 0)
            checker.Bad(row.id, QStringLiteral("ID"));
        if (ids.contains(row.id))
            fail(tr(_STR_ArchiveDuplicateID).arg(aName).arg(row.id));
        ids.insert(row.id);
        row.owner = checker.Integer(aTable.FieldByName(ownerField)->Value(), row.id, ownerField, false);
        row.values.reserve(fields.size());
        for (const QString &field : fields)
            row.values << (streamed(aName, field) ? QVariant()
                                                  : checker.Check(field, aTable.FieldByName(field)->Value(), row.id));
        if (aName == kOtazky) {
            const QVariant kind = row.values.at(fields.indexOf(QStringLiteral("TypOtazky")));
            const int32_t value = checker.Integer(kind, row.id, QStringLiteral("TypOtazky"), false);
            if (value < 0 || value >= answerTables().size())
                fail(tr(_STR_ArchiveBadKind).arg(value).arg(row.id));
        }
        rows << row;
    }
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    return rows;
}

// The member's table, read-only as exactly the declared table (the database server's checked opening of
// files from outside).
std::unique_ptr<DataSet> openForeign(const QString &aTable, const QString &aFile, QString &aError)
{
    auto *manager = dynamic_cast<TkoModuleManager *>(koAppServices);
    TkoDatabaseServer *server = manager ? manager->koDatabaseServer() : nullptr;
    if (!server) {
        aError = tr(_STR_ArchiveBadTable).arg(aTable, QString());
        return nullptr;
    }
    return server->TableLocalOpenForeign(*tableDef(aTable), aFile, aError);
}

std::function<void(const QString &)> &extractHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

QString megabytes(qint64 aBytes)
{
    return QString::number(double(aBytes) / (1024.0 * 1024.0), 'f', 1);
}

// The sizes the zip directory declares, against the caps of each table and the packing ratio, before anything
// is unpacked (a member never unpacks to more than it declares: the reader stops there).
void checkSizes(const ZipReader &aZip, const TkoVyukaArchiveLimits &aLimits)
{
    qint64 inMemory = 0;
    for (const QString &table : koVyukaArchiveTables()) {
        const QString member = table + QStringLiteral(".nx1");
        if (!aZip.contains(member))
            continue; // reported as missing when it is read
        const qint64 size = aZip.memberSize(member);
        const qint64 packed = std::max<qint64>(aZip.memberCompressedSize(member), 0);
        const qint64 cap = TkoVyukaArchiveLimits::TableCap(table);
        if (size > cap)
            fail(tr(_STR_ArchiveMemberTooLarge).arg(member, megabytes(size), table, megabytes(cap)));
        if (size > aLimits.ratioFreeSize && size > packed * aLimits.maxRatio)
            fail(tr(_STR_ArchiveRatioTooHigh).arg(member, QString::number(packed / 1024), megabytes(size)));
        if (table != kFiles)
            inMemory += size;
    }
    if (inMemory > aLimits.maxInMemorySize)
        fail(tr(_STR_ArchiveTablesTooLarge).arg(megabytes(inMemory), megabytes(aLimits.maxInMemorySize)));
}

// Why a member is no table, said to the person: the engine's own text and statement go to the log, the private
// folder it was unpacked to is not named.
QString tableFault(const QString &aError, const QString &aFolder)
{
    const QString statementFailed = QString::fromUtf8(_STR_StatementFailed).section(QStringLiteral("%1"), 0, 0);
    if (aError.contains(statementFailed)) {
        qWarning("koVyuka: an archive member cannot be read as a table: %s", qUtf8Printable(aError));
        return tr(_STR_ArchiveNotATable);
    }
    QString error = aError;
    error.remove(QDir::toNativeSeparators(aFolder) + QDir::separator());
    error.remove(QDir::toNativeSeparators(aFolder));
    return error;
}

// Every row refers to a unit or question of the archive.
void checkReferences(const TkoVyukaArchiveContent &aContent)
{
    QSet<int32_t> units;
    for (const TkoVyukaArchiveRow &row : aContent.tables.value(kUnits))
        units.insert(row.id);
    QSet<int32_t> questions;
    for (const TkoVyukaArchiveRow &row : aContent.tables.value(kOtazky))
        questions.insert(row.id);
    for (const QString &table : koVyukaArchiveTables()) {
        if (table == kUnits)
            continue;
        const QSet<int32_t> &owners = answerTables().contains(table) ? questions : units;
        for (const TkoVyukaArchiveRow &row : aContent.tables.value(table))
            if (!owners.contains(row.owner))
                fail(tr(_STR_ArchiveBadValue).arg(table).arg(row.id).arg(TkoVyukaArchiveContent::OwnerField(table)));
    }
}

} // namespace

TkoVyukaArchiveContent koVyukaReadArchive(const QString &aFileName, const TkoVyukaArchiveLimits &aLimits)
{
    const TkoVyukaFileInfo info = koVyukaRecogniseFile(aFileName);
    if (info.kind != TkoVyukaFileKind::Archive)
        fail(info.message);
    TkoVyukaArchiveContent content;
    TempFolder folder;
    ZipReader::Limits limits;
    limits.maxMemberSize = TkoVyukaArchiveLimits::TableCap(kFiles);
    limits.maxTotalSize = aLimits.maxTotalSize;
    ZipReader zip(aFileName, limits, fileMagic(aFileName) == "ko"); // read in place, never copied
    checkSizes(zip, aLimits);
    const QString tables = folder.file(QStringLiteral("tables"));
    QDir().mkdir(tables);
    auto attachments = std::make_shared<TkoVyukaArchiveAttachments>();
    QString filesTable;
    for (const QString &table : koVyukaArchiveTables()) {
        const QString member = table + QStringLiteral(".nx1");
        if (!zip.contains(member))
            fail(tr(_STR_ArchiveMemberMissing).arg(member));
        if (extractHook())
            extractHook()(member);
        // The attached files' table goes to a folder that lives with the content, for the merge to read.
        const QString file = zip.extractMember(member, table == kFiles ? attachments->Folder() : tables);
        if (table == kFiles)
            filesTable = file;
        QString error;
        std::unique_ptr<DataSet> dataSet = openForeign(table, file, error);
        if (!dataSet)
            fail(tr(_STR_ArchiveBadTable).arg(member, tableFault(error, tables)));
        content.tables.insert(table, readTable(*dataSet, table, aLimits));
        if (table == kUnits) {
            // Too deep a tree is refused before the rest is unpacked; a ring of parents too.
            int depth = 0;
            koVyukaUnitsParentFirst(content, &depth);
            if (depth > koVyukaMaxArchiveDepth)
                fail(tr(_STR_ArchiveTooDeep).arg(depth).arg(koVyukaMaxArchiveDepth));
        }
    }
    if (content.UnitCount() == 0)
        fail(tr(_STR_ArchiveNoUnits));
    checkReferences(content);
    attachments->Open(filesTable);
    content.attachments = std::move(attachments);
    return content;
}

// --- the attached files of a read archive ---

TkoVyukaArchiveAttachments::TkoVyukaArchiveAttachments() : m_folder(GenerateTempDir())
{
}

TkoVyukaArchiveAttachments::~TkoVyukaArchiveAttachments()
{
    m_connection.reset();
    QDir(m_folder).removeRecursively();
}

void TkoVyukaArchiveAttachments::Open(const QString &aFile)
{
    m_connection = SqlConnection::openSqliteForeign(aFile);
}

QPair<QVariant, QVariant> TkoVyukaArchiveAttachments::Read(int32_t aID) const
{
    if (!m_connection)
        fail(tr(_STR_ArchiveMemberMissing).arg(kFiles + QStringLiteral(".nx1")));
    QSqlQuery row = m_connection->select(QStringLiteral("SELECT Data, Thumbnail FROM sznTemFiles WHERE ID = ?"), {aID});
    if (!row.next())
        fail(tr(_STR_ArchiveBadValue).arg(kFiles).arg(aID).arg(QStringLiteral("ID")));
    const auto bytes = [](const QVariant &aValue) {
        if (aValue.isNull())
            return QVariant();
        return QVariant(aValue.typeId() == QMetaType::QByteArray ? aValue.toByteArray() : aValue.toString().toUtf8());
    };
    QPair<QVariant, QVariant> values{bytes(row.value(0)), bytes(row.value(1))};
    row.finish();
    return values;
}

void koVyukaSetExtractHook(std::function<void(const QString &)> aHook)
{
    extractHook() = std::move(aHook);
}

qint64 TkoVyukaArchiveLimits::TableCap(const QString &aTable)
{
    constexpr qint64 MiB = 1024 * 1024;
    static const QHash<QString, qint64> caps{
        {kUnits, 256 * MiB},     {kPriklady, 1024 * MiB},    {kOtazky, 1024 * MiB},
        {"sznOdpKlas", 256 * MiB}, {"sznOdpObr", 512 * MiB}, {"sznOdpPrir", 256 * MiB},
        {"sznOdpSer", 128 * MiB}, {"sznOdpDopl", 128 * MiB}, {kFiles, 2048 * MiB}};
    return caps.value(aTable, 0);
}

// --- merging ---

namespace {

std::function<void(int32_t)> &mergeHook()
{
    static std::function<void(int32_t)> hook;
    return hook;
}

QString upperGUID(const QVariant &aGUID)
{
    return aGUID.toString().trimmed().toUpper();
}

struct DbRow
{
    int32_t id;
    QDateTime changed;
};

// The rows of a unit in a table by upper-case GUID.
QHash<QString, DbRow> unitRows(const QString &aTable, int32_t aUnitID, QList<DbRow> *aAll = nullptr)
{
    QHash<QString, DbRow> rows;
    const auto found = query(
        QStringLiteral("SELECT ID, GUID, DatumPosledniZmeny FROM %1 WHERE TemCelekID = ? ORDER BY ID").arg(aTable),
        {aUnitID});
    for (found->First(); !found->Eof(); found->Next()) {
        const DbRow row{found->FieldByName(QStringLiteral("ID"))->AsInteger(),
                        found->FieldByName(QStringLiteral("DatumPosledniZmeny"))->Value().toDateTime()};
        rows.insert(upperGUID(found->FieldByName(QStringLiteral("GUID"))->Value()), row);
        if (aAll)
            aAll->append(row);
    }
    return rows;
}

// The archive's rows of a table that belong to one archive unit (or question), in archive order.
// The rows of a table of the content itself (pointers to them stay valid while the content lives).
const QList<TkoVyukaArchiveRow> &tableRows(const TkoVyukaArchiveContent &aContent, const QString &aTable)
{
    static const QList<TkoVyukaArchiveRow> none;
    const auto found = aContent.tables.constFind(aTable);
    return found == aContent.tables.constEnd() ? none : *found;
}

QList<const TkoVyukaArchiveRow *> ownedRows(const TkoVyukaArchiveContent &aContent, const QString &aTable, int32_t aOwner)
{
    QList<const TkoVyukaArchiveRow *> rows;
    for (const TkoVyukaArchiveRow &row : tableRows(aContent, aTable))
        if (row.owner == aOwner)
            rows << &row;
    return rows;
}

// The owner index of a table: archive owner -> its rows, built once per merge.
using OwnerIndex = QHash<int32_t, QList<const TkoVyukaArchiveRow *>>;
OwnerIndex indexByOwner(const TkoVyukaArchiveContent &aContent, const QString &aTable)
{
    OwnerIndex index;
    for (const TkoVyukaArchiveRow &row : tableRows(aContent, aTable))
        index[row.owner].append(&row);
    return index;
}

class Merger
{
public:
    Merger(const TkoVyukaArchiveContent &aContent, TkoVyukaImportMode aMode, int32_t aDestinationID)
        : m_content(aContent), m_mode(aMode), m_destination(aDestinationID),
          m_keepRow(koVyukaRowLockClause(SqlRowLock::KeyShare))
    {
        for (const QString &table : koVyukaArchiveTables())
            if (table != kUnits)
                m_owners.insert(table, indexByOwner(aContent, table));
    }

    // Merges one archive unit; true when its own fields were written.
    bool MergeUnit(const TkoVyukaArchiveRow &aUnit)
    {
        const QString &t = kUnits;
        const QStringList &fields = TkoVyukaArchiveContent::Fields(t);
        const QDateTime archiveChanged = m_content.Value(t, aUnit, QStringLiteral("DatumPosledniZmeny")).toDateTime();
        int32_t dbID = -1;
        QDateTime dbChanged;
        if (m_mode != TkoVyukaImportMode::New) {
            const QString guid = upperGUID(m_content.Value(t, aUnit, QStringLiteral("GUID")));
            if (!guid.isEmpty()) {
                // GUIDs are stored in upper case: the lookup goes through the GUID's index. The unit found is
                // kept until the commit: the rows merged into it must not end under a unit deleted meanwhile.
                const auto found = query(QStringLiteral("SELECT ID, DatumPosledniZmeny FROM sznTemCelky "
                                                        "WHERE GUID = ? ORDER BY ID")
                                             + m_keepRow,
                                         {guid});
                if (!found->IsEmpty()) {
                    dbID = found->FieldByName(QStringLiteral("ID"))->AsInteger();
                    dbChanged = found->FieldByName(QStringLiteral("DatumPosledniZmeny"))->Value().toDateTime();
                }
            }
        }
        bool written = false;
        const bool appended = dbID < 0;
        if (appended) {
            const auto parent = m_unitMap.constFind(aUnit.owner);
            const int32_t parentID = parent != m_unitMap.constEnd() ? *parent : m_destination;
            // Inside the unit's transaction, and kept until its commit: a parent deleted meanwhile (another
            // workstation) would leave the new unit hanging under a missing ID, shown by no window. A delete
            // that comes later waits for the commit and then sees the new unit.
            if (parentID >= 0 && !KeepUnit(parentID))
                fail(tr(_STR_ArchiveDestinationGone).arg(parentID));
            QStringList names{QStringLiteral("ParentID")};
            QVariantList values{parentID};
            // A new unit holds exactly the archive's rows: its counters are known before they are written.
            const QHash<QString, int> counters{{QStringLiteral("PocetOtevrenychOtazek"), RowCount(kPriklady, aUnit.id)},
                                               {QStringLiteral("PocetTestovychOtazek"), RowCount(kOtazky, aUnit.id)},
                                               {QStringLiteral("PocetFiles"), RowCount(kFiles, aUnit.id)}};
            for (int i = 0; i < fields.size(); ++i) {
                QVariant value = aUnit.values.at(i);
                if (fields[i] == QLatin1String("CreatedByUserID"))
                    value = -1;
                else if (fields[i] == QLatin1String("GUID"))
                    value = NewGUID(value, t);
                else if (counters.contains(fields[i]))
                    value = counters.value(fields[i]);
                names << fields[i];
                values << value;
            }
            dbID = Insert(t, names, values, true);
            written = true;
        } else if (m_mode == TkoVyukaImportMode::Rewrite || Newer(dbChanged, archiveChanged)) {
            QStringList names;
            QVariantList values;
            for (int i = 0; i < fields.size(); ++i) {
                if (fields[i] == QLatin1String("GUID") || fields[i] == QLatin1String("CreatedByUserID"))
                    continue; // an existing unit keeps its identity and author
                names << fields[i];
                values << aUnit.values.at(i);
            }
            Update(t, names, values, dbID);
            written = true;
        }
        m_unitMap.insert(aUnit.id, dbID);
        MergeRows(kPriklady, aUnit.id, dbID, appended);
        MergeRows(kOtazky, aUnit.id, dbID, appended);
        MergeRows(kFiles, aUnit.id, dbID, appended);
        if (appended)
            return written;
        // The counters follow the rows now in the database; the change date stays the archive's (a written
        // unit) or the database's own, so a later, newer archive is still seen as newer.
        koAppServices->QueryExec(
            koVyuka,
            QStringLiteral("UPDATE sznTemCelky SET "
                           "PocetOtevrenychOtazek = (SELECT Count(ID) FROM sznPriklady WHERE TemCelekID = ?), "
                           "PocetTestovychOtazek = (SELECT Count(ID) FROM sznOtazky WHERE TemCelekID = ?), "
                           "PocetFiles = (SELECT Count(ID) FROM sznTemFiles WHERE TemCelekID = ?) WHERE ID = ?"),
            QVariantList{dbID, dbID, dbID, dbID});
        return written;
    }

private:
    static bool Newer(const QDateTime &aDb, const QDateTime &aArchive)
    {
        return aArchive.isValid() && (!aDb.isValid() || aDb < aArchive);
    }

    // Whether the unit is in the database; it stays there until the transaction ends (a transaction deleting it
    // is waited for, and then it is gone).
    bool KeepUnit(int32_t aID) const
    {
        return !query(QStringLiteral("SELECT ID FROM sznTemCelky WHERE ID = ?") + m_keepRow, {aID})->IsEmpty();
    }

    // The archive's GUID when no row of the table has it yet, otherwise a new one (the GUIDs of each table are
    // read once per merge, so that appending many rows does not search the table for every one of them).
    QString NewGUID(const QVariant &aGUID, const QString &aTable)
    {
        auto known = m_guids.find(aTable);
        if (known == m_guids.end()) {
            known = m_guids.insert(aTable, {});
            const auto rows = query(QStringLiteral("SELECT GUID FROM %1 ORDER BY ID").arg(aTable), {});
            Field *guid = rows->FieldByName(QStringLiteral("GUID"));
            for (rows->First(); !rows->Eof(); rows->Next())
                known->insert(upperGUID(guid->Value()));
        }
        const QUuid parsed = QUuid::fromString(aGUID.toString());
        QString result = parsed.isNull() ? QString() : parsed.toString(QUuid::WithBraces).toUpper();
        while (result.isEmpty() || known->contains(result))
            result = CreateNewGUID();
        known->insert(result);
        return result;
    }

    // The archive's rows of a table owned by an archive unit.
    int RowCount(const QString &aTable, int32_t aArchiveUnit) const
    {
        const auto rows = m_owners.constFind(aTable);
        return rows == m_owners.constEnd() ? 0 : int(rows->value(aArchiveUnit).size());
    }

    // Appends a row in one statement; when aNeedID, its ID as the engine assigned it (given back by the INSERT
    // itself), otherwise -1.
    int32_t Insert(const QString &aTable, const QStringList &aNames, const QVariantList &aValues, bool aNeedID)
    {
        const QString marks = QStringList(aNames.size(), QStringLiteral("?")).join(QStringLiteral(", "));
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(aTable, columns(aNames), marks);
        if (!aNeedID) {
            koAppServices->QueryExec(koVyuka, sql, aValues);
            return -1;
        }
        const auto row = query(sql + QStringLiteral(" RETURNING ID"), aValues);
        if (row->IsEmpty())
            fail(tr(_STR_ArchiveBadValue).arg(aTable, QString(), QStringLiteral("ID")));
        return row->Fields(0)->AsInteger();
    }

    void Update(const QString &aTable, const QStringList &aNames, QVariantList aValues, int32_t aID)
    {
        QStringList sets;
        for (const QString &name : aNames)
            sets << column(name) + QStringLiteral(" = ?");
        aValues << aID;
        koAppServices->QueryExec(
            koVyuka, QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(aTable, sets.join(QStringLiteral(", "))), aValues);
    }

    // A row's values; an attached file's bytes are read now, for this row only.
    QVariantList RowValues(const QString &aTable, const TkoVyukaArchiveRow &aRow) const
    {
        if (aTable != kFiles || !m_content.attachments)
            return aRow.values;
        const QStringList &fields = TkoVyukaArchiveContent::Fields(aTable);
        QVariantList values = aRow.values;
        const auto [data, thumbnail] = m_content.attachments->Read(aRow.id);
        values[fields.indexOf(QStringLiteral("Data"))] = data;
        values[fields.indexOf(QStringLiteral("Thumbnail"))] = thumbnail;
        return values;
    }

    // Merges the archive unit's rows of a table into the database unit; a unit just appended has none yet.
    void MergeRows(const QString &aTable, int32_t aArchiveUnit, int32_t aDbUnit, bool aNewUnit)
    {
        const QList<const TkoVyukaArchiveRow *> rows = m_owners.value(aTable).value(aArchiveUnit);
        if (rows.isEmpty() && (aNewUnit || m_mode != TkoVyukaImportMode::Rewrite))
            return;
        const QStringList &fields = TkoVyukaArchiveContent::Fields(aTable);
        const int guidIndex = fields.indexOf(QStringLiteral("GUID"));
        const int changedIndex = fields.indexOf(QStringLiteral("DatumPosledniZmeny"));
        QList<DbRow> all;
        QHash<QString, DbRow> existing;
        if (m_mode != TkoVyukaImportMode::New && !aNewUnit)
            existing = unitRows(aTable, aDbUnit, &all);
        if (m_mode == TkoVyukaImportMode::Rewrite) {
            QSet<QString> inArchive;
            for (const TkoVyukaArchiveRow *row : rows)
                inArchive.insert(upperGUID(row->values.at(guidIndex)));
            TdmVyukaDelete::IdList removed;
            for (auto it = existing.constBegin(); it != existing.constEnd(); ++it)
                if (!inArchive.contains(it.key()))
                    removed << it->id;
            std::sort(removed.begin(), removed.end());
            if (!removed.isEmpty()) {
                if (aTable == kPriklady)
                    dmVyukaDelete()->DeletePriklady(removed);
                else if (aTable == kOtazky)
                    dmVyukaDelete()->DeleteOtazky(removed);
                else
                    dmVyukaDelete()->DeleteTemFile(removed);
            }
        }
        for (const TkoVyukaArchiveRow *row : rows) {
            const QString guid = upperGUID(row->values.at(guidIndex));
            const auto found = guid.isEmpty() ? existing.constEnd() : existing.constFind(guid);
            int32_t dbID = -1;
            if (found == existing.constEnd()) {
                QStringList names{QStringLiteral("TemCelekID")};
                QVariantList values{aDbUnit};
                const QVariantList rowValues = RowValues(aTable, *row);
                for (int i = 0; i < fields.size(); ++i) {
                    names << fields[i];
                    values << (i == guidIndex ? QVariant(NewGUID(row->values.at(i), aTable)) : rowValues.at(i));
                }
                dbID = Insert(aTable, names, values, aTable == kOtazky);
            } else if (m_mode == TkoVyukaImportMode::Rewrite
                       || Newer(found->changed, row->values.at(changedIndex).toDateTime())) {
                QStringList names;
                QVariantList values;
                const QVariantList rowValues = RowValues(aTable, *row);
                for (int i = 0; i < fields.size(); ++i)
                    if (i != guidIndex) {
                        names << fields[i];
                        values << rowValues.at(i);
                    }
                dbID = found->id;
                Update(aTable, names, values, dbID);
            } else {
                continue; // the database's row is as new: it keeps its answers too
            }
            if (aTable == kOtazky)
                MergeAnswers(row->id, dbID, row->values.at(fields.indexOf(QStringLiteral("TypOtazky"))).toInt(),
                             found == existing.constEnd());
        }
    }

    // A written question ends with exactly the archive's answers of its kind, in the archive's order; answers
    // it had in any other table (a question whose kind changed) go too.
    // A question just appended has no answers to remove.
    void MergeAnswers(int32_t aArchiveQuestion, int32_t aDbQuestion, int aKind, bool aNewQuestion)
    {
        for (const QString &table : answerTables())
            if (!aNewQuestion)
                koAppServices->QueryExec(koVyuka, QStringLiteral("DELETE FROM %1 WHERE OtazkaID = ?").arg(table),
                                         QVariantList{aDbQuestion});
        const QString &table = answerTables().at(aKind);
        const QStringList &fields = TkoVyukaArchiveContent::Fields(table);
        QStringList names{QStringLiteral("OtazkaID")};
        names << fields;
        for (const TkoVyukaArchiveRow *row : m_owners.value(table).value(aArchiveQuestion)) {
            QVariantList values{aDbQuestion};
            values << row->values;
            Insert(table, names, values, false);
        }
    }

    const TkoVyukaArchiveContent &m_content;
    TkoVyukaImportMode m_mode;
    int32_t m_destination;
    QString m_keepRow; // the clause that keeps a unit read from being deleted until the commit
    QHash<int32_t, int32_t> m_unitMap; // archive unit ID -> database unit ID
    QHash<QString, OwnerIndex> m_owners;
    QHash<QString, QSet<QString>> m_guids; // upper-case GUIDs of each table, read on first use
};

} // namespace

bool koVyukaUnitExists(int32_t aID)
{
    return !query(QStringLiteral("SELECT ID FROM sznTemCelky WHERE ID = ?"), {aID})->IsEmpty();
}

int32_t koVyukaFindUnitByGUID(const QString &aGUID)
{
    const QString guid = upperGUID(aGUID);
    if (guid.isEmpty())
        return -1;
    const auto found = query(QStringLiteral("SELECT ID FROM sznTemCelky WHERE GUID = ? ORDER BY ID"), {guid});
    return found->IsEmpty() ? -1 : found->FieldByName(QStringLiteral("ID"))->AsInteger();
}

TkoVyukaRewriteLosses koVyukaRewriteLosses(const TkoVyukaArchiveContent &aContent)
{
    TkoVyukaRewriteLosses losses;
    for (const TkoVyukaArchiveRow &unit : tableRows(aContent, kUnits)) {
        const int32_t dbUnit = koVyukaFindUnitByGUID(aContent.Value(kUnits, unit, QStringLiteral("GUID")).toString());
        if (dbUnit < 0)
            continue;
        QSet<QString> removedPriklady, removedOtazky;
        for (const QString &table : {kPriklady, kOtazky, kFiles}) {
            QSet<QString> inArchive;
            const int guidIndex = TkoVyukaArchiveContent::Fields(table).indexOf(QStringLiteral("GUID"));
            for (const TkoVyukaArchiveRow *row : ownedRows(aContent, table, unit.id))
                inArchive.insert(upperGUID(row->values.at(guidIndex)));
            const QHash<QString, DbRow> existing = unitRows(table, dbUnit);
            for (auto it = existing.constBegin(); it != existing.constEnd(); ++it) {
                if (inArchive.contains(it.key()))
                    continue;
                if (table == kPriklady) {
                    ++losses.priklady;
                    removedPriklady.insert(QString::number(it->id));
                } else if (table == kOtazky) {
                    ++losses.otazky;
                    removedOtazky.insert(QString::number(it->id));
                } else {
                    ++losses.files;
                }
            }
        }
        // Rules of teaching materials on this unit that name a question to be removed.
        const auto countRules = [&](const QString &aTable, const QStringList &aLists, const QSet<QString> &aRemoved) {
            if (aRemoved.isEmpty())
                return;
            const auto rules = query(QStringLiteral("SELECT ID, %1 FROM %2 WHERE TemCelekID = ? ORDER BY ID")
                                         .arg(aLists.join(QStringLiteral(", ")), aTable),
                                     {dbUnit});
            for (rules->First(); !rules->Eof(); rules->Next()) {
                bool names = false;
                for (const QString &listField : aLists) {
                    const QVariant list = rules->FieldByName(listField)->Value();
                    const QString text = list.typeId() == QMetaType::QByteArray ? QString::fromUtf8(list.toByteArray())
                                                                                : list.toString();
                    for (const QString &item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                        names = names || aRemoved.contains(item.trimmed());
                }
                losses.rules += names ? 1 : 0;
            }
        };
        countRules(QStringLiteral("sznVMItemPrk"), {QStringLiteral("PrimoVybranePriklady"), QStringLiteral("ZakazanePriklady")},
                   removedPriklady);
        countRules(QStringLiteral("sznVMItemTst"), {QStringLiteral("PrimoVybraneOtazky"), QStringLiteral("ZakazaneOtazky")},
                   removedOtazky);
    }
    return losses;
}

namespace {

// What a failure inside a unit's merge says to the person: the database's own text (the engine's English, the
// statement) goes to the log, the person reads its Czech meaning.
QString mergeErrorText(const std::exception &aError)
{
    const auto *database = dynamic_cast<const koDBException *>(&aError);
    if (!database || dynamic_cast<const EDatabaseError *>(&aError)) // a dataset's refusal is Czech and for the user
        return QString::fromUtf8(aError.what());
    qWarning("koVyuka: import of a unit failed: %s", aError.what());
    if (dynamic_cast<const koDBConnectionLost *>(&aError))
        return tr(_STR_ArchiveConnectionLost);
    const QString text = database->Message();
    // (the engine's "database is locked" arrives already put in Czech by the error itself)
    if (text.contains(QLatin1String("locked"), Qt::CaseInsensitive)
        || text.contains(QString::fromUtf8("právě používá jiný program"), Qt::CaseInsensitive) || text.contains(QLatin1String("busy"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("deadlock"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("could not serialize"), Qt::CaseInsensitive))
        return tr(_STR_ArchiveDatabaseBusy);
    return tr(_STR_ArchiveDatabaseRefused);
}

} // namespace

void koVyukaSetMergeHook(std::function<void(int32_t)> aHook)
{
    mergeHook() = std::move(aHook);
}

TkoVyukaMergeResult koVyukaMergeArchive(const TkoVyukaArchiveContent &aContent, TkoVyukaImportMode aMode,
                                        int32_t aDestinationID, const TkoVyukaArchiveProgress &aProgress)
{
    TkoVyukaMergeResult result;
    Merger merger(aContent, aMode, aDestinationID);
    // Parents first, whatever their archive IDs: a sub-unit listed before its parent goes under it, as the
    // wizard's preview shows it.
    const QList<const TkoVyukaArchiveRow *> units = koVyukaUnitsParentFirst(aContent);
    int done = 0;
    for (const TkoVyukaArchiveRow *unit : units) {
        bool started = false;
        try {
            koAppServices->TransactionStart();
            started = true;
            if (merger.MergeUnit(*unit))
                ++result.unitsWritten;
            else
                ++result.unitsUnchanged;
            if (mergeHook())
                mergeHook()(unit->id);
            koAppServices->TransactionCommit();
        } catch (const std::exception &e) {
            if (started) {
                try {
                    koAppServices->TransactionRollback();
                } catch (const std::exception &rollback) {
                    qWarning("koVyuka: rollback of an imported unit failed: %s", rollback.what());
                }
            }
            result.failedUnit = aContent.Value(kUnits, *unit, QStringLiteral("Nazev")).toString();
            fail(tr(_STR_ArchiveUnitFailed).arg(result.failedUnit, mergeErrorText(e)));
        }
        if (aProgress && !aProgress(++done, int(units.size())))
            break;
    }
    return result;
}
