#pragma once

#include "koVyukaIntfUnit.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

// Thematic-unit archives (".tem"): a zip archive whose first two bytes are "ko" instead of "PK", holding one
// single-table SQLite file per teaching table ("<table>.nx1", the table as the module declares it) and
// "Version.dat" with the four bytes "1.20". Every ID and reference inside is the archive's own numbering.

// Progress of a long archive operation: units done of all units. It is called between units; the window
// repaints and may ask to stop (return false: the operation ends with an error, nothing is left behind).
using TkoVyukaArchiveProgress = std::function<bool(int aDone, int aTotal)>;

// The tables of an archive, in the order in which they are written.
KOVYUKA_INTF const QStringList &koVyukaArchiveTables();

// The unit aRootID and, when aIncludeSub, all its descendants, in pre-order (a unit before its sub-units,
// sub-units by name and then ID, as the tree lists them). Empty when the unit does not exist.
KOVYUKA_INTF QList<int32_t> koVyukaUnitsToExport(int32_t aRootID, bool aIncludeSub);

// Writes the units (IDs in export order, as koVyukaUnitsToExport gives them) with their files, open
// questions, test questions and answers into the archive aDestination. The archive is assembled in a private
// temporary folder and written next to the destination under a temporary name, which then replaces the
// destination: on any failure (a read error, a file that cannot be written, a stop asked by the progress) it
// raises koException with a Czech message, leaves no new file and the destination as it was.
KOVYUKA_INTF void koVyukaExportArchive(const QList<int32_t> &aUnitIDs, const QString &aDestination,
                                       const TkoVyukaArchiveProgress &aProgress = {});

// What a file is, decided by its content (never by its extension).
enum class TkoVyukaFileKind
{
    Unknown,          // not an archive of ours; message given
    Archive,          // a thematic-unit archive of this version
    OriginalSystem,   // an archive written by the original system (tables of another engine); refused
    OlderArchive,     // an older ".tec" archive (no version member); refused
    NewerVersion,     // an archive of another version; refused
    QuestionDatabase, // a question database of the older testing product in our exchange format
    OriginalQuestionDatabase, // a question database in the older product's own table format; refused
};

struct TkoVyukaFileInfo
{
    TkoVyukaFileKind kind = TkoVyukaFileKind::Unknown;
    QString version; // the content of "Version.dat"
    QString message; // why the file cannot be imported (empty for Archive and QuestionDatabase)
};

// Recognises a file by its content: reads only the zip directory, "Version.dat" and the first bytes of the
// units table member. Never raises.
KOVYUKA_INTF TkoVyukaFileInfo koVyukaRecogniseFile(const QString &aFileName);

// One row of an archive table: its archive ID, its owner (ParentID of a unit, TemCelekID of a unit's row,
// OtazkaID of an answer) and the copied fields in the order of the table's field list.
struct TkoVyukaArchiveRow
{
    int32_t id = 0;
    int32_t owner = -1;
    QVariantList values;
};

// The attached files' bytes (sznTemFiles Data and Thumbnail) of a read archive: they stay in the unpacked
// table, in a private temporary folder removed with the last copy of the content, and the merge reads them one
// row at a time.
class TkoVyukaArchiveAttachments;

// The content of an archive, read and checked before anything reaches the database.
struct KOVYUKA_INTF TkoVyukaArchiveContent
{
    // The copied fields of each table (the archive ID and owner field are apart).
    static const QStringList &Fields(const QString &aTable);
    // The field that refers to the owner: ParentID, TemCelekID or OtazkaID.
    static QString OwnerField(const QString &aTable);

    QHash<QString, QList<TkoVyukaArchiveRow>> tables; // rows in ascending archive ID
    // Set by koVyukaReadArchive: then the Data and Thumbnail values of sznTemFiles rows are null here and read
    // from it while merging. A content built in memory carries its values itself.
    std::shared_ptr<TkoVyukaArchiveAttachments> attachments;
    QVariant Value(const QString &aTable, const TkoVyukaArchiveRow &aRow, const QString &aField) const;
    // The first unit (in archive ID) whose parent is not a unit of the archive.
    const TkoVyukaArchiveRow *Root() const;
    int UnitCount() const { return int(tables.value(QStringLiteral("sznTemCelky")).size()); }
};

// The deepest unit tree an archive may carry (levels, the archive's root being the first): a school's subjects,
// chapters and topics never come near it, and every window can show such a tree.
inline constexpr int koVyukaMaxArchiveDepth = 100;

