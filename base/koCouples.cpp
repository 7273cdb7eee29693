/*
 * Add keeps an existing mapping: a second Add for one old ID raises and leaves the first new ID.
 */
#include "koCouples.h"

#include "koException.h"
#include "koResStrBase.h"

void TCouples::Add(int32_t aOldValue, int32_t aNewValue)
{
    if (m_pairs.contains(aOldValue))
        throw koException(QString::fromUtf8(_STR_DuplicateOldValue));
    m_pairs.insert(aOldValue, aNewValue);
}
