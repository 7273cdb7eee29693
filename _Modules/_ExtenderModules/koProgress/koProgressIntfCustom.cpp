#include "koProgressIntfUnit.h"

#include "frmProgressUnit.h"
#include "koProgressResUnit.h"

#include <koApplicationServices.h>
#include <koException.h>
#include <koOpenArrayUtils.h>

#include <QDialog>
#include <QMetaObject>

#include <memory>

namespace {

int openBars()
{
    return frmProgress ? frmProgress->ProgressCount() : 0;
}

// Closes the bars opened since there were aCount, newest first.
void closeBarsAbove(TkoCustomModule *aCaller, int aCount)
{
    while (openBars() > aCount)
        koProgressIntf->Close(aCaller);
}

} // namespace

void ShowForm(TkoCustomModule *aCaller, TFormClass aFormClass, const QString &aProgressCaption,
              int32_t aProgressCount)
{
    const int barsBefore = openBars();
    koProgressIntf->New(aCaller, aProgressCaption, aProgressCount);
    koProgressIntf->StepIt(aCaller);
    try {
        const QString className = aFormClass ? QString::fromLatin1(aFormClass->className()) : QStringLiteral("?");
        std::unique_ptr<QObject> created(aFormClass ? aFormClass->newInstance(Q_ARG(QWidget *, nullptr)) : nullptr);
        if (!created)
            throw koException(QString::fromUtf8(_STR_PRG_FormNotCreated).arg(className));
        auto *form = qobject_cast<QDialog *>(created.get());
        if (!form)
            throw koException(QString::fromUtf8(_STR_PRG_FormNotDialog).arg(className));
        koProgressIntf->StepIt(aCaller);
        form->exec();
    } catch (...) {
        // A form that never showed never closed its bar: close it here rather than leave it up for ever.
        closeBarsAbove(aCaller, barsBefore);
        throw;
    }
    closeBarsAbove(aCaller, barsBefore);
}

int32_t ShowSelectForm(TkoCustomModule *, TFormClass, const QString &, int32_t, const TkoArgs &aParams)
{
    int32_t initialID = -1;
    if (!ExtractInteger(aParams, 0, initialID))
        initialID = -1;
    ShowMsg(QString::fromUtf8(_STR_PRG_WindowCaption), QString::fromUtf8(_STR_PRG_SelectNotAvailable));
    return initialID;
}
