#pragma once

#include "koVyukaCompOtazka.h"

class TkoRichMemo;

// One item of an ordering question; the items' ID order is the correct order. Empty without text.
class KOVYUKACOMP_EXPORT TkoOdpovedSer : public TkoOdpoved
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TkoOdpovedSer(QWidget *aParent = nullptr);

    void SetFieldNames(const QString &aText);
    TkoRichMemo *Text() const { return m_text; }

    bool GetIsDataValid() const override { return true; }
    bool GetIsEmpty() const override;
    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

protected:
    void UpdateDefaultFont() override;
    void AdjustHeight() override;
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    TkoRichMemo *m_text;
};

// The editor of ordering questions (kind 3, items in sznOdpSer).
class KOVYUKACOMP_EXPORT TkoOtazkaSer : public TkoOtazka
{
    Q_OBJECT

public:
    explicit TkoOtazkaSer(QWidget *aParent = nullptr);

    QString FieldNameOdpovedText = QStringLiteral("Odpoved");

    int GetQuestionType() const override;
    const QMetaObject *GetOdpovedClass() const override;
    TkoOdpoved *CreateNewOdpoved(const QMetaObject *aClass) override;
    void CopyAnswers(int32_t aOldID, int32_t aNewID) override;
};
