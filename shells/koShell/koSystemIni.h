#pragma once

#include "koShellExport.h"

#include <QString>

// The [MAIN] values of the system ini "Kolmar.ini" that decide how the database is reached.
struct TkoSystemIni
{
    bool UseRemoteServerEngine = true;
    // Read only for the remote engine.
    QString AliasNameData;
    QString AliasNameInternal;
    // Read only for the embedded engine; a relative folder is made absolute against the program folder.
    QString AliasData;
    QString AliasInternal;
};

inline constexpr char koSystemIniFileName[] = "Kolmar.ini";

// Reads section [MAIN] of the ini file; a missing file reads as empty (the remote engine with the default
// database names).
KOSHELL_EXPORT TkoSystemIni koReadSystemIni(const QString &iniFileName, const QString &programFolder);
