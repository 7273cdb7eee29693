#pragma once

#include "koCompExport.h"
#include "koTextEdit.h"

// Number editors over a one-line editor that accepts digits, one decimal comma (or point), a leading minus and
// thousands spaces. An empty editor holds null. A text that is no number ("-", ",") is refused when it is
// saved, with a message naming it.

// The calculator editor of a float field: edit value := field as variant; field := edit value.
class KOCOMP_EXPORT TkoCalcEdit : public TkoTextEdit
{
    Q_OBJECT

public:
    explicit TkoCalcEdit(QWidget *aParent = nullptr);

    QVariant EditValue() const override; // a double
    void SetEditValue(const QVariant &aValue) override;

protected:
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;
};

// The currency editor: amounts with four decimal places kept exactly, shown with thousands spaces and at least
// two decimals ("1 234,50"). Load: field as currency, a null field shows 0. Save: field as currency; an empty
// editor makes the field null, so a record with an optional amount can be saved.
class KOCOMP_EXPORT TkoCurrencyEdit : public TkoTextEdit
{
    Q_OBJECT

public:
    explicit TkoCurrencyEdit(QWidget *aParent = nullptr);

    QVariant EditValue() const override; // the amount as a double
    void SetEditValue(const QVariant &aValue) override;

    // The amount times 10000; false when the editor is empty. Raises koException for a text that is no amount.
    bool ScaledAmount(qint64 &aScaled) const;
    void SetScaledAmount(qint64 aScaled);

protected:
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;
};
