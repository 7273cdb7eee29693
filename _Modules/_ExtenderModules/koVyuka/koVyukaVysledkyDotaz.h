#pragma once

#include "koVyukaIntfUnit.h"

#include <koGridSortFilterModel.h>

#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>

class DataSet;

// Which results a list of the results browser shows and in what order, as one SQL statement: the list reads only
// the rows it shows (a page at a time), so the grid's filter and sorting are done by the database, and the grid
// keeps the rows in the order they came.
struct KOVYUKA_INTF TkoVysledkyDotaz
{
    enum TRozsah {
        rzTesty,      // evaluated on-screen results of tests
        rzMaterial,   // evaluated on-screen results of one material, its chapters first
        rzNeukoncene, // on-screen attempts not evaluated yet, of any material
    };
    // The columns of the lists (TfrmVyukaVysledky::Column, in the same order).
    enum Sloupec {
        slFullName,
        slVMNazev,
        slZarazeni,
        slPrehledBody,
        slPrehledOtazky,
        slUspesnost,
        slUspesnostText,
        slDate,
        slTime,
        slPocet,
        slPocetZobrazenych,
        slMinBodu,
        slMaxBodu,
        slPocetBodu,
        slPCIdent,
        slPCUser,
        slNazev,
        slCount
    };

    TRozsah Rozsah = rzTesty;
    int32_t VMListID = -1;
    QList<GridFilterCondition> Filtr;
    QList<GridSortKey> Razeni;

    // The condition (without WHERE) and its parameters appended to aParams.
    QString Podminka(QVariantList &aParams) const;
    // What the list reads from (FROM without the word) with the condition in aPodminka, their parameters in
    // aParams: the results table, or for a name filter a few people match, their names in the name index joined
    // first with their results.
    QString Zdroj(QVariantList &aParams, QString &aPodminka) const;
    QString Poradi() const;
    // The rows aOffset.. of the list, at most aLimit of them.
    std::unique_ptr<DataSet> Stranka(int aOffset, int aLimit) const;
    // The number of rows per chapter name (of the rows the list would show).
    QList<std::pair<QString, int>> PocetPodleKapitol() const;
    // The columns the lists read.
    static QString Sloupce();

    // The names of the people of the results that a name filter's pattern (% and _ wildcards, any case, as the
    // grid compares) matches, found among the distinct names that the name index holds; false when there are
    // more names than a statement takes, and the filter is left to LIKE.
    static bool JmenaPodleVzoru(const QString &aPattern, QStringList &aJmena, int &aVsech);

private:
    QString Podminka(QVariantList &aParams, QString *aZdroj, QVariantList *aZdrojParams) const;
    // A condition on the person's name as a list of the matching names, so that the name index reads only their
    // results when they are few; aIndexem tells whether that list is selective enough for it.
    QString JmenaPodminka(const GridFilterCondition &aCondition, QVariantList &aParams, bool &aIndexem) const;
    // The matching names of a pattern are looked up once per query, not once per page.
    struct TJmena
    {
        bool ok = false;
        QStringList jmena;
        int vsech = 0;
    };
    mutable QHash<QString, TJmena> m_jmena;
};
