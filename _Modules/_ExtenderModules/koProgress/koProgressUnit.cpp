/*
 * The extender module that owns the process's one progress window. Its three registered handlers
 * create the window on the first opening, pass opening, stepping and closing on to it, and delete
 * it when its last bar closes. The window is also released when the module is told it is about to
 * go and again in the destructor.
 */
#include "koProgressUnit.h"

#include "frmProgressUnit.h"
#include "koProgressResUnit.h"

#include <koModulePackage.h>
#include <koOpenArrayUtils.h>

#include <QDebug>

#include <exception>

TkoProgress *koProgress = nullptr;

TkoProgress::TkoProgress()
{
    setObjectName(QStringLiteral("koProgress"));
    SetModuleCaption(QString::fromUtf8(_STR_PRG_ModuleCaption));
    SetModuleDescription(QString::fromUtf8(_STR_PRG_ModuleDescription));
    koProgress = this;
    // Runs before destruction starts; ReleaseWindow nulls frmProgress, so the destructor's second
    // call deletes nothing.
    OnToBeDestroyed = [this](TkoCustomModule *) { ReleaseWindow(); };
}

TkoProgress::~TkoProgress()
{
    // The window's code lives in this package: it must not outlive the module, which goes before the unload.
    ReleaseWindow();
    // Cleared only while it still points here, so another module object set since keeps its entry.
    if (koProgress == this)
        koProgress = nullptr;
}

const TkoModuleClass &TkoProgress::StaticModuleClass()
{
    static const TkoModuleClass cls{
        QStringLiteral("TkoProgress"), TkoModuleKind::Extender,
        [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoProgress>()); },
        TkoHandlerTable()
            .Add(QStringLiteral("koProgressCloseExecute"), &TkoProgress::koProgressCloseExecute)
            .Add(QStringLiteral("koProgressStepItExecute"), &TkoProgress::koProgressStepItExecute)
            .Add(QStringLiteral("koProgressNewExecute"), &TkoProgress::koProgressNewExecute),
        &TkoExtenderModule::StaticModuleClass()};
    return cls;
}

void TkoProgress::ReleaseWindow()
{
    delete frmProgress;
    frmProgress = nullptr;
}

void TkoProgress::koProgressNewExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    if (!frmProgress)
        frmProgress = new TfrmProgress();
    QString caption;
    int32_t maxValue = 0;
    // Item 0 is the caption and item 1 the maximum; without both, no bar opens and the window is
    // not shown.
    if (!ExtractString(aParams, 0, caption) || !ExtractInteger(aParams, 1, maxValue))
        return;
    frmProgress->NewProgress(caption, maxValue);
    frmProgress->show();
}

void TkoProgress::koProgressStepItExecute(TkoCustomModule *, const TkoArgs &)
{
    if (frmProgress)
        frmProgress->StepIt();
}

void TkoProgress::koProgressCloseExecute(TkoCustomModule *, const TkoArgs &)
{
    if (!frmProgress)
        return;
    try {
        frmProgress->CloseProgress();
        // With two bars open, the first close leaves one and keeps the window; the second reaches
        // 0 and deletes it, so the next opening makes a new one.
        if (frmProgress->ProgressCount() == 0)
            ReleaseWindow();
    } catch (const std::exception &error) {
        // Closing a bar is tidying up after the caller's work; a failure here must not hide the caller's result.
        qWarning() << "koProgress: closing a progress bar failed:" << error.what();
    }
}

KOLMAR_MODULE_PACKAGE(TkoProgress::StaticModuleClass())
