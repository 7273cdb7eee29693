/*
 * Maps between five radio buttons, one per selection line, and the five kind masks of a dataset.
 * Loading reads every mask field, lets koVyukaKindMaskLoad pick the line that holds this column's
 * kind and checks that button, or none. Saving reads the masks again, lets koVyukaKindMaskSave put
 * the kind on the checked line, and writes back only the fields whose text changed. With no
 * dataset, both methods stop after the base class.
 */
#include "koVyukaCompPanelVyberTypuOtazky.h"

#include "koVyukaCompKindMask.h"

#include <koDataField.h>
#include <koDataSet.h>

#include <QRadioButton>

namespace {

constexpr int LineStep = 23;

} // namespace

TkoPanelVyberTypuOtazky::TkoPanelVyberTypuOtazky(QWidget *aParent)
    : TkoPanel(aParent)
{
    for (int i = 0; i < 5; ++i) {
        auto *button = new QRadioButton(this);
        button->setObjectName(QStringLiteral("rbLine%1").arg(i + 1));
        // Each button is a square as high as its size hint.
        const int side = button->sizeHint().height();
        button->setGeometry(4, i * LineStep, side, side);
        m_lines[size_t(i)] = button;
    }
    m_lines[0]->setChecked(true);
    const QRect last = m_lines[4]->geometry();
    // The panel covers the last button: with buttons 20 high, it is 4 * 23 + 20 = 112 high and 28
    // wide.
    setFixedSize(last.width() + 8, last.bottom() + 1);
}

int TkoPanelVyberTypuOtazky::CheckedLine() const
{
    for (int line = 1; line <= 5; ++line)
        if (rbLine(line)->isChecked())
            return line;
    return 0;
}

TkoVyukaKindMasks TkoPanelVyberTypuOtazky::ReadMasks(DataSet *aDataSet) const
{
    TkoVyukaKindMasks masks;
    for (size_t k = 0; k < masks.size(); ++k)
        masks[k] = aDataSet->FieldByName(FieldNameAutoMask[k])->AsString();
    return masks;
}

void TkoPanelVyberTypuOtazky::LoadData(DataSet *aDataSet)
{
    TkoPanel::LoadData(aDataSet);
    if (!aDataSet)
        return;
    const TkoVyukaKindMasks masks = ReadMasks(aDataSet);
    // The line checked now goes in with the masks.
    const int line = koVyukaKindMaskLoad(masks, TypOtazkyIndex, CheckedLine());
    if (line > 0) {
        rbLine(line)->setChecked(true);
        return;
    }
    // No line holds the kind: none of the column's buttons stays checked.
    for (QRadioButton *button : m_lines)
        button->setAutoExclusive(false);
    for (QRadioButton *button : m_lines) {
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void TkoPanelVyberTypuOtazky::SaveData(DataSet *aDataSet)
{
    TkoPanel::SaveData(aDataSet);
    if (!aDataSet)
        return;
    TkoVyukaKindMasks masks = ReadMasks(aDataSet);
    koVyukaKindMaskSave(masks, TypOtazkyIndex, CheckedLine());
    for (size_t k = 0; k < masks.size(); ++k) {
        Field *field = aDataSet->FieldByName(FieldNameAutoMask[k]);
        // An unchanged mask leaves its field untouched.
        if (masks[k] != field->AsString())
            field->SetAsString(masks[k]);
    }
}
