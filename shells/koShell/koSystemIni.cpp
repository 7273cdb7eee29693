/*
 * Reads the [MAIN] keys that choose the database engine. For the remote engine it reads only the
 * two alias names with their defaults; for the embedded engine it reads only the two folders, made
 * absolute against the program folder.
 */
#include "koSystemIni.h"

#include "koIniFile.h"

#include <QDir>

namespace {

const QString Main = QStringLiteral("MAIN");

// A folder setting left empty stays empty: it must not turn into the program folder itself.
QString folderOf(const QString &value, const QString &programFolder)
{
    if (value.isEmpty())
        return value;
    // Example: program folder /opt/ko with value ../data gives /opt/ko/../data, cleaned to
    // /opt/data; an absolute value is kept and only cleaned.
    return QDir::cleanPath(QDir(programFolder).absoluteFilePath(value));
}

} // namespace

TkoSystemIni koReadSystemIni(const QString &iniFileName, const QString &programFolder)
{
    const TkoIniFile ini(iniFileName);
    TkoSystemIni result;
    result.UseRemoteServerEngine = ini.ReadBool(Main, QStringLiteral("UseRemoteServerEngine"), true);
    if (result.UseRemoteServerEngine) {
        result.AliasNameData = ini.ReadString(Main, QStringLiteral("AliasNameData"), QStringLiteral("Kolmar - Data"));
        result.AliasNameInternal =
            ini.ReadString(Main, QStringLiteral("AliasNameInternal"), QStringLiteral("Kolmar - Internal"));
        return result;
    }
    result.AliasData = folderOf(ini.ReadString(Main, QStringLiteral("AliasData"), QString()), programFolder);
    result.AliasInternal = folderOf(ini.ReadString(Main, QStringLiteral("AliasInternal"), QString()), programFolder);
    return result;
}
