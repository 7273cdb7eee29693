#pragma once

#include "koVyukaIntfUnit.h"

#include <QObject>

#include <cstdint>

class TkoDataSource;

// The data sources of thematic units that the authoring windows share: units, their open and test
// questions and attached files (details of the current unit through idxTemCelekID), and the five answer
// tables (details of the current test question through idxOtazkaID, so answers come in ID order). The
// grids that show them come with those windows.
class KOVYUKA_INTF TdmVyukaTemCelky : public QObject
{
    Q_OBJECT

public:
    TdmVyukaTemCelky();
    ~TdmVyukaTemCelky() override;

    // Opens every table and links the details to their masters (the data module's creation step).
    void DataModuleCreate();

    // The next number of a new open question of the unit: the highest CustID + 1, 1 for a unit without
    // open questions.
    int32_t GetNewPrikladID(int32_t aTemCelekID);
    // Shows only the test questions of one kind.
    void FilterOtazkyDleTypu(int32_t aTyp);
    // Refreshes every open data set.
    void RefreshAll();

    TkoDataSource *srcSznTemCelky;
    TkoDataSource *srcSznPriklady;
    TkoDataSource *srcSznOtazky;
    TkoDataSource *srcSznTemFiles;
    TkoDataSource *srcSznOdpKlas;
    TkoDataSource *srcSznOdpObr;
    TkoDataSource *srcSznOdpPrir;
    TkoDataSource *srcSznOdpSer;
    TkoDataSource *srcSznOdpDopl;

private:
    TkoDataSource *AddSource(const QString &aName, const QString &aTable);
};

// The data module, made without an owner on first use; freed by the module object when it goes.
KOVYUKA_INTF TdmVyukaTemCelky *dmVyukaTemCelky();
void dmVyukaTemCelkyDestroy();
