#pragma once

#include <koCallArgs.h>
#include <koModuleKinds.h>

// The progress module: one borderless window with a stack of progress bars for longer actions of any module.
class TkoProgress : public TkoExtenderModule
{
    Q_OBJECT

public:
    TkoProgress();
    ~TkoProgress() override;
    static const TkoModuleClass &StaticModuleClass();

    void koProgressCloseExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koProgressStepItExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koProgressNewExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);

private:
    void ReleaseWindow();
};

// The module object while it exists.
extern TkoProgress *koProgress;
