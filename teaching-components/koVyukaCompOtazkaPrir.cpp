/*
 * Lays out one matching pair as two rich-text memos side by side and supplies the editor that
 * creates such rows. Every resize splits the row's width between the memos through
 * RecalcTextWidths, while AdjustHeight sizes the row to the taller memo. Loading and saving pass
 * the dataset to both memos in turn, under the field names that the editor sets on each row it
 * creates. Copying a question's answers copies the left and right fields together.
 */
#include "koVyukaCompOtazkaPrir.h"

#include "koVyukaCompConst.h"

#include <koRichMemo.h>

#include <algorithm>

TkoOdpovedPrir::TkoOdpovedPrir(QWidget *aParent)
    : TkoOdpoved(aParent)
    , m_left(NewMemo(QStringLiteral("left")))
    , m_right(NewMemo(QStringLiteral("right")))
{
    // The starting size gives RecalcTextWidths a width to split: (300 - 42) / 2 = 129 for each
    // memo, the right one at 18 + 129 + 14 = 161.
    resize(300, 24);
    setFocusProxy(m_left);
    m_left->move(18, 1);
    m_right->move(18, 1);
    RecalcTextWidths();
    AdjustHeight();
}

void TkoOdpovedPrir::SetFieldNames(const QString &aLeft, const QString &aRight)
{
    m_left->SetFieldName(aLeft);
    m_right->SetFieldName(aRight);
}

bool TkoOdpovedPrir::GetIsEmpty() const
{
    // One side alone does not make a pair, so either side empty makes the whole row empty.
    return m_left->IsEmpty() || m_right->IsEmpty();
}

void TkoOdpovedPrir::LoadData(DataSet *aDataSet)
{
    m_left->LoadData(aDataSet);
    m_right->LoadData(aDataSet);
    UpdateDefaultFont();
}

void TkoOdpovedPrir::SaveData(DataSet *aDataSet)
{
    m_left->SaveData(aDataSet);
    m_right->SaveData(aDataSet);
}

void TkoOdpovedPrir::RecalcTextWidths()
{
    // The floor of 1 keeps a row narrower than 44 from getting negative widths: a width of 40
    // gives (40 - 42) / 2 = -1, raised to 1.
    const int textWidth = std::max((width() - 42) / 2, 1);
    m_left->setGeometry(18, 1, textWidth, m_left->height());
    m_right->setGeometry(m_left->x() + textWidth + 14, 1, textWidth, m_right->height());
}

void TkoOdpovedPrir::UpdateDefaultFont()
{
    ApplyDefaultFont(m_left);
    ApplyDefaultFont(m_right);
}

void TkoOdpovedPrir::AdjustHeight()
{
    // The taller memo plus 5, never below 24: memos 30 and 18 high make the row 35 high.
    resize(width(), std::max(std::max(m_left->height(), m_right->height()) + 5, 24));
}

void TkoOdpovedPrir::resizeEvent(QResizeEvent *aEvent)
{
    RecalcTextWidths();
    TkoOdpoved::resizeEvent(aEvent);
}

TkoOtazkaPrir::TkoOtazkaPrir(QWidget *aParent)
    : TkoOtazka(aParent)
{
}

int TkoOtazkaPrir::GetQuestionType() const
{
    return otPrir;
}

const QMetaObject *TkoOtazkaPrir::GetOdpovedClass() const
{
    return &TkoOdpovedPrir::staticMetaObject;
}

TkoOdpoved *TkoOtazkaPrir::CreateNewOdpoved(const QMetaObject *aClass)
{
    TkoOdpoved *row = TkoOtazka::CreateNewOdpoved(aClass);
    // A row of another class keeps its field names unset, and a null row is returned as it came.
    if (auto *prir = qobject_cast<TkoOdpovedPrir *>(row))
        prir->SetFieldNames(FieldNameOdpovedLeft, FieldNameOdpovedRight);
    return row;
}

void TkoOtazkaPrir::CopyAnswers(int32_t aOldID, int32_t aNewID)
{
    CopyAnswerFields({FieldNameOdpovedLeft, FieldNameOdpovedRight}, aOldID, aNewID);
}
