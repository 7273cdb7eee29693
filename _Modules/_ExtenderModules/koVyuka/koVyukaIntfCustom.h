#pragma once

// The teaching module's own declarations of its interface unit (included at the end of koVyukaIntfUnit.h):
// the constants other modules use with its tables, which the question model declares once.

#include "koVyukaCompConst.h"
#include "koVyukaIntfUnit.h"
