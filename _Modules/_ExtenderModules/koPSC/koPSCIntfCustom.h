#pragma once

// The postal-codes module's own declarations of its interface unit (included at the end of koPSCIntfUnit.h):
// the kinds of information GetPSCInfoByID and GetPSCInfoByPSC return about a postal code.

inline constexpr int CONST_PSC_IT_PSC = 0;
inline constexpr int CONST_PSC_IT_Mesto = 1;
inline constexpr int CONST_PSC_IT_Okres = 2;
inline constexpr int CONST_PSC_IT_Kraj = 3;
inline constexpr int CONST_PSC_IT_Stat = 4;
