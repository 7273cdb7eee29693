#pragma once

#include "koVyukaCompExport.h"

#include <QColor>
#include <QVariant>

// The colour of a result's "Úspěšnost (graf)" bar, one rule wherever results are listed (the results browser,
// the class and student tabs): red below 0 points, yellow at 0 points, green above them and for a row without
// points.
KOVYUKACOMP_EXPORT QColor koVyukaBarvaVysledku(const QVariant &aPocetBodu);
