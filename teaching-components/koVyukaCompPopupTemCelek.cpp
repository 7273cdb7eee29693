/*
 * Holds a thematic unit's ID and shows its name. SetCurrentID clears the text, stores the ID and
 * looks the name up in the lookup's dataset if it is active. LoadData reads the field, taking null
 * as -1, and SaveData writes the stored ID back. Neither does anything without a field name or a
 * dataset.
 */
#include "koVyukaCompPopupTemCelek.h"

#include "koVyukaCompRes.h"

#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSrc.h>

TkoPopupEditTemCelek::TkoPopupEditTemCelek(QWidget *aParent)
    : TkoPopupEdit(aParent)
{
}

void TkoPopupEditTemCelek::SetCurrentID(int32_t aID)
{
    if (aID == m_currentID)
        return;
    clear();
    m_currentID = aID;
    DataSet *lookup = m_temCelkyLookup ? m_temCelkyLookup->GetDataSet() : nullptr;
    // An inactive or missing lookup leaves the text empty, so the ID is shown.
    if (lookup && lookup->Active()) {
        if (lookup->Locate(TemCelkyFieldID, aID))
            setText(lookup->FieldByName(TemCelkyFieldNazev)->AsString());
        else
            setText(QString::fromUtf8(_STR_VyberteTematickyCelek));
    }
    // The ID is also shown when the unit found has an empty name.
    if (text().isEmpty())
        setText(QString::number(aID));
}

void TkoPopupEditTemCelek::LoadData(DataSet *aDataSet)
{
    if (FieldName().isEmpty() || !aDataSet)
        return;
    const Field *field = aDataSet->FieldByName(FieldName());
    SetCurrentID(field->IsNull() ? -1 : field->AsInteger());
}

void TkoPopupEditTemCelek::SaveData(DataSet *aDataSet)
{
    if (FieldName().isEmpty() || !aDataSet)
        return;
    aDataSet->FieldByName(FieldName())->SetValue(m_currentID);
}
