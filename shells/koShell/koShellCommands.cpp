#include "koShellCommands.h"

#include "koResStrWindows.h"

#include <koApplicationServices.h>
#include <koErrorDialog.h>

namespace {

QString text(const char *aText)
{
    return QString::fromUtf8(aText);
}

} // namespace

void koShowNotAvailable(const QString &aCommand)
{
    ShowMsg(koApplicationTitle(), text(_STR_NotAvailableYet).arg(aCommand));
}
