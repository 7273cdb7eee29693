#pragma once

#include "koCompExport.h"
#include "koColorText.h"
#include "koComboBox.h"

// A colour chooser of a text field that holds a colour in the class library's form (clRed, $00BBGGRR).
// Load: an empty field shows DefaultColor, any other text the colour it names (a colour not in the list is
// added to it). Save: field := the colour's text. A text that names no colour is shown as DefaultColor but
// written back unchanged unless another colour is chosen, so nothing stored is lost.
class KOCOMP_EXPORT TkoColorComboBox : public TkoCustomComboBox
{
    Q_OBJECT

public:
    explicit TkoColorComboBox(QWidget *aParent = nullptr);

    TkoColor DefaultColor = clDefault;

    TkoColor Color() const;
    void SetColor(TkoColor aColor);

    QVariant EditValue() const override { return Color(); }
    void SetEditValue(const QVariant &aValue) override;

protected:
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;

private:
    int AddColor(TkoColor aColor);

    QString m_unreadText;
};
