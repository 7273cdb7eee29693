#pragma once

#include "koVyukaCompExport.h"

#include <koPanel.h>

#include <array>

class QRadioButton;

// One column of the kind chooser of a test rule: five exclusive radio buttons, one per selection line, that
// put the kind TypOtazkyIndex - 1 into exactly one of the lines' masks (AutoMask1 .. AutoMask5, see
// koVyukaCompKindMask.h). Masks that are not five characters long are neither read nor changed.
class KOVYUKACOMP_EXPORT TkoPanelVyberTypuOtazky : public TkoPanel
{
    Q_OBJECT

public:
    explicit TkoPanelVyberTypuOtazky(QWidget *aParent = nullptr);

    // 1 to 5: the kind this column stands for, kind number + 1.
    int TypOtazkyIndex = 1;
    std::array<QString, 5> FieldNameAutoMask{QStringLiteral("AutoMask1"), QStringLiteral("AutoMask2"),
                                             QStringLiteral("AutoMask3"), QStringLiteral("AutoMask4"),
                                             QStringLiteral("AutoMask5")};

    QRadioButton *rbLine(int aLine) const { return m_lines.at(aLine - 1); }
    // The line (1..5) whose button is checked; 0 when none is.
    int CheckedLine() const;

    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

private:
    // The five masks as aDataSet holds them.
    std::array<QString, 5> ReadMasks(DataSet *aDataSet) const;

    std::array<QRadioButton *, 5> m_lines;
};
