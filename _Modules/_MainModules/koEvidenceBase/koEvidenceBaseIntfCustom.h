#pragma once

// The records module's own declarations of its interface unit (included at the end of koEvidenceBaseIntfUnit.h):
// how students log in (prmSkoly.PrihlasovaniStudentu).

// All students share one account; the student types the own name when the system needs to know who it is.
inline constexpr int CONST_PS_OneLoginAndPass = 0;
// Every student has an own account.
inline constexpr int CONST_PS_EachLoginAndPass = 1;
