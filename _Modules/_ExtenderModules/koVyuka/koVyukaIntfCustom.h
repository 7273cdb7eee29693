#pragma once

// The teaching module's own declarations of its interface unit (included at the end of koVyukaIntfUnit.h):
// the constants other modules use with its tables.

#include "koVyukaIntfUnit.h"

// sznTemCelky.BodovaniOtazek: points per question or per answer.
inline constexpr int CONST_BO_BodyZaOtazku = 0;
inline constexpr int CONST_BO_BodyZaOdpoved = 1;
// sznVMList.Typ: the kind of teaching material.
inline constexpr int CONST_VMLIST_TYP_Ucebnice = 0;
inline constexpr int CONST_VMLIST_TYP_Priklady = 1;
inline constexpr int CONST_VMLIST_TYP_Test = 2;
inline constexpr int CONST_VMLIST_TYP_PrikladyTest = 3;
// sznVMItems.Typ: the kind of chapter.
inline constexpr int CONST_VMITEM_TYP_Text = 0;
inline constexpr int CONST_VMITEM_TYP_Priklady = 1;
inline constexpr int CONST_VMITEM_TYP_Test = 2;
