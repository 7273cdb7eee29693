#pragma once

#include "koCompExport.h"
#include "koEditMask.h"
#include "koTextEdit.h"

// A text editor with an edit mask of the class library (see TkoEditMask), for example "999.999.999.999;1".
// text := field as string; field := the text as the mask stores it (with or without literals; null when
// nothing was typed).
class KOCOMP_EXPORT TkoMaskEdit : public TkoTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)

public:
    explicit TkoMaskEdit(QWidget *aParent = nullptr);

    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString &aEditMask);
    const TkoEditMask &Mask() const { return m_mask; }

    QVariant EditValue() const override;

protected:
    void SaveField(Field &aField) override;

private:
    QString m_editMask;
    TkoEditMask m_mask;
};
