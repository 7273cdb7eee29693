/*
 * Keeps the program's caption in a function-local static and falls back to the Qt application name
 * while it is empty.
 */
#include "koProgramTitle.h"

#include <QCoreApplication>

namespace {

QString &programTitle()
{
    static QString title;
    return title;
}

} // namespace

QString koProgramTitle()
{
    return programTitle().isEmpty() ? QCoreApplication::applicationName() : programTitle();
}

void koSetProgramTitle(const QString &aTitle)
{
    // Setting an empty title brings back the fallback to the application name.
    programTitle() = aTitle;
}
