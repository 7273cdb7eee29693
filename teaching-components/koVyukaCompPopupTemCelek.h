#pragma once

#include "koVyukaCompExport.h"

#include <koDataSrc.h>
#include <koPopupEdit.h>

#include <QPointer>

#include <cstdint>


// A drop-down edit of a thematic unit: it stores the unit's ID in its field and shows the unit's name, looked
// up in TemCelkyLookup. The host hosts a unit picker in the drop-down and sets the chosen ID with SetCurrentID.
class KOVYUKACOMP_EXPORT TkoPopupEditTemCelek : public TkoPopupEdit
{
    Q_OBJECT

public:
    explicit TkoPopupEditTemCelek(QWidget *aParent = nullptr);

    // The units to look names up in; cleared when the data source goes.
    DataSource *TemCelkyLookup() const { return m_temCelkyLookup; }
    void SetTemCelkyLookup(DataSource *aLookup) { m_temCelkyLookup = aLookup; }
    QString TemCelkyFieldID = QStringLiteral("ID");
    QString TemCelkyFieldNazev = QStringLiteral("Nazev");

    int32_t CurrentID() const { return m_currentID; }
    // Shows the unit's name; "(Vyberte tematický celek)" for an ID the lookup does not hold, the ID itself
    // without a lookup. Setting the ID it holds changes nothing.
    void SetCurrentID(int32_t aID);

    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

private:
    QPointer<DataSource> m_temCelkyLookup;
    int32_t m_currentID = -1;
};
