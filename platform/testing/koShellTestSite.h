#pragma once

#include "visualTestDb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TkoModuleManager;

// A program folder of the shells for tests and benchmarks: Kolmar.ini, a Modules folder and the two databases
// of one engine (SQLite folders inside the program folder, or two new databases on the test PostgreSQL
// cluster), prepared as an installation is: system tables, the first administrator "admin" (password
// AdminPassword) and the module packages installed through the module manager.
class TkoShellTestSite
{
public:
    static constexpr char AdminPassword[] = "tajne1";

    TkoShellTestSite(TestEngine aEngine, const QString &aPrefix);

    // Why the site can't be used, and whether that is a skip asked for (see TestDatabases).
    bool ready() const { return m_problem.isEmpty(); }
    bool skipped() const { return m_skipped; }
    QString problem() const { return m_problem; }
    TestEngine engine() const { return m_engine; }
    // The program folder, ending with a slash.
    QString folder() const;
    QString path(const QString &aName) const;

    // The arguments that lead the shell to the database server: "@<socket folder>" of the cluster for
    // PostgreSQL (the user comes from PGUSER, set here), none for the embedded engine.
    QStringList serverArguments() const;
    // Kolmar.ini for this engine (folders "Data" and "Internal" or the two cluster databases).
    QString siteIni() const;
    void writeIni(const QString &aText) const;
    void writeFile(const QString &aName, const QByteArray &aContent) const;

    // Links packages of the program's Modules folder into the site's Modules folder: all when none are named.
    void addPackages(const QStringList &aFileNames = {}) const;
    // Links a package from elsewhere (a test package) into the site's Modules folder.
    void addPackageFile(const QString &aFullFileName) const;
    // The package file names in the program's Modules folder, sorted.
    static QStringList shippedPackages();
    static QString programModulesFolder();

    // Creates the databases' system tables and the administrator and installs the packages of the site's
    // Modules folder in an order their links allow. False with a reason when something could not be done.
    bool install(const QStringList &aFileNames, QString &aError);
    // Installs the packages through aManager in an order their links allow; the packages that could not be
    // installed.
    static QStringList installInLinkOrder(TkoModuleManager &aManager, const QStringList &aFileNames);
    // Adds a user in a new group of that caption (not the administrators').
    void addUser(const QString &aUserName, const QString &aPassword, const QString &aGroupCaption);
    // Runs a statement on the Internal (system) or Data database.
    void exec(bool aSystem, const QString &aSql, const QVariantList &aParams = {});
    // The first column of every row of a query on the Internal database.
    QStringList column(const QString &aSql);

private:
    void configure(TkoDatabaseServer &aServer) const;

    TestEngine m_engine;
    QTemporaryDir m_dir;
    QString m_aliasData;
    QString m_aliasInternal;
    QString m_problem;
    bool m_skipped = false;
};
