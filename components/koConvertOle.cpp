#include "koConvertOle.h"

#include "koApplicationServices.h"
#include "koResStrComp.h"

namespace {

// The missing library is said once: converting every text of an imported archive must not ask the user to
// confirm the same message for each of them.
void reportMissingLibraryOnce()
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    ShowMsgDlg(QString(), QString::fromUtf8(_STR_UnableToLoadDLL).arg(QLatin1String(koConvertOleLibrary)), mtError,
               {mbOK});
}

} // namespace

QByteArray ConvertOleInString(const QByteArray &aRtf)
{
    reportMissingLibraryOnce();
    return aRtf;
}

void ConvertOleInBlobField(Field &aField)
{
    Q_UNUSED(aField);
    reportMissingLibraryOnce();
}
