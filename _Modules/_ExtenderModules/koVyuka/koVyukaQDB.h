#pragma once

#include "koVyukaArchive.h"
#include "koVyukaIntfUnit.h"

#include <QByteArray>
#include <QImage>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Question databases of the older testing product, in our exchange format: a plain zip archive with
// "Version.dat" ("1.70", "1.72" or "1.74" and CR LF) and one UTF-8 CSV table per member (see TkoQDBItem):
// "SznData.S2K" (units), "Klas.P2K", "Obr.P2K", "Prir.P2K", "Ser.P2K" (the four question kinds) and
// "SznObr.S2K" (pictures: Ident, FileName); the pictures themselves are members named by FileName.

// The archive's name of the units table.
KOVYUKA_INTF QString koVyukaQDBUnitsMember();
// Whether the first bytes of the units member are our format's header row (the older product's own binary
// tables are not).
KOVYUKA_INTF bool koVyukaQDBIsOurFormat(const QByteArray &aUnitsHead);

// One question of the database, its texts as stored (rich texts as read, not yet converted).
struct TkoVyukaQDBQuestion
{
    int kind = 0;           // TypOtazky: 0 choice, 1 picture choice, 2 matching, 3 ordering
    QString zadani;         // Otazka
    int picture = 0;        // ObrIdent of a choice question
    QStringList texts;      // choice: OdpA-H; matching: L1-L8; ordering: O1-O8
    QStringList rights;     // matching: A-H
    QList<int> pictures;    // picture choice: ObrA-F
    QList<bool> correct;    // choice: SprA-H; picture choice: SprA-F
};

struct TkoVyukaQDBUnit
{
    int ident = 0;
    QString name;
    QString author;
    bool pointsPerQuestion = false; // BodyZaOtazku
    int pointsWrong = 0;            // BodyChybnaOdp
    int pointsRight = 0;            // BodySprOdp
    int points = 0;                 // Body
    int declaredQuestions = 0;      // PocOtKlas + PocOtObr + PocOtPrir + PocOtSer (not trusted)
    QList<TkoVyukaQDBQuestion> questions; // by kind, each kind in file order
};

// A whole database read and checked; nothing of it has reached the database yet.
struct TkoVyukaQDB
{
    QString fileName;
    QString version;
    QList<TkoVyukaQDBUnit> units;
    QHash<int, QString> pictures; // picture key -> FileName (the last record of a key)
};

// Reads the database: every table parsed and checked; an unknown question table (a "*.P2K" member that is
// none of the four kinds) refuses the file. Raises koException with a Czech message.
KOVYUKA_INTF TkoVyukaQDB koVyukaReadQuestionDatabase(const QString &aFileName);

struct TkoVyukaQDBResult
{
    int unitsImported = 0;
    int unitsFailed = 0;
    int questions = 0;
    int picturesMissing = 0;      // references to pictures that could not be read (each one counted)
    QStringList missingPictures;  // their names (or keys), each once
};

// Imports every unit of the database as a new unit under aDestinationID (-1: as a root unit), each unit
// with its questions and answers in one transaction. A unit that fails is rolled back, reported through
// aUnitFailed (its name and the error) and the import goes on. Pictures are read only from the archive's
// own members named by FileName; one that cannot be read is counted in the result. aProgress is called after
// each unit (false: stop).
KOVYUKA_INTF TkoVyukaQDBResult koVyukaImportQuestionDatabase(
    const TkoVyukaQDB &aDatabase, int32_t aDestinationID,
    const std::function<void(const QString &aUnit, const QString &aError)> &aUnitFailed = {},
    const TkoVyukaArchiveProgress &aProgress = {});

// The rich text stored for a text of the database: RTF or plain text, leading and trailing white space and
// empty lines removed, written as RTF; empty when nothing remains. aPicture (when not null) is appended at
// the end, shrunk by 0.75 while it is wider than 4 cm.
KOVYUKA_INTF QByteArray koVyukaQDBRichText(const QString &aText, const QImage *aPicture = nullptr);
