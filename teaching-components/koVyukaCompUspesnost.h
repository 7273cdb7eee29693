#pragma once

#include "koVyukaCompExport.h"

#include <QColor>
#include <QVariant>

// The colour of a result's success bar, the same in every list of results: red when the points reached are
// below zero, yellow at zero, green above (and for a row without points).
KOVYUKACOMP_EXPORT QColor koVyukaUspesnostColor(const QVariant &aPocetBodu);
