// The entry of the library of binary student-list readers.
#include "koEvidenceBaseImportFormats.h"

const TkoImportFormats *koEvidenceImportFormats()
{
    static const TkoImportFormats formats{&koFormatReadXls, &koFormatReadDbf, &koFormatAccessTableNames,
                                          &koFormatReadAccessTable, &koFormatReadSav};
    return &formats;
}
