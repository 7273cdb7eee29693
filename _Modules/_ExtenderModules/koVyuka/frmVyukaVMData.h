#pragma once

#include "koVyukaIntfUnit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// One question selection rule of a written-test (sznVMItemPrk) or test chapter (sznVMItemTst): the unit it draws
// from and how. The fields of the other kind of chapter stay at their defaults.
struct KOVYUKA_INTF TkoVMRule
{
    int32_t ID = -1; // -1 until it is saved
    int32_t TemCelekID = -1;
    QString TemCelekNazev; // shown only
    bool AutoUseSubTemCelky = false;
    int AutoPocPrikladu = 0;
    std::array<int, 5> AutoPocOt{0, 0, 0, 0, 0};
    std::array<QString, 5> AutoMask{QStringLiteral("TTTTT"), QStringLiteral("FFFFF"), QStringLiteral("FFFFF"),
                                    QStringLiteral("FFFFF"), QStringLiteral("FFFFF")};
    QStringList Primo;
    QStringList Zakazane;
    std::array<bool, 3> OmezitOdp{false, false, false};
    std::array<int, 3> PocetOdp{0, 0, 0};

    bool operator==(const TkoVMRule &aOther) const;
};

// One chapter of a material (sznVMItems) with its rules.
struct KOVYUKA_INTF TkoVMChapter
{
    int32_t ID = -1;
    int Typ = 0; // 0 text, 1 written test, 2 test
    QString ALLNazev;
    QByteArray ALLPoznamka; // stored rich text
    int FontSize = 9;
    bool FontBold = true;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool PrintOnNewPage = false;
    int32_t TXTTemCelekID = -1;
    std::array<bool, 4> ShowText{true, false, false, false};
    QString TXTShowFiles;
    bool MixSeparate = false;
    int PRKTSTPocet = 0;
    bool TSTOrderByDifficulty = false;
    bool TSTHasTimeLimit = false;
    int TSTTimeLimit = 0;
    bool TSTAllowMoving = false;
    bool TSTShowResults = false;
    QList<TkoVMRule> Rules;

    bool operator==(const TkoVMChapter &aOther) const;
};

// A teaching material (sznVMList) with its chapters in their order.
struct KOVYUKA_INTF TkoVMMaterial
{
    int32_t ID = -1;
    int32_t FolderID = -1;
    QString Nazev;
    QByteArray Poznamka;
    bool Publikovat = true;
    int Typ = 0; // 0 textbook, 1 written test, 2 test, 3 written test + test
    int32_t UserID = -1;
    QList<TkoVMChapter> Chapters;
};

// Reading and writing whole materials. The materials form edits a copy in memory and writes it back in one short
// transaction when the teacher saves, so no write transaction waits for a person and "Storno" has nothing to
// undo.
namespace TkoVMStore {

// The material with its chapters and their rules; an empty material (ID -1) when there is none of that ID.
KOVYUKA_INTF TkoVMMaterial Load(int32_t aListID);
// The chapters and their rules differ in anything the printed variations were drawn from (the chapters, their
// order and kinds, the text chapters' units, the mixing and the rules); names, notes and fonts do not count.
KOVYUKA_INTF bool ChaptersChanged(const TkoVMMaterial &aBefore, const TkoVMMaterial &aAfter);
// How many printed variations the material has.
KOVYUKA_INTF int PrintedVariations(int32_t aListID);
// Writes the material, its chapters and their rules in one transaction: new rows are inserted (their IDs set in
// aMaterial), changed ones updated, chapters and rules no longer there deleted with what depends on them, the
// chapter order renumbered from 1. With aDeleteVariations the printed variations of the material go in the same
// transaction. All or nothing: an error rolls everything back and is raised. A row of aMaterial that another
// user deleted since it was read (its update hits nothing) raises too; that row and the rows below it become
// new rows in aMaterial (ID -1), so that saving again writes them anew.
KOVYUKA_INTF void Save(TkoVMMaterial &aMaterial, const TkoVMMaterial &aBefore, bool aDeleteVariations);
// The written-test total: the random counts plus the direct choices of all rules.
KOVYUKA_INTF int PocetPrikladu(const TkoVMChapter &aChapter);
// A new material's chapters by its type: 1 one written test, 2 one test, 3 a written test and a test.
KOVYUKA_INTF QList<TkoVMChapter> InitialChapters(int aTyp);
// A new chapter of the kind with its defaults.
KOVYUKA_INTF TkoVMChapter NewChapter(int aTyp);

} // namespace TkoVMStore
