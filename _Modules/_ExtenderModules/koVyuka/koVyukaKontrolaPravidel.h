#pragma once

#include "koVyukaIntfUnit.h"

#include <QStringList>

#include <cstdint>

// What the question selection rules of a material's written-test and test chapters cannot give: a rule asking
// for more random questions than its thematic unit offers, a rule whose unit is gone, a directly chosen question
// that no longer exists, a rule that asks for nothing. One Czech line per finding, in chapter order; empty when
// every chapter gets what its rules ask.
KOVYUKA_INTF QStringList koVyukaNedostatkyPravidel(int32_t aVMListID);

// The findings as one message for the teacher (empty when there are none).
KOVYUKA_INTF QString koVyukaNedostatkyZprava(const QStringList &aNedostatky);
