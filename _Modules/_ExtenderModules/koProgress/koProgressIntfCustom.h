#pragma once

// The progress module's own declarations of its interface unit (included at the end of koProgressIntfUnit.h):
// the routines through which modules open their list and selection windows with a progress bar shown while
// the window is being created.

#include "koProgressIntfUnit.h"

#include <QtPlugin>

class QMetaObject;
class TkoFormDataController;

// Every list window that is opened for selection implements it.
class IkoGetFormDataController
{
public:
    virtual ~IkoGetFormDataController() = default;
    virtual TkoFormDataController *GetFormDataController() = 0;
};
#define IkoGetFormDataController_iid "{15CB5C59-0023-483A-8D8A-93A0F100B9A7}"
Q_DECLARE_INTERFACE(IkoGetFormDataController, IkoGetFormDataController_iid)

// A form class: a QDialog subclass with a Q_INVOKABLE constructor taking the parent widget.
using TFormClass = const QMetaObject *;

// Opens a progress bar (aProgressCaption, aProgressCount), creates the form without owner, steps the bar and
// shows the form modally; the form closes the bar when it is shown. A bar still open when the form is gone (it
// could not be created, was no dialog, or never closed it) is closed here, and the error passes on (koException
// with a Czech message for a class that cannot be made or is not a dialog). The form is released in every case.
KOPROGRESS_INTF void ShowForm(TkoCustomModule *aCaller, TFormClass aFormClass, const QString &aProgressCaption,
                              int32_t aProgressCount);

// Opens a progress bar like ShowForm, creates the form, puts its form data controller into selection mode at
// the initial ID (integer item 0 of aParams, -1 without one) with aParams, and shows the form modally. Returns
// the controller's selected ID when the form is accepted, else the initial ID. A form class without
// IkoGetFormDataController is a koException with a Czech message; the bar is closed as in ShowForm.
KOPROGRESS_INTF int32_t ShowSelectForm(TkoCustomModule *aCaller, TFormClass aFormClass,
                                       const QString &aProgressCaption, int32_t aProgressCount,
                                       const TkoArgs &aParams);

// A progress bar of the progress module for one scope: opened with its caption and number of steps, closed when
// the scope ends, also by an error. Without the progress module nothing is shown.
class KOPROGRESS_INTF TkoProgressScope
{
public:
    TkoProgressScope(TkoCustomModule *aCaller, const QString &aCaption, int32_t aSteps);
    ~TkoProgressScope();
    TkoProgressScope(const TkoProgressScope &) = delete;
    TkoProgressScope &operator=(const TkoProgressScope &) = delete;

    void Step();

private:
    TkoCustomModule *m_caller;
};