// Limits on what an archive may hold, all checked on the zip directory before anything is unpacked.
struct KOVYUKA_INTF TkoVyukaArchiveLimits
{
    // The unpacked size of a table's member: what that table of a real unit tree holds (texts, pictures,
    // attached files), well above any school's unit and far below what would fill a disk.
    static qint64 TableCap(const QString &aTable);
    qint64 maxTotalSize = qint64(3) * 1024 * 1024 * 1024; // all members unpacked
    // The members read into memory before merging: every table but the attached files.
    qint64 maxInMemorySize = qint64(1) * 1024 * 1024 * 1024;
    // A member unpacking to more than ratioFreeSize may be at most maxRatio times its packed size: table files
    // of real texts and pictures pack a few times, an archive made to fill a disk a thousand times.
    qint64 ratioFreeSize = qint64(32) * 1024 * 1024;
    int maxRatio = 200;
    qint64 maxMemoSize = qint64(64) * 1024 * 1024;
};

// Reads a recognised thematic-unit archive: only the ten members of the format are extracted, by their exact
// names, into a private temporary folder; each table is opened read-only as exactly the declared table; every
// value is checked (IDs, question kinds 0 to 4, GUIDs, text lengths, dates) and attached file names are
// reduced to plain names. The temporary folder is removed before it returns. Raises koException with one
// Czech message; nothing is written anywhere else.
KOVYUKA_INTF TkoVyukaArchiveContent koVyukaReadArchive(const QString &aFileName,
                                                       const TkoVyukaArchiveLimits &aLimits = {});

class SqlConnection;

class KOVYUKA_INTF TkoVyukaArchiveAttachments
{
public:
    TkoVyukaArchiveAttachments();
    ~TkoVyukaArchiveAttachments();
    TkoVyukaArchiveAttachments(const TkoVyukaArchiveAttachments &) = delete;
    TkoVyukaArchiveAttachments &operator=(const TkoVyukaArchiveAttachments &) = delete;

    // The private folder the files' table is unpacked into.
    const QString &Folder() const { return m_folder; }
    // Opens the unpacked table (read-only, as a file from outside).
    void Open(const QString &aFile);
    // Data and Thumbnail of the row with the archive ID (null values as no value). Raises koException.
    QPair<QVariant, QVariant> Read(int32_t aID) const;

private:
    QString m_folder;
    std::unique_ptr<SqlConnection> m_connection;
};

// How an archive is merged into the database.
enum class TkoVyukaImportMode
{
    New,     // every unit appended as new
    Update,  // units, questions and files matched by GUID are replaced only by newer ones
    Rewrite, // matched ones are replaced, and their questions and files missing in the archive removed
};

// What a rewrite would remove: rows of matched units that the archive lacks, and the rules of teaching
// materials that name any of them.
struct TkoVyukaRewriteLosses
{
    int priklady = 0;
    int otazky = 0;
    int files = 0;
    int rules = 0;
    bool Any() const { return priklady + otazky + files + rules > 0; }
};

// Whether the unit is in the database.
KOVYUKA_INTF bool koVyukaUnitExists(int32_t aID);

// The database unit that has the archive root's GUID; -1 when none.
KOVYUKA_INTF int32_t koVyukaFindUnitByGUID(const QString &aGUID);
KOVYUKA_INTF TkoVyukaRewriteLosses koVyukaRewriteLosses(const TkoVyukaArchiveContent &aContent);

struct TkoVyukaMergeResult
{
    int unitsWritten = 0;   // units appended or replaced
    int unitsUnchanged = 0; // matched units left as they were
    QString failedUnit;     // the name of the unit whose merge failed (empty: none)
};

// Merges the archive into the database (see TkoVyukaImportMode). Each unit with its questions, answers and
// files is one transaction: a failure leaves that unit as it was, stops the merge and raises koException; the
// units before it stay. A written row keeps the archive's change date. Appended units whose archive parent was
// not imported go under aDestinationID (-1: as root units).
KOVYUKA_INTF TkoVyukaMergeResult koVyukaMergeArchive(const TkoVyukaArchiveContent &aContent, TkoVyukaImportMode aMode,
                                                     int32_t aDestinationID,
                                                     const TkoVyukaArchiveProgress &aProgress = {});

// The units of an archive, parents before their sub-units (pre-order, sub-units in archive ID): the order in
// which they are merged and shown. Raises koException when a unit is its own ancestor.
KOVYUKA_INTF QList<const TkoVyukaArchiveRow *> koVyukaUnitsParentFirst(const TkoVyukaArchiveContent &aContent,
                                                                       int *aDepth = nullptr);

// Tests: called before each unit's transaction commits (raise to inject a failure).
KOVYUKA_INTF void koVyukaSetMergeHook(std::function<void(int32_t aArchiveUnitID)> aHook);
// Tests: called with a member's name before it is unpacked by koVyukaReadArchive.
KOVYUKA_INTF void koVyukaSetExtractHook(std::function<void(const QString &aMember)> aHook);
