#pragma once

#include "koVyukaIntfUnit.h"

#include <koVyukaScoring.h>

#include <QList>
#include <QString>

#include <cstdint>

class DataSet;
enum class SqlRowLock;

// A new GUID in its stored text form: braced, upper-case hexadecimal, 38 characters.
KOVYUKA_INTF QString CreateNewGUID();
// aGUID itself (a well-formed one in the stored form) when no row of the teaching table aTableName has that GUID
// yet in any case of its letters, otherwise a new GUID. The GUID reaches the database only as a bound value; a
// table name that is not one of the module's tables raises koException.
KOVYUKA_INTF QString CopyOrCreateGUID(const QString &aGUID, const QString &aTableName);
// The success rate in percent: 100 when aMaxBodu equals aMinBodu, otherwise
// (aPocetBodu - aMinBodu) * 100 / (aMaxBodu - aMinBodu) rounded to the nearest integer with halves to the
// even neighbour, not clamped. Computed exactly in 64-bit integers, so no product overflows and the result
// does not depend on floating point; the rate is always computed here and stored, never by an engine.
KOVYUKA_INTF int32_t CalcUspesnost(int32_t aMinBodu, int32_t aMaxBodu, int32_t aPocetBodu);
// The columns a scored question is read from, for a query over sznGVZad with the alias aAlias ("z"): its points,
// whether it was displayed, and what its least points are made of (the number of its answer rows as PocetOdp).
KOVYUKA_INTF QString koVyukaScoredColumns(const QString &aAlias);
// The value of the field aField of the current row as text (as a number); empty (0) when the row has no such
// field or it is null.
KOVYUKA_INTF QString koVyukaFieldText(DataSet &aRow, const char *aField);
KOVYUKA_INTF int koVyukaFieldNumber(DataSet &aRow, const char *aField);
// One scored question from the current row of a query selecting koVyukaScoredColumns.
KOVYUKA_INTF TkoScoredQuestion koVyukaScoredQuestion(DataSet &aRow);
// The scored questions of the generated test aGVItemID, in their order; summed by koVysledekTestu they give the
// totals of the examination's evaluation and of the results' recalculation alike.
KOVYUKA_INTF QList<TkoScoredQuestion> koVyukaScoredQuestions(int32_t aGVItemID);
// The clause that locks the rows a SELECT reads until the services' transaction ends (see
// SqlDialect::rowLockClause): that of the database server's data connection; empty where the services have
// none (test fakes without a database).
KOVYUKA_INTF QString koVyukaRowLockClause(SqlRowLock aLock);
// The login name of the process's user; empty when it cannot be found.
KOVYUKA_INTF QString LocalUserName();
// The computer's host name; empty when it cannot be found.
KOVYUKA_INTF QString LocalComputerName();
