/*
 * Builds the two strings that decide a question scored per question: the key from the generator's
 * rows (koSpravnaOdpoved) and the given answer from the sheet's rows (koZadanaOdpoved). Each
 * dispatcher switches on the question kind to one helper per form; choice and picture choice share
 * theirs, and any other kind gives an empty string. The two ordering helpers share serJoin, so the
 * key and the given answer change to the comma form at the same row count.
 */
#include "koVyukaAnswerKey.h"

#include "koVyukaCompConst.h"

#include <algorithm>

namespace {

// Joins the numbers of an arrangement: plain concatenation for up to 9 rows ("231"), where every number
// is one digit; from 10 rows on joined by "," ("3,10,1,..."), because "1" "12" and "11" "2" would both
// give "112".
QString serJoin(const QStringList &aCisla)
{
    // The key and the given answer of one question pass the same number of rows, so both pick the
    // same separator.
    return aCisla.join(aCisla.size() >= CONST_SER_PocetSOddelovacem ? QStringLiteral(",") : QString());
}

QString klasSpravna(const QList<TkoKeyRow> &aRows)
{
    QString key;
    for (const TkoKeyRow &row : aRows)
        if (row.Spravne)
            key += row.Oznaceni1;
    return key;
}

QString prirSpravna(const QList<TkoKeyRow> &aRows)
{
    QString key;
    for (const TkoKeyRow &row : aRows)
        key += row.Oznaceni1 + row.PrirOdpSpr;
    return key;
}

QString serSpravna(const QList<TkoKeyRow> &aRows)
{
    // A copy is sorted, so the caller's rows keep display order. stable_sort keeps rows with equal
    // SpravnePoradi in display order: rows "1", "2", "3" at positions 1, 0, 1 give "213".
    QList<TkoKeyRow> ordered = aRows;
    std::stable_sort(ordered.begin(), ordered.end(), [](const TkoKeyRow &a, const TkoKeyRow &b) {
        return a.SpravnePoradi < b.SpravnePoradi;
    });
    QStringList cisla;
    for (const TkoKeyRow &row : ordered)
        cisla << row.Oznaceni1;
    return serJoin(cisla);
}

QString doplSpravna(const QList<TkoKeyRow> &aRows)
{
    QString key;
    for (const TkoKeyRow &row : aRows)
        key += row.Odp1 + QStringLiteral("; ");
    return key;
}

QString klasZadana(const QList<TkoGivenRow> &aRows)
{
    QString given;
    for (const TkoGivenRow &row : aRows)
        if (row.Volba)
            given += row.Oznaceni1;
    return given;
}

QString prirZadana(const QList<TkoGivenRow> &aRows)
{
    QString given;
    // An empty choice still takes one character, a blank, so every row keeps the "number, one
    // character" shape.
    for (const TkoGivenRow &row : aRows)
        given += row.Oznaceni1 + (row.PrirOdp.isEmpty() ? QStringLiteral(" ") : row.PrirOdp);
    return given;
}

QString serZadana(const QList<TkoGivenRow> &aRows)
{
    QStringList cisla;
    // There is no sort here: the sheet's rows arrive in the order the student left them, and that
    // order is the answer.
    for (const TkoGivenRow &row : aRows)
        cisla << row.Oznaceni1;
    return serJoin(cisla);
}

} // namespace

QString koOznaceniPismeno(int aIndex)
{
    // A negative index gives an empty string rather than a character below "A".
    if (aIndex < 0)
        return {};
    // The code simply counts on from "A": index 0 gives "A", 25 gives "Z" and 26 gives "[".
    return QString(QChar(char16_t('A' + aIndex)));
}

QString koOznaceniCislo(int aIndex)
{
    return QString::number(aIndex + 1);
}

QString koSpravnaOdpoved(int aTyp, const QList<TkoKeyRow> &aRows)
{
    switch (aTyp) {
    case otKlas:
    case otObr: return klasSpravna(aRows);
    case otPrir: return prirSpravna(aRows);
    case otSer: return serSpravna(aRows);
    case otDopl: return doplSpravna(aRows);
    }
    // Values outside the five kinds, such as CONST_GVZAD_TYP_Priklad, fall through to an empty
    // key.
    return {};
}

QString koZadanaOdpoved(int aTyp, const QList<TkoGivenRow> &aRows)
{
    switch (aTyp) {
    case otKlas:
    case otObr: return klasZadana(aRows);
    case otPrir: return prirZadana(aRows);
    case otSer: return serZadana(aRows);
    // For fill-in only the first row's typed text counts; a sheet with no rows gives an empty
    // answer.
    case otDopl: return aRows.isEmpty() ? QString() : aRows.first().DoplOdp;
    }
    return {};
}

QString koVysledekVariaceCast(int aNumber, const QString &aKey)
{
    // One pass of arg() with both values, so a "%1" inside a fill-in key stays as typed.
    return QStringLiteral("%1. %2 \u2022 ").arg(QString::number(aNumber), aKey);
}
