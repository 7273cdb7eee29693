/*
 * Wires a module manager for window tests: the constructor installs a noting presenter, sends
 * settings and the packages' run log to temporary folders, and, once the databases are ready, sets
 * up the first administrator, a recording dispatcher and the manager as koAppServices. The
 * destructor undoes these, the manager first. The other methods stage packages in the private
 * Modules folder, log users in and read back runs, shown texts and the installed-modules table.
 */
#include "shellWindowsKit.h"

#include "shellTestTools.h"

#include "koShellTestSite.h"

#include <koApplicationServices.h>
#include <koDatabaseServer.h>
#include <koMessageDialogPresenter.h>
#include <koSettingsStore.h>

#include <SqlConnection.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

ShellWindowsKit::ShellWindowsKit(TestEngine aEngine, const QString &aPrefix)
    : m_db(aEngine, aPrefix)
{
    // The presenter in place before is kept so the destructor can put it back; the new one is
    // given m_shown.
    m_previousPresenter = koSetMessagePresenter(std::make_unique<NotingPresenter>(m_shown));
    // Layouts and window states go to a store of the test, never the user's own.
    TkoSettingsStore::SetDefaultFileName(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    // logRun in the test packages reads this variable, so every function they run lands in
    // runs.log of this kit's log folder.
    qputenv("KOLMAR_TEST_EVENT_LOG", QFile::encodeName(m_logDir.filePath(QStringLiteral("runs.log"))));
    // Without databases the kit stops here, with no login data and no manager, so callers check
    // ready() before manager() or the install helpers.
    if (!m_db.ready())
        return;
    m_login.SetDatabaseServer(&m_db.server());
    m_login.EnsureSystemTables();
    m_login.CreateFirstAdministrator(QStringLiteral("tajne1"));
    m_dispatcher.OnShowMsgEvent = [this](TkoMessageDispatcher *, const QString &, const QString &aText) {
        m_shown.append(aText);
    };
    m_dispatcher.OnShowMsgDlgEvent = [this](TkoMessageDispatcher *, const QString &, const QString &aText,
                                            TkoMsgDlgType, TkoMsgDlgButtons) {
        m_shown.append(aText);
        return m_answer;
    };
    m_manager = std::make_unique<TkoModuleManager>();
    m_manager->SetDatabaseServer(&m_db.server());
    m_manager->SetLoginAndRights(&m_login);
    m_manager->SetMessageDispatcher(&m_dispatcher);
    m_manager->SetModulesFolder(m_modules.path());
    // Set last, once the manager is fully wired; the destructor clears it only after the manager
    // is gone.
    koAppServices = m_manager.get();
}

ShellWindowsKit::~ShellWindowsKit()
{
    // Unloading needs koAppServices: the packages unregister through it.
    m_manager.reset();
    koAppServices = nullptr;
    koSetMessagePresenter(std::move(m_previousPresenter));
    qunsetenv("KOLMAR_TEST_EVENT_LOG");
    TkoSettingsStore::SetDefaultFileName(QString());
}

void ShellWindowsKit::useMessageDialog()
{
    // Clearing both handlers ends the noting: texts no longer reach m_shown and questions no
    // longer get m_answer.
    m_dispatcher.OnShowMsgEvent = nullptr;
    m_dispatcher.OnShowMsgDlgEvent = nullptr;
    koUseMessageDialog();
}

bool ShellWindowsKit::addPackage(const QString &aTarget)
{
    const QString file = packageOf(aTarget);
    // The manager tests' folder is searched before the shells' one and the first copy found is
    // used; QFile::copy refuses an existing target, so adding a package twice returns false.
    for (const char *folder : {KOLMAR_MANAGER_TEST_MODULES, KOLMAR_SHELL_TEST_MODULES}) {
        const QString source = QDir(QString::fromUtf8(folder)).filePath(file);
        if (QFile::exists(source))
            return QFile::copy(source, QDir(m_modules.path()).filePath(file));
    }
    return false;
}

QStringList ShellWindowsKit::installShippedPackages()
{
    const QStringList shipped = TkoShellTestSite::shippedPackages();
    const QDir program(TkoShellTestSite::programModulesFolder());
    for (const QString &name : shipped)
        QFile::link(program.filePath(name), QDir(m_modules.path()).filePath(name));
    // The stored sizes are those of the links' targets; the manager compares them with the files it opens.
    m_manager->Debug = true;
    return TkoShellTestSite::installInLinkOrder(*m_manager, shipped);
}

QStringList ShellWindowsKit::packages() const
{
    return QDir(m_modules.path()).entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
}

void ShellWindowsKit::loginAdmin()
{
    m_login.UserLoginStatus(QStringLiteral("admin"), QStringLiteral("tajne1"));
}

void ShellWindowsKit::loginTeacher(const QStringList &aAllowedFunctions)
{
    // The group is created by caption and then found again by that caption to get the ID the new
    // account needs.
    m_login.BuildDefaultGroupAndRights(QStringLiteral("tstCatalogue"), {{QStringLiteral("Učitelé"), aAllowedFunctions}});
    const int groupID = m_db.server()
                            .Connection(true)
                            .selectValue(QStringLiteral("SELECT ID FROM tblSznGroups WHERE Caption = ?"),
                                         {QStringLiteral("Učitelé")})
                            .toInt();
    m_login.UserAccountCreate(QStringLiteral("ucitel"), QStringLiteral("heslo1"), groupID);
    m_login.UserLoginStatus(QStringLiteral("ucitel"), QStringLiteral("heslo1"));
}

QStringList ShellWindowsKit::runs() const
{
    QFile file(m_logDir.filePath(QStringLiteral("runs.log")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // A missing file, as before any run or after clearRuns, gives an empty list; SkipEmptyParts
    // drops the empty piece after the last newline.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ShellWindowsKit::clearRuns()
{
    QFile::remove(m_logDir.filePath(QStringLiteral("runs.log")));
}

QStringList ShellWindowsKit::installedRows()
{
    QStringList rows;
    QSqlQuery query = m_db.server().Connection(true).select(
        QStringLiteral("SELECT ID, File FROM tblSznModulu ORDER BY AutoID"));
    while (query.next())
        rows.append(query.value(0).toString() + QLatin1Char('/') + query.value(1).toString());
    return rows;
}
