/*
 * Lays out one ordering item as a single rich-text memo and supplies the editor that creates such
 * rows, setting the memo's field name on each one. The memo's width follows the row's width on
 * every resize, and the row's height follows the memo. Copying a question's answers copies only
 * the text field.
 */
#include "koVyukaCompOtazkaSer.h"

#include "koVyukaCompConst.h"

#include <koRichMemo.h>

#include <algorithm>

TkoOdpovedSer::TkoOdpovedSer(QWidget *aParent)
    : TkoOdpoved(aParent)
    , m_text(NewMemo(QStringLiteral("Text")))
{
    // The row gets a width before its height is set from the memo.
    resize(300, 24);
    setFocusProxy(m_text);
    m_text->move(18, 1);
    AdjustHeight();
}

void TkoOdpovedSer::SetFieldNames(const QString &aText)
{
    m_text->SetFieldName(aText);
}

bool TkoOdpovedSer::GetIsEmpty() const
{
    return m_text->IsEmpty();
}

void TkoOdpovedSer::LoadData(DataSet *aDataSet)
{
    m_text->LoadData(aDataSet);
    UpdateDefaultFont();
}

void TkoOdpovedSer::SaveData(DataSet *aDataSet)
{
    m_text->SaveData(aDataSet);
}

void TkoOdpovedSer::UpdateDefaultFont()
{
    ApplyDefaultFont(m_text);
}

void TkoOdpovedSer::AdjustHeight()
{
    // The memo's height plus 5, never below 24: a 12 high memo still gives 24.
    resize(width(), std::max(m_text->height() + 5, 24));
}

void TkoOdpovedSer::resizeEvent(QResizeEvent *aEvent)
{
    // The memo starts at 18, so a 300 wide row gives it 272 and leaves 10 on the right.
    m_text->resize(width() - 28, m_text->height());
    TkoOdpoved::resizeEvent(aEvent);
}

TkoOtazkaSer::TkoOtazkaSer(QWidget *aParent)
    : TkoOtazka(aParent)
{
}

int TkoOtazkaSer::GetQuestionType() const
{
    return otSer;
}

const QMetaObject *TkoOtazkaSer::GetOdpovedClass() const
{
    return &TkoOdpovedSer::staticMetaObject;
}

TkoOdpoved *TkoOtazkaSer::CreateNewOdpoved(const QMetaObject *aClass)
{
    TkoOdpoved *row = TkoOtazka::CreateNewOdpoved(aClass);
    // A row of another class keeps its field name unset.
    if (auto *ser = qobject_cast<TkoOdpovedSer *>(row))
        ser->SetFieldNames(FieldNameOdpovedText);
    return row;
}

void TkoOtazkaSer::CopyAnswers(int32_t aOldID, int32_t aNewID)
{
    CopyAnswerFields({FieldNameOdpovedText}, aOldID, aNewID);
}
