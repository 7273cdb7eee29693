/*
 * Prepares a throwaway program folder for the shells and sets up its databases the way an
 * installation would. The constructor only lays out the folders or creates the two cluster
 * databases. configure points a database server at them, and install, addUser, exec and column
 * each build and connect their own server through it. install runs a module manager as
 * koAppServices over the site's Modules folder, then restores the earlier services and presenter.
 */
#include "koShellTestSite.h"

#include "PgCluster.h"
#include "koNotingPresenter.h"

#include <SqlConnection.h>
#include <koApplicationServices.h>
#include <koLoginAndRights.h>
#include <koModuleManager.h>
#include <koMsgDisp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

TkoShellTestSite::TkoShellTestSite(TestEngine aEngine, const QString &aPrefix)
    : m_engine(aEngine)
{
    // Both engines get a Modules folder; only SQLite needs Data and Internal, which configure and
    // siteIni name.
    QDir(m_dir.path()).mkpath(QStringLiteral("Modules"));
    if (aEngine == TestEngine::Sqlite) {
        QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Internal"));
        return;
    }
    // A requested skip is stored as a problem too, so ready() is false and skipped() tells the two
    // cases apart.
    if (PgCluster::skipRequested()) {
        m_skipped = true;
        m_problem = testPostgresSkippedText();
        return;
    }
    PgCluster &pg = PgCluster::instance();
    if (!pg.isRunning()) {
        m_problem = testClusterNotRunningText(pg.errorText());
        return;
    }
    // PGUSER is set for the whole process, so shells started later as child programs inherit the
    // cluster's user.
    qputenv("PGUSER", pg.userName().toUtf8());
    // createDatabase lower-cases the name, so the prefix "Ab" yields "sh_ab_data"; the returned
    // names are the ones stored.
    m_aliasData = pg.createDatabase(QStringLiteral("sh_%1_data").arg(aPrefix));
    m_aliasInternal = pg.createDatabase(QStringLiteral("sh_%1_internal").arg(aPrefix));
    // Either failure leaves a problem whose text is the cluster's error from the last
    // createDatabase call.
    if (m_aliasData.isEmpty() || m_aliasInternal.isEmpty())
        m_problem = pg.errorText();
}

QString TkoShellTestSite::folder() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TkoShellTestSite::path(const QString &aName) const
{
    return m_dir.filePath(aName);
}

QStringList TkoShellTestSite::serverArguments() const
{
    if (m_engine == TestEngine::Sqlite)
        return {};
    return {QStringLiteral("@") + PgCluster::instance().socketDir()};
}

QString TkoShellTestSite::siteIni() const
{
    if (m_engine == TestEngine::Sqlite)
        return QStringLiteral("[MAIN]\nUseRemoteServerEngine=0\nAliasData=Data\nAliasInternal=Internal\n");
    return QStringLiteral("[MAIN]\nUseRemoteServerEngine=1\nAliasNameData=%1\nAliasNameInternal=%2\n")
        .arg(m_aliasData, m_aliasInternal);
}

void TkoShellTestSite::writeIni(const QString &aText) const
{
    writeFile(QStringLiteral("Kolmar.ini"), aText.toUtf8());
}

void TkoShellTestSite::writeFile(const QString &aName, const QByteArray &aContent) const
{
    // A file that cannot be opened is skipped without any report.
    QFile file(path(aName));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(aContent);
}

QString TkoShellTestSite::programModulesFolder()
{
    return QDir(QStringLiteral(KOLMAR_BIN_DIR_PATH)).filePath(QStringLiteral("Modules"));
}

QStringList TkoShellTestSite::shippedPackages()
{
    return QDir(programModulesFolder()).entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
}

void TkoShellTestSite::addPackages(const QStringList &aFileNames) const
{
    const QStringList names = aFileNames.isEmpty() ? shippedPackages() : aFileNames;
    // QFile::link creates a symbolic link, and it does not replace an existing entry of that name.
    for (const QString &name : names)
        QFile::link(QDir(programModulesFolder()).filePath(name), path(QStringLiteral("Modules/") + name));
}

void TkoShellTestSite::addPackageFile(const QString &aFullFileName) const
{
    QFile::link(aFullFileName, path(QStringLiteral("Modules/") + QFileInfo(aFullFileName).fileName()));
}

