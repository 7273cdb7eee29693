#pragma once

#include "koVyukaCompOtazka.h"

class TkoTextEdit;

// One accepted answer of a fill-in question, as plain text. Empty without text.
class KOVYUKACOMP_EXPORT TkoOdpovedDopl : public TkoOdpoved
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TkoOdpovedDopl(QWidget *aParent = nullptr);

    void SetFieldNames(const QString &aText);
    TkoTextEdit *Text() const { return m_text; }

    bool GetIsDataValid() const override { return true; }
    bool GetIsEmpty() const override;
    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

protected:
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    TkoTextEdit *m_text;
};

// The editor of fill-in questions (kind 4, accepted answers in sznOdpDopl).
class KOVYUKACOMP_EXPORT TkoOtazkaDopl : public TkoOtazka
{
    Q_OBJECT

public:
    explicit TkoOtazkaDopl(QWidget *aParent = nullptr);

    QString FieldNameOdpovedText = QStringLiteral("Odpoved");

    int GetQuestionType() const override;
    const QMetaObject *GetOdpovedClass() const override;
    TkoOdpoved *CreateNewOdpoved(const QMetaObject *aClass) override;
    void CopyAnswers(int32_t aOldID, int32_t aNewID) override;
};
