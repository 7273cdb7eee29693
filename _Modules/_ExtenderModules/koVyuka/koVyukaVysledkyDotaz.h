#pragma once

#include "koVyukaIntfUnit.h"

#include <koGridSortFilterModel.h>

#include <QList>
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
    QString Poradi() const;
    // The rows aOffset.. of the list, at most aLimit of them.
    std::unique_ptr<DataSet> Stranka(int aOffset, int aLimit) const;
    // The number of rows per chapter name (of the rows the list would show).
    QList<std::pair<QString, int>> PocetPodleKapitol() const;
    // The columns the lists read.
    static QString Sloupce();
};
