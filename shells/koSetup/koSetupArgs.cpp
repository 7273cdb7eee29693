/*
 * Parses koSetup's command line into TkoSetupOptions. It maps each of the three value options to
 * the string field it fills and rejects unknown, repeated, empty and conflicting options.
 */
#include "koSetupArgs.h"

#include "koResStrSetup.h"

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Returns the field that an option name fills, or nullptr for an unknown name, which the parser
// reports as an error.
QString *optionTarget(const QString &name, TkoSetupOptions &options)
{
    if (name == QLatin1String("--ini"))
        return &options.IniFileName;
    if (name == QLatin1String("--password-file"))
        return &options.PasswordFile;
    if (name == QLatin1String("--password-env"))
        return &options.PasswordEnv;
    return nullptr;
}

} // namespace

bool koParseSetupArgs(const QStringList &arguments, TkoSetupOptions &options, QString &error)
{
    // Resets options so that nothing from an earlier call survives.
    options = TkoSetupOptions();
    QStringList given;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // --help and -h may repeat and may stand with other options; they are never checked as
        // repeated.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.Help = true;
            continue;
        }
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? argument : argument.left(eq);
        QString *target = optionTarget(name, options);
        if (!target) {
            error = text(_STR_SetupUnknownArgument).arg(argument);
            return false;
        }
        // given holds the names seen so far, so "--ini a --ini=b" fails as repeated, whichever
        // form each use takes.
        if (given.contains(name)) {
            error = text(_STR_SetupRepeatedArgument).arg(name);
            return false;
        }
        given << name;
        // A following argument that starts with "--" is not taken as a value, so "--ini --help"
        // leaves IniFileName empty and fails as a missing value; "--ini=" fails the same way.
        if (eq >= 0)
            *target = argument.mid(eq + 1);
        else if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--")))
            *target = arguments[++i];
        if (target->isEmpty()) {
            error = text(_STR_SetupMissingValue).arg(name);
            return false;
        }
    }
    // Checked after the loop, so the order of the two options does not matter.
    if (!options.PasswordFile.isEmpty() && !options.PasswordEnv.isEmpty()) {
        error = text(_STR_SetupTwoPasswordSources);
        return false;
    }
    return true;
}

QString koSetupUsage()
{
    return text(_STR_SetupUsage);
}
