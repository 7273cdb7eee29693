/*
 * Three readers each fill password and return true, or put a message from koResStrVisual.h into
 * error and return false without touching password. The file reader takes only the first line, the
 * environment reader needs a variable that is set and not empty, and the terminal reader turns
 * echo off for the one typed line and restores the terminal settings before it returns.
 */
#include "koPasswordSource.h"

#include "koResStrVisual.h"

#include <QFile>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

bool koReadPasswordFromFile(const QString &fileName, QString &password, QString &error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QString::fromUtf8(_STR_PasswordFileNotRead).arg(fileName);
        return false;
    }
    // readLine keeps the line break, and a line ending in \r\n leaves both characters, so the loop
    // strips every trailing \r and \n; a first line that holds only a break counts as empty.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        error = QString::fromUtf8(_STR_PasswordFileEmpty).arg(fileName);
        return false;
    }
    // The file is read as UTF-8, whereas the terminal line is decoded with the local 8-bit
    // encoding.
    password = QString::fromUtf8(line);
    return true;
}

bool koReadPasswordFromEnvironment(const QString &variableName, QString &password, QString &error)
{
    const QByteArray name = variableName.toLocal8Bit();
    // An empty name is refused before any lookup, and a variable set to the empty string counts as
    // missing, so an empty password never comes from the environment.
    if (name.isEmpty() || !qEnvironmentVariableIsSet(name.constData()) || qEnvironmentVariableIsEmpty(name.constData())) {
        error = QString::fromUtf8(_STR_PasswordEnvMissing).arg(variableName);
        return false;
    }
    password = qEnvironmentVariable(name.constData());
    return true;
}

bool koReadPasswordFromTerminal(const QString &prompt, QString &password, QString &error)
{
    if (!isatty(STDIN_FILENO)) {
        error = QString::fromUtf8(_STR_PasswordNoTerminal);
        return false;
    }
    // The prompt and the closing newline go to standard error; nothing is written to standard
    // output.
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios silent = saved;
    // Only ECHO is cleared, so the Enter key still ends the line; the saved settings are restored
    // right after getline, before either return.
    silent.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The typed Enter was not echoed, so this newline ends the prompt's line.
    std::fputs("\n", stderr);
    // A terminal that sends \r\n leaves the \r in the line after getline; it is dropped here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty()) {
        error = QString::fromUtf8(_STR_PasswordNotTyped);
        return false;
    }
    password = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    return true;
}
