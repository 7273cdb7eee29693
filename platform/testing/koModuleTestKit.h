#pragma once

#include "visualTestDb.h"

#include "koLoginAndRights.h"
#include "koModuleManager.h"
#include "koMsgDisp.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

// A module manager over fresh databases of one engine, as the shells wire it: a login component with the
// first administrator (user 1, password "tajne1") logged in, a message dispatcher and presenter that record
// every message instead of showing it (answering OK), and the program's Modules folder (or another one). It is
// koAppServices while it lives. Service modules' tests install the real packages through it.
class TkoModuleTestKit
{
public:
    TkoModuleTestKit(TestEngine aEngine, const QString &aPrefix, const QString &aModulesFolder = {});
    ~TkoModuleTestKit();

    bool ready() const { return m_db.ready(); }
    // Why the databases are not ready, and whether that is a skip asked for (see TestDatabases).
    bool skipped() const { return m_db.skipped(); }
    QString problem() const { return m_db.problem(); }

    TkoModuleManager &manager() { return *m_manager; }
    TkoDatabaseServer &server() { return m_db.server(); }
    TkoLoginAndRights &login() { return m_login; }
    // "caption | text" of every message shown, in order.
    QStringList &shown() { return m_shown; }
    // Installs the packages in order from the Modules folder. Empty when the databases are ready and every
    // package is installed; else why not (the databases' problem, or the package that failed with the
    // messages shown so far).
    QString installPackages(const QStringList &aPackages);
    // The loaded module of that name, or none.
    TkoCustomModule *module(const QString &aName) const;

    // The rows of a query through the services, each as field name (lower case) → value.
    QList<QVariantMap> rows(const QString &aSQL, const QVariantList &aParams = {}) const;

    // The program's Modules folder next to the built libraries.
    static QString programModulesFolder();

private:
    TestDatabases m_db;
    TkoLoginAndRights m_login;
    TkoMessageDispatcher m_dispatcher;
    QStringList m_shown;
    std::unique_ptr<TkoMessagePresenter> m_previousPresenter;
    std::unique_ptr<TkoModuleManager> m_manager;
};
