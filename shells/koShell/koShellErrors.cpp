/*
 * Turns any exception into the user's error text and shows it through the process's message
 * presenter. koRunShellGuarded wraps work so that exceptions end in that dialog, or only in the
 * log, and the caller gets aFailed instead.
 */
#include "koShellErrors.h"

#include "koResStrShell.h"

#include <koDataError.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koMsgDisp.h>

#include <QtDebug>

QString koErrorText(const std::exception &aError)
{
    // A koException's own Message is preferred over what().
    if (const auto *error = dynamic_cast<const koException *>(&aError))
        return error->Message();
    const QString text = QString::fromUtf8(aError.what());
    // An empty what() is replaced by the generic unexpected-error text, so the dialog never shows
    // a blank message.
    return text.isEmpty() ? QString::fromUtf8(_STR_UnexpectedError) : text;
}

void koShowShellError(const QString &aMessage)
{
    // The warning is written before the dialog, so the error stays in the log even when a script
    // presenter answers silently.
    qWarning().noquote() << "Error shown:" << aMessage;
    koMessagePresenter().ShowMessageDialog(koApplicationTitle(), aMessage, mtError, {mbOK});
}

void koShowShellError(const std::exception &aError)
{
    koShowShellError(koErrorText(aError));
}

bool koRunShellGuarded(const std::function<bool()> &aWork, bool aFailed)
{
    try {
        return aWork();
    } catch (const koDBConnectionLost &error) {
        // A lost connection that was already shown is only logged, so repeated failures do not
        // bring up one dialog after another.
        if (error.Repeated())
            qWarning().noquote() << "Stopped, the database still out of reach:" << error.Message();
        else
            koShowShellError(error);
    } catch (const EAbort &) {
        // A silent abort is no error.
    } catch (const std::exception &error) {
        koShowShellError(error);
    } catch (...) {
        koShowShellError(QString::fromUtf8(_STR_UnexpectedError));
    }
    // This is reached only after one of the catches above, including the silent EAbort.
    return aFailed;
}
