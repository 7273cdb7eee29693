#pragma once

#include "koCompExport.h"
#include "koTextEdit.h"

#include <QTime>

// A time editor "hh:mm:ss" that can also be empty. Edit value := field as variant (a time); field := edit value;
// empty is null. A time that does not exist (25:00) is refused when it is saved, with a message naming it.
class KOCOMP_EXPORT TkoTimeEdit : public TkoTextEdit
{
    Q_OBJECT

public:
    explicit TkoTimeEdit(QWidget *aParent = nullptr);

    // The time typed; an invalid QVariant when empty. Raises koException for a time that does not exist.
    QVariant EditValue() const override;
    void SetEditValue(const QVariant &aValue) override;

protected:
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;
};
