#include "koGuard.h"

#include "koApplicationServices.h"
#include "koDataError.h"
#include "koException.h"

#include <QtDebug>

namespace {

void showError(const QString &aMessage)
{
    qWarning() << "Stopped by an error:" << aMessage;
    ShowMsgDlg(QString(), aMessage, mtError, {mbOK});
}

} // namespace

bool koRunGuarded(const std::function<void()> &aWork)
{
    try {
        aWork();
        return true;
    } catch (const koDBConnectionLost &e) {
        // While the database stays out of reach the user has been told once; the later failures only go to the log.
        if (e.Repeated())
            qWarning() << "Stopped, the database still out of reach:" << e.Message();
        else
            showError(e.Message());
    } catch (const koException &e) {
        showError(e.Message());
    } catch (const EAbort &) {
        // A silent abort is no error.
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
    return false;
}