void TkoShellTestSite::configure(TkoDatabaseServer &aServer) const
{
    if (m_engine == TestEngine::Sqlite) {
        aServer.SetUseRemoteServerEngine(false);
        aServer.AliasPathData = path(QStringLiteral("Data"));
        aServer.AliasPathSystem = path(QStringLiteral("Internal"));
        return;
    }
    aServer.SetUseRemoteServerEngine(true);
    aServer.AliasNameData = m_aliasData;
    aServer.AliasNameSystem = m_aliasInternal;
    const QString socket = PgCluster::instance().socketDir();
    // The socket folder is captured by value, so the callback does not refer back to this site
    // object.
    aServer.OnGetCustomTCPIPConnectionInfo = [socket](TkoDatabaseServer &) { return QStringLiteral("@") + socket; };
}

bool TkoShellTestSite::install(const QStringList &aFileNames, QString &aError)
{
    TkoDatabaseServer server;
    configure(server);
    server.Connect();
    if (!server.IsConnected()) {
        aError = QStringLiteral("no connection");
        return false;
    }
    TkoLoginAndRights login;
    login.SetDatabaseServer(&server);
    login.EnsureSystemTables();
    // Repeated installs on the same databases create the administrator only once.
    if (!login.AdministratorExists())
        login.CreateFirstAdministrator(QString::fromLatin1(AdminPassword));
    login.OnUserGetLoginAndPass = [](const QString &, QString &aName, QString &aPass, bool &) {
        aName = QStringLiteral("admin");
        aPass = QString::fromLatin1(AdminPassword);
    };
    QStringList shown;
    auto previousPresenter = koSetMessagePresenter(std::make_unique<NotingPresenter>(shown));
    TkoApplicationServices *previousServices = koAppServices;
    bool done = true;
    {
        TkoMessageDispatcher dispatcher;
        TkoModuleManager manager;
        manager.Debug = true;
        manager.SetDatabaseServer(&server);
        manager.SetLoginAndRights(&login);
        manager.SetMessageDispatcher(&dispatcher);
        manager.SetModulesFolder(path(QStringLiteral("Modules")));
        // The manager is current while it installs and finalizes; the earlier services come back
        // before the manager is destroyed at the end of the block.
        koAppServices = &manager;
        login.Login();
        const QStringList left = installInLinkOrder(manager, aFileNames);
        if (!left.isEmpty()) {
            // For example, left {a.so} with messages m1 and m2 gives "not installed: a.so (m1 /
            // m2)".
            aError = QStringLiteral("not installed: %1 (%2)").arg(left.join(", "), shown.join(" / "));
            done = false;
        }
        manager.Finalize();
        koAppServices = previousServices;
    }
    koSetMessagePresenter(std::move(previousPresenter));
    return done;
}

QStringList TkoShellTestSite::installInLinkOrder(TkoModuleManager &aManager, const QStringList &aFileNames)
{
    // A package whose links name a package not yet installed is refused; it gets its turn in a later round.
    QStringList left = aFileNames;
    // Rounds repeat while one of them installs anything. With b linking to a, the list {b, a}
    // installs a in round one, where b is refused, and b in round two; the loop then ends because
    // left is empty. A round without success returns what remains.
    for (bool progress = true; progress && !left.isEmpty();) {
        progress = false;
        // Iterates over a copy, because removeAll changes left during the round.
        for (const QString &name : QStringList(left)) {
            if (aManager.InstallModule(name)) {
                left.removeAll(name);
                progress = true;
            }
        }
    }
    return left;
}

void TkoShellTestSite::addUser(const QString &aUserName, const QString &aPassword, const QString &aGroupCaption)
{
    TkoDatabaseServer server;
    configure(server);
    server.Connect();
    server.QueryExec(true, QStringLiteral("INSERT INTO tblSznGroups (Caption) VALUES (?)"), {aGroupCaption});
    // The group just inserted is taken to be the one with the highest ID in tblSznGroups.
    const int groupID =
        server.Connection(true).selectValue(QStringLiteral("SELECT MAX(ID) FROM tblSznGroups")).toInt();
    TkoLoginAndRights login;
    login.SetDatabaseServer(&server);
    login.UserAccountCreate(aUserName, aPassword, groupID);
}

void TkoShellTestSite::exec(bool aSystem, const QString &aSql, const QVariantList &aParams)
{
    TkoDatabaseServer server;
    configure(server);
    server.Connect();
    server.QueryExec(aSystem, aSql, aParams);
}

QStringList TkoShellTestSite::column(const QString &aSql)
{
    TkoDatabaseServer server;
    configure(server);
    server.Connect();
    QStringList values;
    // Reads only column 0 of each row, converted to text.
    QSqlQuery query = server.Connection(true).select(aSql);
    while (query.next())
        values << query.value(0).toString();
    return values;
}
