#pragma once

#include <QString>

#include <xlsxwriter.h>

// The functions of libxlsxwriter the report's XLSX output calls, loaded at the first export instead of linking the
// library: it needs OpenSSL's libcrypto and minizip, which no program needs before someone saves a report as a sheet.
#define REPORT_XLSX_FUNCTIONS(F)                                                                                    \
    F(format_set_bottom) F(format_set_left) F(format_set_right) F(format_set_top) F(lxw_strerror)                   \
    F(workbook_add_format) F(workbook_add_worksheet) F(workbook_close) F(workbook_new)                              \
    F(worksheet_insert_image_buffer_opt) F(worksheet_write_blank) F(worksheet_write_number) F(worksheet_write_string)

struct ReportXlsxFunctions
{
#define REPORT_XLSX_MEMBER(name) decltype(&::name) name = nullptr;
    REPORT_XLSX_FUNCTIONS(REPORT_XLSX_MEMBER)
#undef REPORT_XLSX_MEMBER
};

// The functions, loaded once and kept for the process; null, with the Czech reason in `error`, when the
// library cannot be loaded or lacks one of them.
const ReportXlsxFunctions *reportXlsxFunctions(QString &error);

// The functions where the output has loaded them already (reportSaveXlsx checks first).
inline const ReportXlsxFunctions &reportXlsx()
{
    QString unused;
    return *reportXlsxFunctions(unused);
}
