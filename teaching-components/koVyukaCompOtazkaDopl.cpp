/*
 * Fill-in question editor and its answer row, where each row is a single-line text edit bound to
 * the answer text field. The editor creates rows through the base class, hands each one that field
 * name, and copies answers by that one field.
 */
#include "koVyukaCompOtazkaDopl.h"

#include "koVyukaCompConst.h"

#include <koTextEdit.h>

TkoOdpovedDopl::TkoOdpovedDopl(QWidget *aParent)
    : TkoOdpoved(aParent)
    , m_text(new TkoTextEdit(this))
{
    m_text->setObjectName(QStringLiteral("Text"));
    m_text->setFont(QFont(QStringLiteral("Tahoma"), 8));
    m_text->setGeometry(18, 1, 272, 22);
    setFocusProxy(m_text);
    // Each text change fires Changed, so OnChange reaches the question editor, which adds an empty
    // row once the last one is filled.
    connect(m_text, &QLineEdit::textChanged, this, [this] { Changed(); });
    resize(300, 24);
}

void TkoOdpovedDopl::SetFieldNames(const QString &aText)
{
    m_text->SetFieldName(aText);
}

bool TkoOdpovedDopl::GetIsEmpty() const
{
    return m_text->text().isEmpty();
}

void TkoOdpovedDopl::LoadData(DataSet *aDataSet)
{
    m_text->LoadData(aDataSet);
}

void TkoOdpovedDopl::SaveData(DataSet *aDataSet)
{
    m_text->SaveData(aDataSet);
}

void TkoOdpovedDopl::resizeEvent(QResizeEvent *aEvent)
{
    // The edit stays 28 narrower than the row (18 left, 10 right), so a 300-wide row gives the
    // 272-wide edit the constructor sets.
    m_text->resize(width() - 28, m_text->height());
    TkoOdpoved::resizeEvent(aEvent);
}

TkoOtazkaDopl::TkoOtazkaDopl(QWidget *aParent)
    : TkoOtazka(aParent)
{
}

int TkoOtazkaDopl::GetQuestionType() const
{
    return otDopl;
}

const QMetaObject *TkoOtazkaDopl::GetOdpovedClass() const
{
    return &TkoOdpovedDopl::staticMetaObject;
}

TkoOdpoved *TkoOtazkaDopl::CreateNewOdpoved(const QMetaObject *aClass)
{
    TkoOdpoved *row = TkoOtazka::CreateNewOdpoved(aClass);
    // The qobject_cast checks the row's class, so a row of another class gets no field name.
    if (auto *dopl = qobject_cast<TkoOdpovedDopl *>(row))
        dopl->SetFieldNames(FieldNameOdpovedText);
    return row;
}

void TkoOtazkaDopl::CopyAnswers(int32_t aOldID, int32_t aNewID)
{
    CopyAnswerFields({FieldNameOdpovedText}, aOldID, aNewID);
}
