#pragma once

#include "koVyukaKeysExport.h"

#include <QString>

// Question kinds, stored as integers in sznOtazky.TypOtazky and sznGVZad.Typ.
enum TkoTypOtazky {
    otKlas = 0, // choice
    otObr = 1,  // picture choice
    otPrir = 2, // matching
    otSer = 3,  // ordering
    otDopl = 4, // fill-in
};

// sznGVZad.Typ of an open question (an exercise): no answer rows, no key.
inline constexpr int CONST_GVZAD_TYP_Priklad = -1;

// Mode of the answer sheet.
enum TkoOdpovediMode {
    omProhlizeni = 0, // review: nothing can be chosen
    omZkouseni = 1,   // examination: the choice controls are shown and editable
};

// Scoring of a thematic unit's test questions (sznTemCelky.BodovaniOtazek).
inline constexpr int CONST_BO_BodyZaOtazku = 0;
inline constexpr int CONST_BO_BodyZaOdpoved = 1;

// Kinds of teaching materials (sznVMList.Typ).
inline constexpr int CONST_VMLIST_TYP_Ucebnice = 0;
inline constexpr int CONST_VMLIST_TYP_Priklady = 1;
inline constexpr int CONST_VMLIST_TYP_Test = 2;
inline constexpr int CONST_VMLIST_TYP_PrikladyTest = 3;

// Kinds of chapters (sznVMItems.Typ).
inline constexpr int CONST_VMITEM_TYP_Text = 0;
inline constexpr int CONST_VMITEM_TYP_Priklady = 1;
inline constexpr int CONST_VMITEM_TYP_Test = 2;

// Whether aTyp is one of the five question kinds.
KOVYUKAKEYS_EXPORT bool koIsTypOtazky(int aTyp);
// The table that holds the answers of a question of kind aTyp ("sznOdpKlas" ...); empty for any other value.
KOVYUKAKEYS_EXPORT QString koOdpovediTableName(int aTyp);
// The Czech name of the kind ("Klasická" ...); empty for any other value.
KOVYUKAKEYS_EXPORT QString koTypOtazkyName(int aTyp);
// A new GUID in the one form every record of the teaching data gets: braced, upper case
// ("{8F0C5A8E-...}"). GUIDs are compared without regard to case, as older data may hold lower case ones.
KOVYUKAKEYS_EXPORT QString koNewGUID();
