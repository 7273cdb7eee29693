#pragma once

#include "visualTestDb.h"

#include "koLoginAndRights.h"
#include "koModuleManager.h"
#include "koMsgDisp.h"

#include <koCustomModule.h>

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A message the manager showed: "msg" for ShowMsg, "dlg" for ShowMsgDlg.
struct ShownMessage
{
    QString Kind;
    QString Caption;
    QString Text;
    TkoMsgDlgType Type = mtCustom;
    TkoMsgDlgButtons Buttons;
};

// A presenter that records instead of showing and answers OK.
class RecordingPresenter : public TkoMessagePresenter
{
public:
    explicit RecordingPresenter(QList<ShownMessage> &aShown) : m_shown(aShown) {}
    void ShowMessage(const QString &aCaption, const QString &aText) override
    {
        m_shown.append({QStringLiteral("presenter-msg"), aCaption, aText, mtCustom, {}});
    }
    TkoModalResult ShowMessageDialog(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                                     TkoMsgDlgButtons aButtons) override
    {
        m_shown.append({QStringLiteral("presenter-dlg"), aCaption, aText, aType, aButtons});
        return mrOk;
    }

private:
    QList<ShownMessage> &m_shown;
};

// A module manager wired to fresh databases, a login component with user 1 "admin" (password "tajne1"),
// a recording message dispatcher, the test packages' folder, and an event log the test plug-ins write.
// It is koAppServices while it lives.
class ManagerTestKit
{
public:
    ManagerTestKit(TestEngine aEngine, const QString &aPrefix);
    ~ManagerTestKit();

    bool ready() const { return m_db.ready(); }
    bool skipped() const { return m_db.skipped(); }
    QString problem() const { return m_db.problem(); }

    TkoModuleManager &manager() { return *m_manager; }
    TkoLoginAndRights &login() { return m_login; }
    TkoDatabaseServer &server() { return m_db.server(); }
    TkoMessageDispatcher &dispatcher() { return m_dispatcher; }
    QList<ShownMessage> &shown() { return m_shown; }
    QStringList shownTexts() const;

    // Answers of the login prompt, used one after another; the prompt cancels when none is left.
    void queueLogin(const QString &aUserName, const QString &aPassword);

    // The lines the test plug-ins logged, and forgetting them.
    QStringList events() const;
    void clearEvents();
    // Only the lines of one kind of event (e.g. "logout"), in their order.
    QStringList events(const QString &aEvent) const;

    // A row of the installed-modules table for a package of the test folder, with its true size.
    void recordPackage(const QString &aModuleName, const QString &aFileName);
    // The installed-modules table as "ID/File", in AutoID order.
    QStringList installedRows();

    static QString packageFile(const QString &aTarget) { return aTarget + QStringLiteral(".so"); }

private:
    TestDatabases m_db;
    QTemporaryDir m_logDir;
    TkoLoginAndRights m_login;
    TkoMessageDispatcher m_dispatcher;
    QList<ShownMessage> m_shown;
    QList<QPair<QString, QString>> m_logins;
    std::unique_ptr<TkoMessagePresenter> m_previousPresenter;
    std::unique_ptr<TkoModuleManager> m_manager;
};
