/*
 * Performs the set-up of an installation. It resolves and reads the ini file, configures a
 * database server for the remote or embedded engine and connects. It then ensures the system
 * tables and creates the first administrator with a password from a file, an environment variable
 * or the terminal. Run wraps run so that every exception becomes a message through OnError and the
 * code koSetupError. Messages go only to the OnInfo and OnError callbacks. An existing
 * administrator ends the run with success, without asking for a password.
 */
#include "koSetupRun.h"

#include "koResStrSetup.h"
#include "koSetupArgs.h"
#include "koSystemIni.h"

#include "koDatabaseServer.h"
#include "koException.h"
#include "koLoginAndRights.h"
#include "koPasswordSource.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Creates the folder and every missing folder above it readable by the owner only: the database files hold
// the password hashes.
bool makeOwnerFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // A file that stands where the folder should be counts as a failure.
    if (info.exists())
        return false;
    const QString parent = info.absolutePath();
    // Recurses upward; at the root, absolutePath equals the path itself, which stops the
    // recursion. Folders that already exist higher up are kept as they are.
    if (parent != info.absoluteFilePath() && !makeOwnerFolder(parent))
        return false;
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

void TkoSetup::info(const QString &message) const
{
    // Without a callback the message is dropped.
    if (OnInfo)
        OnInfo(message);
}

void TkoSetup::error(const QString &message) const
{
    if (OnError)
        OnError(message);
}

int TkoSetup::Run(const TkoSetupOptions &options)
{
    try {
        return run(options);
    } catch (const koException &e) {
        error(e.Message());
    } catch (const std::exception &e) {
        error(text(_STR_SetupFailed).arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        error(text(_STR_SetupUnexpected));
    }
    return koSetupError;
}

int TkoSetup::run(const TkoSetupOptions &options)
{
    // Without --ini the default file in ProgramFolder is used even when it does not exist; a file
    // named with --ini must exist.
    const QString iniFileName = options.IniFileName.isEmpty()
                                    ? QDir(ProgramFolder).filePath(QString::fromLatin1(koSystemIniFileName))
                                    : QFileInfo(options.IniFileName).absoluteFilePath();
    if (!options.IniFileName.isEmpty() && !QFileInfo::exists(iniFileName)) {
        error(text(_STR_SetupIniMissing).arg(iniFileName));
        return koSetupError;
    }
    info(text(_STR_SetupIniRead).arg(iniFileName));
    const TkoSystemIni ini = koReadSystemIni(iniFileName, ProgramFolder);

    TkoDatabaseServer server;
    // Server errors, including those from Connect, reach the user through OnError.
    server.OnShowError = [this](TkoDatabaseServer &, const QString &message) { error(message); };
    if (!configureServer(ini, iniFileName, server))
        return koSetupError;
    server.Connect();
    if (!server.IsConnected()) {
        // The server's own errors have already gone to OnError; this adds a closing line.
        error(text(_STR_SetupNotConnected));
        return koSetupError;
    }
    TkoLoginAndRights login;
    login.SetDatabaseServer(&server);
    // Called before the administrator check, so it runs on every connected run, even when an
    // administrator already exists.
    login.EnsureSystemTables();
    if (login.AdministratorExists()) {
        info(text(_STR_SetupAdminExists));
        return koSetupOk;
    }
    QString password;
    // The password is asked for only when no administrator exists.
    if (!readPassword(options, password))
        return koSetupError;
    // The login component refuses a password below its minimum length with its own message.
    login.CreateFirstAdministrator(password);
    info(text(_STR_SetupAdminCreated));
    return koSetupOk;
}

bool TkoSetup::configureServer(const TkoSystemIni &ini, const QString &iniFileName, TkoDatabaseServer &server)
{
    server.SetUseRemoteServerEngine(ini.UseRemoteServerEngine);
    if (ini.UseRemoteServerEngine) {
        server.AliasNameData = ini.AliasNameData;
        server.AliasNameSystem = ini.AliasNameInternal;
        info(text(_STR_SetupRemote).arg(ini.AliasNameData, ini.AliasNameInternal));
        return true;
    }
    // Both keys are checked before any folder is created, so a missing second key leaves no new
    // folder behind.
    const std::pair<const char *, QString> folders[] = {{"AliasData", ini.AliasData}, {"AliasInternal", ini.AliasInternal}};
    for (const auto &[key, folder] : folders) {
        if (folder.isEmpty()) {
            error(text(_STR_SetupFolderNotSet).arg(iniFileName, QString::fromLatin1(key)));
            return false;
        }
    }
    for (const auto &[key, folder] : folders) {
        // An existing folder is used as it is, without a message and without changing its
        // permissions.
        if (QFileInfo(folder).isDir())
            continue;
        if (!makeOwnerFolder(folder)) {
            error(text(_STR_SetupFolderNotCreated).arg(folder));
            return false;
        }
        info(text(_STR_SetupFolderCreated).arg(folder));
    }
    server.AliasPathData = ini.AliasData;
    server.AliasPathSystem = ini.AliasInternal;
    info(text(_STR_SetupEmbedded).arg(ini.AliasData, ini.AliasInternal));
    return true;
}

bool TkoSetup::readPassword(const TkoSetupOptions &options, QString &password)
{
    QString message;
    // The file is checked first, but the parser never lets both sources be set.
    if (!options.PasswordFile.isEmpty()) {
        if (koReadPasswordFromFile(options.PasswordFile, password, message))
            return true;
        error(message);
        return false;
    }
    if (!options.PasswordEnv.isEmpty()) {
        if (koReadPasswordFromEnvironment(options.PasswordEnv, password, message))
            return true;
        error(message);
        return false;
    }
    QString again;
    // The second prompt is read only when the first read succeeded; a failed read of either prints
    // its message and the hint.
    if (!koReadPasswordFromTerminal(text(_STR_SetupPasswordPrompt), password, message)
        || !koReadPasswordFromTerminal(text(_STR_SetupPasswordPromptAgain), again, message)) {
        error(message);
        error(text(_STR_SetupPasswordHint));
        return false;
    }
    // An exact comparison; a mismatch ends the run with no second try.
    if (password != again) {
        error(text(_STR_SetupPasswordsDiffer));
        return false;
    }
    return true;
}
