#pragma once

#include "koEvidenceBaseImportReader.h"

// The readers of the binary student lists (Excel 97-2003, dBase, Access, SPSS) with the libraries they need
// (FreeXL, shapelib, mdbtools, ReadStat) form a library of their own, "libkoEvidenceImportFormats.so" in the
// program folder. The package loads it the first time an import reads such a file, so that starting the
// program maps none of those libraries. The package reaches the readers through the table below, the one
// symbol the library exports.
struct TkoImportFormats
{
    TkoImportTable (*ReadXls)(const QString &aFileName);
    TkoImportTable (*ReadDbf)(const QString &aFileName);
    QStringList (*AccessTableNames)(const QString &aFileName);
    TkoImportTable (*ReadAccessTable)(const QString &aFileName, const QString &aTable);
    TkoImportTable (*ReadSav)(const QString &aFileName);
};

inline constexpr char koImportFormatsLibrary[] = "koEvidenceImportFormats";
inline constexpr char koImportFormatsEntry[] = "koEvidenceImportFormats";
extern "C" Q_DECL_EXPORT const TkoImportFormats *koEvidenceImportFormats();

// The readers inside the library, as koEvidenceBaseImportReader.h describes them (koReadXls ...).
TkoImportTable koFormatReadXls(const QString &aFileName);
TkoImportTable koFormatReadDbf(const QString &aFileName);
QStringList koFormatAccessTableNames(const QString &aFileName);
TkoImportTable koFormatReadAccessTable(const QString &aFileName, const QString &aTable);
TkoImportTable koFormatReadSav(const QString &aFileName);
