#pragma once

#include "KolmarVisualExport.h"

#include <QString>

// Reading a password that a program is given without a dialog (the first administrator's password at
// set-up, an unattended run): from a file or from an environment variable, named on the command line.
// Each returns False with a Czech message in error when there is no password.

// The first line of the file, without its line break.
KOLMARVISUAL_EXPORT bool koReadPasswordFromFile(const QString &fileName, QString &password, QString &error);
// The value of the environment variable.
KOLMARVISUAL_EXPORT bool koReadPasswordFromEnvironment(const QString &variableName, QString &password, QString &error);
// Asks on the terminal with the prompt, without echoing what is typed. False when standard input is no
// terminal or nothing was typed.
KOLMARVISUAL_EXPORT bool koReadPasswordFromTerminal(const QString &prompt, QString &password, QString &error);
