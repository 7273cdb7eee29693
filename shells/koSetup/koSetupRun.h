#pragma once

#include <QString>

#include <functional>

class TkoDatabaseServer;
struct TkoSetupOptions;
struct TkoSystemIni;

// Exit codes of koSetup.
enum TkoSetupExitCode { koSetupOk = 0, koSetupError = 1, koSetupUsageError = 2 };

// The explicit set-up step of an installation: reads the system ini, creates the embedded database folders
// when missing (owner only), connects the database, makes sure the Internal database has its system tables
// and creates the first administrator (user 1 "admin" in group 1) with the password given. An installation
// that has its administrator already is left unchanged. There is no built-in password.
class TkoSetup
{
public:
    // The folder of the programs: the default place of "Kolmar.ini" and the base of relative folders.
    QString ProgramFolder;
    // Czech progress texts and error messages; unassigned ones are dropped.
    std::function<void(const QString &)> OnInfo;
    std::function<void(const QString &)> OnError;

    // Runs the step; returns a TkoSetupExitCode. Throws nothing: every failure is reported through OnError.
    int Run(const TkoSetupOptions &options);

private:
    int run(const TkoSetupOptions &options);
    // Engine kind, names or folders from the ini; creates missing embedded folders. False after a message.
    bool configureServer(const TkoSystemIni &ini, const QString &iniFileName, TkoDatabaseServer &server);
    bool readPassword(const TkoSetupOptions &options, QString &password);
    void info(const QString &text) const;
    void error(const QString &text) const;
};
