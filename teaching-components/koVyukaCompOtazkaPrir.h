#pragma once

#include "koVyukaCompOtazka.h"

class TkoRichMemo;

// One pair of a matching question: a left and a right rich text that belong together. A row with only one side
// filled counts as empty and is not saved.
class KOVYUKACOMP_EXPORT TkoOdpovedPrir : public TkoOdpoved
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TkoOdpovedPrir(QWidget *aParent = nullptr);

    void SetFieldNames(const QString &aLeft, const QString &aRight);
    TkoRichMemo *Left() const { return m_left; }
    TkoRichMemo *Right() const { return m_right; }

    bool GetIsDataValid() const override { return true; }
    bool GetIsEmpty() const override;
    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

protected:
    // The two memos share the row's width: each (row width - 42) / 2, the right one 14 right of the left one.
    virtual void RecalcTextWidths();
    void UpdateDefaultFont() override;
    void AdjustHeight() override;
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    TkoRichMemo *m_left;
    TkoRichMemo *m_right;
};

// The editor of matching questions (kind 2, pairs in sznOdpPrir).
class KOVYUKACOMP_EXPORT TkoOtazkaPrir : public TkoOtazka
{
    Q_OBJECT

public:
    explicit TkoOtazkaPrir(QWidget *aParent = nullptr);

    QString FieldNameOdpovedLeft = QStringLiteral("Left");
    QString FieldNameOdpovedRight = QStringLiteral("Right");

    int GetQuestionType() const override;
    const QMetaObject *GetOdpovedClass() const override;
    TkoOdpoved *CreateNewOdpoved(const QMetaObject *aClass) override;
    void CopyAnswers(int32_t aOldID, int32_t aNewID) override;
};
