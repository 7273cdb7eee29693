#include "koProgressIntfUnit.h"

#include "frmProgressUnit.h"
#include "koProgressResUnit.h"

#include <koApplicationServices.h>
#include <koException.h>
#include <koGridView.h>
#include <koOpenArrayUtils.h>
#include <koPanel.h>
// after the grid view and panel, whose full types its inline setters need
#include <koFormDataController.h>

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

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

// Creates the form of aFormClass without owner; a class that cannot be made or is no dialog is a Czech error.
std::unique_ptr<QDialog> createForm(TFormClass aFormClass)
{
    const QString className = aFormClass ? QString::fromLatin1(aFormClass->className()) : QStringLiteral("?");
    std::unique_ptr<QObject> created(aFormClass ? aFormClass->newInstance(Q_ARG(QWidget *, nullptr)) : nullptr);
    if (!created)
        throw koException(QString::fromUtf8(_STR_PRG_FormNotCreated).arg(className));
    if (!qobject_cast<QDialog *>(created.get()))
        throw koException(QString::fromUtf8(_STR_PRG_FormNotDialog).arg(className));
    return std::unique_ptr<QDialog>(static_cast<QDialog *>(created.release()));
}

TkoFormDataController *formController(QDialog *aForm)
{
    auto *provider = qobject_cast<IkoGetFormDataController *>(aForm);
    if (!provider)
        provider = dynamic_cast<IkoGetFormDataController *>(aForm);
    return provider ? provider->GetFormDataController() : nullptr;
}

} // namespace

void ShowForm(TkoCustomModule *aCaller, TFormClass aFormClass, const QString &aProgressCaption,
              int32_t aProgressCount)
{
    const int barsBefore = openBars();
    koProgressIntf->New(aCaller, aProgressCaption, aProgressCount);
    koProgressIntf->StepIt(aCaller);
    try {
        std::unique_ptr<QDialog> form = createForm(aFormClass);
        koProgressIntf->StepIt(aCaller);
        form->exec();
    } catch (...) {
        // A form that never showed never closed its bar: close it here rather than leave it up for ever.
        closeBarsAbove(aCaller, barsBefore);
        throw;
    }
    closeBarsAbove(aCaller, barsBefore);
}

int32_t ShowSelectForm(TkoCustomModule *aCaller, TFormClass aFormClass, const QString &aProgressCaption,
                       int32_t aProgressCount, const TkoArgs &aParams)
{
    const int barsBefore = openBars();
    koProgressIntf->New(aCaller, aProgressCaption, aProgressCount);
    koProgressIntf->StepIt(aCaller);
    int32_t initialID = -1;
    if (!ExtractInteger(aParams, 0, initialID))
        initialID = -1;
    int32_t result = initialID;
    try {
        std::unique_ptr<QDialog> form = createForm(aFormClass);
        koProgressIntf->StepIt(aCaller);
        QPointer<TkoFormDataController> controller = formController(form.get());
        if (!controller)
            throw koException(
                QString::fromUtf8(_STR_PRG_FormNoSelection).arg(QString::fromLatin1(aFormClass->className())));
        controller->ActivateSelectionMode(initialID, aParams);
        // A controller gone with its form's contents cannot tell a selection: that counts as a cancel.
        if (form->exec() == QDialog::Accepted && controller)
            result = controller->GetSelectedID();
    } catch (...) {
        closeBarsAbove(aCaller, barsBefore);
        throw;
    }
    closeBarsAbove(aCaller, barsBefore);
    return result;
}

TkoProgressScope::TkoProgressScope(TkoCustomModule *aCaller, const QString &aCaption, int32_t aSteps)
    : m_caller(aCaller)
{
    if (koProgressIntf)
        koProgressIntf->New(m_caller, aCaption, aSteps);
}

TkoProgressScope::~TkoProgressScope()
{
    if (koProgressIntf)
        koProgressIntf->Close(m_caller);
}

void TkoProgressScope::Step()
{
    if (koProgressIntf)
        koProgressIntf->StepIt(m_caller);
}
