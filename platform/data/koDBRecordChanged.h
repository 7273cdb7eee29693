#pragma once

#include "koException.h"

// A post or delete was refused because another user changed or deleted the row since it was read: the row as
// stored is not what the edit started from. Forms tell the user and show the row as it is now.
class KODATA_EXPORT koDBRecordChanged : public koDBException
{
public:
    using koDBException::koDBException;
};
