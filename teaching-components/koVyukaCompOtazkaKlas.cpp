/*
 * Choice question editor and its answer row: a correct box plus a rich memo. A row loads both
 * fields, then recolours the box and gives an empty text the default font. Its height follows the
 * memo. The editor binds both field names to each row it creates and copies answers by those two
 * fields.
 */
#include "koVyukaCompOtazkaKlas.h"

#include "koVyukaCompConst.h"

#include <koCheckBox.h>
#include <koRichMemo.h>

#include <algorithm>

TkoOdpovedKlas::TkoOdpovedKlas(QWidget *aParent)
    : TkoOdpoved(aParent)
    , m_spravna(NewSpravnaBox())
    , m_text(NewMemo(QStringLiteral("Text")))
{
    resize(300, 24);
    setFocusProxy(m_text);
    m_text->move(29, 1);
    // Sizes the row to the memo right away, before any data is loaded.
    AdjustHeight();
}

void TkoOdpovedKlas::SetFieldNames(const QString &aSpravna, const QString &aText)
{
    m_spravna->SetFieldName(aSpravna);
    m_text->SetFieldName(aText);
}

bool TkoOdpovedKlas::GetIsDataValid() const
{
    // Only a ticked box with empty text is invalid; an unticked empty row is just empty, and empty
    // rows are not saved.
    return !(m_spravna->isChecked() && m_text->IsEmpty());
}

bool TkoOdpovedKlas::GetIsEmpty() const
{
    return m_text->IsEmpty();
}

void TkoOdpovedKlas::LoadData(DataSet *aDataSet)
{
    m_spravna->LoadData(aDataSet);
    m_text->LoadData(aDataSet);
    // The colour follows the loaded tick. The font comes last so that only a memo that loaded
    // empty gets the default.
    UpdateSpravnaColor(m_spravna);
    UpdateDefaultFont();
}

void TkoOdpovedKlas::SaveData(DataSet *aDataSet)
{
    m_spravna->SaveData(aDataSet);
    m_text->SaveData(aDataSet);
}

void TkoOdpovedKlas::UpdateDefaultFont()
{
    ApplyDefaultFont(m_text);
}

void TkoOdpovedKlas::AdjustHeight()
{
    // The row is the memo height plus 5, at least 24: a 40-high memo gives 45, a 10-high memo
    // gives 24.
    resize(width(), std::max(m_text->height() + 5, 24));
}

void TkoOdpovedKlas::resizeEvent(QResizeEvent *aEvent)
{
    // The memo starts at 29, so subtracting 39 leaves a 10-wide right margin.
    m_text->resize(width() - 39, m_text->height());
    TkoOdpoved::resizeEvent(aEvent);
}

TkoOtazkaKlas::TkoOtazkaKlas(QWidget *aParent)
    : TkoOtazka(aParent)
{
}

int TkoOtazkaKlas::GetQuestionType() const
{
    return otKlas;
}

const QMetaObject *TkoOtazkaKlas::GetOdpovedClass() const
{
    return &TkoOdpovedKlas::staticMetaObject;
}

TkoOdpoved *TkoOtazkaKlas::CreateNewOdpoved(const QMetaObject *aClass)
{
    TkoOdpoved *row = TkoOtazka::CreateNewOdpoved(aClass);
    if (auto *klas = qobject_cast<TkoOdpovedKlas *>(row))
        klas->SetFieldNames(FieldNameOdpovedSpravna, FieldNameOdpovedText);
    return row;
}

void TkoOtazkaKlas::CopyAnswers(int32_t aOldID, int32_t aNewID)
{
    CopyAnswerFields({FieldNameOdpovedSpravna, FieldNameOdpovedText}, aOldID, aNewID);
}
