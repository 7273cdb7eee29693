#pragma once

#include "koPrintReportsIntfUnit.h"

// The replaceable functions of the report window (see koPrintReportsIntfCustom.h); empty ones mean the
// defaults: the file dialogs, the print dialog, the designer of the report-designer library.
struct TkoReportHooks
{
    TkoReportFileChooser FileChooser;
    TkoReportPrinterSetup PrinterSetup;
    TkoReportDesignerRunner DesignerRunner;
    QString SettingsFile;
};

TkoReportHooks &koReportHooks();
