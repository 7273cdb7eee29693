#pragma once

#include "koVyukaCompOtazka.h"

class TkoCheckBox;
class TkoRichMemo;

// An answer of a choice question: the "correct" box and the answer's rich text. Empty without text; invalid
// when ticked without text.
class KOVYUKACOMP_EXPORT TkoOdpovedKlas : public TkoOdpoved
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TkoOdpovedKlas(QWidget *aParent = nullptr);

    void SetFieldNames(const QString &aSpravna, const QString &aText);
    TkoCheckBox *Spravna() const { return m_spravna; }
    TkoRichMemo *Text() const { return m_text; }

    bool GetIsDataValid() const override;
    bool GetIsEmpty() const override;
    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

protected:
    void UpdateDefaultFont() override;
    void AdjustHeight() override;
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    TkoCheckBox *m_spravna;
    TkoRichMemo *m_text;
};

// The editor of choice questions (kind 0, answers in sznOdpKlas).
class KOVYUKACOMP_EXPORT TkoOtazkaKlas : public TkoOtazka
{
    Q_OBJECT

public:
    explicit TkoOtazkaKlas(QWidget *aParent = nullptr);

    QString FieldNameOdpovedSpravna = QStringLiteral("Spravna");
    QString FieldNameOdpovedText = QStringLiteral("Odpoved");

    int GetQuestionType() const override;
    const QMetaObject *GetOdpovedClass() const override;
    TkoOdpoved *CreateNewOdpoved(const QMetaObject *aClass) override;
    void CopyAnswers(int32_t aOldID, int32_t aNewID) override;
};
