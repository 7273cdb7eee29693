#include "koShellMain.h"

#include "dmModuleManagerUnit.h"
#include "frmSplashUnit.h"
#include "frmTextProgressUnit.h"
#include "koConstUnit.h"
#include "koCrashHandler.h"
#include "koMessageDialogPresenter.h"
#include "koResStrShell.h"
#include "koScriptMessagePresenter.h"
#include "koShellApplication.h"
#include "koShellErrors.h"
#include "koShellText.h"

#include <koDatabaseServer.h>
#include <koHeap.h>
#include <koLoginAndRights.h>
#include <koModuleManager.h>
#include <koMsgDisp.h>
#include <koProgramTitle.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QTimeZone>
#include <QTranslator>
#include <QWidget>
#include <QtDebug>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// The script of koAdmin: exactly one argument, the plain name of a file in the program folder.
QString scriptFileOf(const QStringList &aArguments)
{
    if (aArguments.size() != 1 || !TkoModuleManager::IsPlainFileName(aArguments.first()))
        return QString();
    const QString fileName = ProgramFolder() + aArguments.first();
    return QFileInfo(fileName).isFile() ? fileName : QString();
}

// Why koAdmin's arguments name no script it can run (empty when they name one, a server or nothing). An argument
// that is not a server (`name@address`) is a script: the plain name of a file in the program folder.
QString scriptArgumentError(const QStringList &aArguments, const QString &aProgramFolder)
{
    if (aArguments.isEmpty() || aArguments.first().contains(QLatin1Char('@')))
        return QString();
    const QString &name = aArguments.first();
    if (aArguments.size() != 1 || !TkoModuleManager::IsPlainFileName(name))
        return koShellText(_STR_ScriptNotPlainName).arg(name, aProgramFolder);
    if (!QFileInfo(aProgramFolder + name).isFile())
        return koShellText(_STR_ScriptNotFound).arg(name, aProgramFolder);
    return QString();
}

bool refuseScriptArgument(const QStringList &aArguments, const QString &aProgramFolder)
{
    const QString error = scriptArgumentError(aArguments, aProgramFolder);
    if (!error.isEmpty())
        koWriteScriptLog(error);
    return !error.isEmpty();
}

// The main window and the shell data module go, in this order, whatever ended the run.
struct ShellRun
{
    std::unique_ptr<QWidget> MainWindow;
    std::unique_ptr<TdmModuleManager> DataModule;
    std::unique_ptr<TkoMessagePresenter> PreviousPresenter;
    bool PresenterReplaced = false;

    ~ShellRun()
    {
        MainWindow.reset();
        CloseTextProgress();
        DataModule.reset();
        CloseSplash();
        if (PresenterReplaced)
            koSetMessagePresenter(std::move(PreviousPresenter));
    }
};

int runShell(TkoShellKind aKind, const QStringList &aArguments)
{
    const bool admin = aKind == TkoShellKind::Admin;
    ShellRun run;
    ShowSplash(koShellText(admin ? _STR_AppNameAdmin : _STR_AppNameKlient), koShellText(_STR_ShellVersion));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Not Qt's application display name: Qt would append it to every window title.
    koSetProgramTitle(koShellText(admin ? _STR_AppTitleAdmin : _STR_AppTitleKlient));

    run.DataModule = std::make_unique<TdmModuleManager>();
    dmModuleManager = run.DataModule.get();
    dmModuleManager->Arguments = aArguments;
    if (admin) {
        const QString script = scriptFileOf(aArguments);
        if (!script.isEmpty()) {
            dmModuleManager->SetScriptMode(script);
            run.PreviousPresenter = koSetMessagePresenter(std::make_unique<TkoScriptMessagePresenter>());
            run.PresenterReplaced = true;
        }
    }
    dmModuleManager->koLoginAndRights()->AllowOnlyAdmin = admin;

    if (!dmModuleManager->Start())
        return 1;
    run.MainWindow.reset(koCreateMainWindows(aKind));
    run.MainWindow->show();
    return QCoreApplication::exec();
}

// Whether Qt's window system will find its display; a platform that needs none (offscreen, a frame buffer) always
// does.
bool hasDisplay()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platform.isEmpty())
        return x11 || wayland;
    if (platform.startsWith(QLatin1String("xcb")))
        return x11;
    if (platform.startsWith(QLatin1String("wayland")))
        return wayland;
    return true;
}

} // namespace

int koRunShell(TkoShellKind aKind, const QStringList &aArguments)
{
    int exitCode = 1;
    koRunShellGuarded([&] {
        exitCode = runShell(aKind, aArguments);
        return true;
    });
    return exitCode;
}

void koSetSystemTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    // A zone that names no file would make the C library fall back to UTC; the zone file itself is as good.
    qputenv("TZ", zone.isEmpty() ? QByteArray(":/etc/localtime") : zone);
    ::tzset();
}

namespace {

// Texts of Qt's own that its Czech translation leaves out: the kinds of files the file dialog's "Typ" column shows.
class TkoCzechQtGaps : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *aContext, const char *aSourceText, const char *, int) const override
    {
        if (!aContext || !aSourceText)
            return QString();
        const QLatin1String context(aContext);
        if (context != QLatin1String("QAbstractFileIconProvider") && context != QLatin1String("QFileIconProvider"))
            return QString();
        static const std::pair<const char *, const char *> texts[] = {
            {"Folder", "Složka"}, {"Drive", "Jednotka"}, {"File", "Soubor"}, {"%1 File", "Soubor %1"},
            {"Alias", "Zástupce"}, {"Shortcut", "Zástupce"}};
        for (const auto &[source, czech] : texts)
            if (qstrcmp(aSourceText, source) == 0)
                return QString::fromUtf8(czech);
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

bool koUseCzech()
{
    const QLocale czech(QLocale::Czech, QLocale::Czechia);
    QLocale::setDefault(czech);
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(czech, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qWarning().noquote() << koShellText(_STR_QtCzechMissing).arg(folder);
        return false;
    }
    QCoreApplication::installTranslator(translator.release());
    QCoreApplication::installTranslator(new TkoCzechQtGaps(QCoreApplication::instance()));
    return true;
}

int koShellMain(TkoShellKind aKind, int aArgc, char **aArgv)
{
    const char *program = aKind == TkoShellKind::Admin ? "koAdmin" : "koKlient";
    // A script koAdmin cannot run is refused before anything else, also where there is no display: one plain
    // argument needs no application object (Qt's own options come in pairs or start with a dash).
    if (aKind == TkoShellKind::Admin && aArgc == 2 && aArgv[1][0] != '-'
        && refuseScriptArgument({QString::fromLocal8Bit(aArgv[1])},
                                QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/')))
        return 1;
    if (!hasDisplay()) {
        const QString message = koShellText(_STR_NoDisplay).arg(QString::fromLatin1(program));
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        return 1;
    }
    koSetSystemTimeZone();
    // The first large table of the run then grows the heap in huge pages, as fast as later ones reuse it.
    koPrepareHeap();
    TkoShellApplication app(aArgc, aArgv);
    QCoreApplication::setApplicationName(QString::fromLatin1(program));
    QCoreApplication::setApplicationVersion(koShellText(_STR_ShellVersion));
    koUseCzech();
    koInstallCrashHandler(QString::fromLatin1(program), koShellText(_STR_ShellVersion), UserDataFolder());
    koUseMessageDialog();
    if (aKind == TkoShellKind::Admin && refuseScriptArgument(QCoreApplication::arguments().mid(1), ProgramFolder()))
        return 1;
    return koRunShell(aKind, QCoreApplication::arguments().mid(1));
}
