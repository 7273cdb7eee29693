#pragma once

#include <QString>
#include <QStringList>

// The command line of koSetup.
struct TkoSetupOptions
{
    // Empty: "Kolmar.ini" in the program folder.
    QString IniFileName;
    // At most one of the two password sources; neither: the password is asked at the terminal.
    QString PasswordFile;
    QString PasswordEnv;
    bool Help = false;
};

// Reads the arguments (without the program name): "--ini PATH", "--password-file PATH", "--password-env NAME"
// (each also as "--name=value") and "--help". False with a Czech message in error on a usage error.
bool koParseSetupArgs(const QStringList &arguments, TkoSetupOptions &options, QString &error);

// The usage text.
QString koSetupUsage();
