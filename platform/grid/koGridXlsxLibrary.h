#pragma once

#include <QString>

#include <xlsxwriter.h>

// The functions of libxlsxwriter the grid's XLSX export calls, loaded at the first export instead of linking the
// library: it needs OpenSSL's libcrypto and minizip, which no program needs before someone exports a sheet.
#define KO_GRID_XLSX_FUNCTIONS(F)                                                                                   \
    F(format_set_bold) F(lxw_strerror) F(workbook_add_format) F(workbook_add_worksheet) F(workbook_close)           \
    F(workbook_new) F(worksheet_set_column) F(worksheet_write_number) F(worksheet_write_string)

struct koGridXlsxFunctions
{
#define KO_GRID_XLSX_MEMBER(name) decltype(&::name) name = nullptr;
    KO_GRID_XLSX_FUNCTIONS(KO_GRID_XLSX_MEMBER)
#undef KO_GRID_XLSX_MEMBER
};

// The functions, loaded once and kept for the process; null, with the Czech reason in `error`, when the
// library cannot be loaded or lacks one of them.
const koGridXlsxFunctions *koGridXlsx(QString &error);
