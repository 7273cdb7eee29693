#pragma once

#include "koGridColumn.h"
#include "koGridExport.h"

#include <QString>
#include <QVariant>

// The texts of cell values as the system shows them: Czech numbers and dates.
namespace GridFormat {
KOGRID_EXPORT QString Text(GridCellKind kind, const QVariant &value, const QString &format);
}
