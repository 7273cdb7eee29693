#pragma once

#include "visualTestDb.h"

#include <koLoginAndRights.h>
#include <koModuleManager.h>
#include <koMsgDisp.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A module manager on fresh databases for the main windows: user 1 "admin" (password "tajne1"), the message
// dispatcher noting every message instead of showing it, and a Modules folder of its own into which a test
// copies the test packages it needs. The test packages note every function they run in a log.
// It is koAppServices while it lives.
class ShellWindowsKit
{
public:
    ShellWindowsKit(TestEngine aEngine, const QString &aPrefix);
    ~ShellWindowsKit();

    bool ready() const { return m_db.ready(); }
    bool skipped() const { return m_db.skipped(); }
    QString problem() const { return m_db.problem(); }
    TkoModuleManager &manager() { return *m_manager; }
    TkoLoginAndRights &login() { return m_login; }
    TkoDatabaseServer &server() { return m_db.server(); }
    QString modulesFolder() const { return m_modules.path(); }

    // Copies the package of that plug-in target ("tstMain", "tstCatalogue"...) into the Modules folder.
    static QString packageOf(const QString &aTarget) { return aTarget + QStringLiteral(".so"); }
    bool addPackage(const QString &aTarget);
    // Links every package the program ships (its Modules folder) into the Modules folder and installs them in an
    // order their links allow; the packages that could not be installed.
    QStringList installShippedPackages();
    // The packages of the Modules folder, as the add dialog would list them before anything is loaded.
    QStringList packages() const;

    // Logs user 1 in.
    void loginAdmin();
    // A teacher (not an administrator) in a group allowed the named functions of tstCatalogue, logged in.
    void loginTeacher(const QStringList &aAllowedFunctions);

    QStringList shownTexts() const { return m_shown; }
    // The answer the noting dispatcher gives to every question (OK at first).
    void setAnswer(TkoModalResult aAnswer) { m_answer = aAnswer; }
    // From now on messages and questions go to the system's message dialog, for a test to answer by clicking.
    void useMessageDialog();
    void clearShown() { m_shown.clear(); }
    // The functions the test packages ran, in order.
    QStringList runs() const;
    void clearRuns();
    // The installed-modules table as "ID/File", in install order.
    QStringList installedRows();

private:
    TestDatabases m_db;
    QTemporaryDir m_modules;
    QTemporaryDir m_logDir;
    QTemporaryDir m_settingsDir;
    TkoLoginAndRights m_login;
    TkoMessageDispatcher m_dispatcher;
    QStringList m_shown;
    TkoModalResult m_answer = mrOk;
    std::unique_ptr<TkoMessagePresenter> m_previousPresenter;
    std::unique_ptr<TkoModuleManager> m_manager;
};
