#pragma once

#include "koVyukaIntfUnit.h"

#include <QObject>

#include <cstdint>
#include <memory>

class GridView;
class TkoDataSource;
struct GridCellStyle;

// The data sources of thematic units that the authoring windows share: units, their open and test
// questions and attached files (details of the current unit through idxTemCelekID), and the five answer
// tables (details of the current test question through idxOtazkaID, so answers come in ID order), and the
// content style the grids of the authoring windows are bound to.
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
    // Gives a list of the authoring windows the module's content style (font and colours of its rows).
    void BindGridStyles(GridView *aView);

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
    std::unique_ptr<GridCellStyle> m_contentStyle;
    TkoDataSource *AddSource(const QString &aName, const QString &aTable);
};

// The data module, made without an owner on first use; freed by the module object when it goes.
KOVYUKA_INTF TdmVyukaTemCelky *dmVyukaTemCelky();
KOVYUKA_INTF void dmVyukaTemCelkyDestroy();
