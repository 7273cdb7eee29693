#pragma once

#include "KolmarBaseExport.h"
#include "koCallArgs.h"
#include "koMsgDlg.h"

#include <koDataSet.h>
#include <koDataSrc.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

class TkoCustomModule;
class TkoMainModule;
class TkoTableDef;
struct TkoModuleClass;

// Registration of module classes: module packages call these from their entry points (koModulePackage.h).
class KOLMARBASE_EXPORT TkoRegisterServices : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void UnregisterModuleClass(const TkoModuleClass &aModuleClass) = 0;
    virtual void RegisterModuleClass(const TkoModuleClass &aModuleClass) = 0;
};

// What a module may ask of the framework. The shell sets the one object of the process (koAppServices);
// modules, the component library and the generated interface objects call only through it.
// "aCaller" is the calling module or none. Datasets returned belong to the caller.
class KOLMARBASE_EXPORT TkoApplicationServices : public TkoRegisterServices
{
    Q_OBJECT

public:
    using TkoRegisterServices::TkoRegisterServices;

    virtual QString GetCurrentUserFullName() = 0;
    // -1 when nobody is logged in.
    virtual int32_t GetCurrentUserID() = 0;
    virtual int32_t GetQueryOpenCount() = 0;
    virtual int32_t GetTableOpenCount() = 0;
    virtual bool GetServerIsConnected() = 0;
    virtual int32_t GetModuleCount() = 0;
    virtual bool GetCurrentUserIsAdmin() = 0;
    virtual QString GetMainModuleName() = 0;
    virtual bool GetServerIsUsedRemote() = 0;
    virtual void ModuleShowInfo(const QString &aModuleName) = 0;
    virtual QString UserFullName(int32_t aUserID) = 0;

    // SQL with bound parameters: aParams are bound by position to the "?" placeholders; aNamedParams by
    // name to ":name" placeholders (keys without the colon). Values never become part of the SQL text.
    virtual void QueryExec(TkoCustomModule *aCaller, const QString &aSQL) = 0;
    virtual void QueryExec(TkoCustomModule *aCaller, const QString &aSQL, const QVariantList &aParams) = 0;
    virtual void QueryExec(TkoCustomModule *aCaller, const QString &aSQL, const QVariantMap &aNamedParams) = 0;
    virtual std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *aCaller, const QString &aSQL) = 0;
    virtual std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *aCaller, const QString &aSQL,
                                               const QVariantList &aParams) = 0;
    virtual std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *aCaller, const QString &aSQL,
                                               const QVariantMap &aNamedParams) = 0;
    // None when the module or table is unknown.
    virtual std::unique_ptr<DataSet> TableOpen(TkoCustomModule *aCaller, const QString &aModuleName,
                                               const QString &aTableName) = 0;

    // Calls by name. The arguments stay the caller's; a function without handler leaves its preset result.
    virtual bool CallBooleanFunction(TkoCustomModule *aCaller, const QString &aModuleName,
                                     const QString &aFunctionName, const TkoArgs &aParams) = 0;
    virtual int32_t CallIntegerFunction(TkoCustomModule *aCaller, const QString &aModuleName,
                                        const QString &aFunctionName, const TkoArgs &aParams) = 0;
    virtual QObject *CallObjectFunction(TkoCustomModule *aCaller, const QString &aModuleName,
                                        const QString &aFunctionName, const TkoArgs &aParams) = 0;
    virtual void CallProcedure(TkoCustomModule *aCaller, const QString &aModuleName, const QString &aFunctionName,
                               const TkoArgs &aParams) = 0;
    virtual QString CallStringFunction(TkoCustomModule *aCaller, const QString &aModuleName,
                                       const QString &aFunctionName, const TkoArgs &aParams) = 0;
    virtual QVariant CallVariantFunction(TkoCustomModule *aCaller, const QString &aModuleName,
                                         const QString &aFunctionName, const TkoArgs &aParams) = 0;

    virtual void ShowMsg(const QString &aCaption, const QString &aText) = 0;
    virtual TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                                      TkoMsgDlgButtons aButtons) = 0;

    virtual void ModuleGetVersion(const QString &aModuleName, int32_t &aMajor, int32_t &aMinor) = 0;
    virtual bool ModuleIsInstalled(const QString &aModuleName) = 0;
    virtual void CurrentUserShowInfo() = 0;
    virtual std::unique_ptr<DataSet> TableOpenSznGroups(TkoMainModule *aMainModule) = 0;
    virtual void UserAccountChangeGroup(TkoMainModule *aMainModule, int32_t aUserID, int32_t aGroupID) = 0;
    // Makes a free user name from aBaseName and a password; gives both back.
    virtual int32_t UserAccountCreate(TkoMainModule *aMainModule, const QString &aBaseName, int32_t aGroupID,
                                      QString &aUserName, QString &aPassword) = 0;
    virtual void UserAccountDelete(TkoMainModule *aMainModule, int32_t aUserID) = 0;
    virtual void ChangeDataSetIndex(DataSet *aDataSet, const QString &aIndexName) = 0;
    virtual void CloseLocalDatabase() = 0;
    virtual void SetMasterDataSourceRelation(DataSet *aDataSet, DataSource *aMasterDataSource,
                                             const QString &aIndexName, const QString &aMasterFields) = 0;
    virtual int32_t UserAccountCreate(TkoMainModule *aMainModule, const QString &aUserName,
                                      const QString &aPassword, int32_t aGroupID) = 0;
    virtual void UserAccountChangeNameAndPass(TkoMainModule *aMainModule, int32_t aUserID,
                                              const QString &aUserName, const QString &aPassword) = 0;
    virtual void UserAccountChangePass(TkoMainModule *aMainModule, int32_t aUserID, const QString &aPassword) = 0;
    virtual bool FunctionIsAllowed(TkoCustomModule *aCaller, const QString &aModuleName,
                                   const QString &aFunctionName) = 0;
    virtual void RefreshAvailableProcedures() = 0;
    virtual std::unique_ptr<DataSet> TableLocalOpen(TkoCustomModule *aCaller, const QString &aFileName) = 0;
    virtual bool TableLocalCreate(TkoCustomModule *aCaller, TkoTableDef *aTableDef, const QString &aFileName) = 0;
    virtual void TablePack(TkoCustomModule *aCaller, const QString &aModuleName, const QString &aTableName) = 0;
    virtual void TransactionStart() = 0;
    virtual void TransactionCommit() = 0;
    virtual void TransactionRollback() = 0;
    virtual bool TransactionInrogress() = 0;
    // Whether an account of that ID exists. Services that cannot tell answer true.
    virtual bool UserAccountExists(TkoMainModule *aMainModule, int32_t aUserID)
    {
        Q_UNUSED(aMainModule);
        Q_UNUSED(aUserID);
        return true;
    }
    // The administrators' group, which only administrators may give anyone; -1 when the services cannot tell.
    virtual int32_t AdministratorsGroupID(TkoMainModule *aMainModule)
    {
        Q_UNUSED(aMainModule);
        return -1;
    }
    // Whether the logged-in user may manage that account through the account services (an administrator; else
    // a holder of the whole right of the list whose record has the account, for an account that is not the
    // user's own and whose rights are all among the user's). A true answer holds for the rest of the login, so
    // that the record may go before its account. Services that cannot tell answer true.
    virtual bool UserAccountMayManage(TkoMainModule *aMainModule, int32_t aUserID)
    {
        Q_UNUSED(aMainModule);
        Q_UNUSED(aUserID);
        return true;
    }
    // Whether the logged-in user may put an account into that group: an administrator any group; anyone else a
    // group whose rights are all among the user's own, never the administrators'. Services that cannot tell
    // answer true.
    virtual bool GroupMayBeGiven(TkoMainModule *aMainModule, int32_t aGroupID)
    {
        Q_UNUSED(aMainModule);
        Q_UNUSED(aGroupID);
        return true;
    }
    // Gives the account a new generated password and gives back its login name and that password (a lost
    // printout of the logins). Only an administrator may; services that cannot answer false.
    virtual bool UserAccountResetPass(TkoMainModule *aMainModule, int32_t aUserID, QString &aUserName,
                                      QString &aPassword)
    {
        Q_UNUSED(aMainModule);
        Q_UNUSED(aUserID);
        aUserName.clear();
        aPassword.clear();
        return false;
    }
    // Accounts for many people at once (an imported list): a free login name from each base name and a new
    // password each, given back in aUserNames and aPasswords. aWaiting(done) is called on the caller's thread
    // while the passwords are made (it may process events and show progress, and stops everything by
    // answering false). The accounts' IDs, or none when stopped. Services without their own way make the
    // accounts one by one.
    virtual QList<int32_t> UserAccountsCreate(TkoMainModule *aMainModule, const QStringList &aBaseNames,
                                              int32_t aGroupID, QStringList &aUserNames, QStringList &aPasswords,
                                              const std::function<bool(int)> &aWaiting)
    {
        aUserNames.clear();
        aPasswords.clear();
        QList<int32_t> ids;
        for (const QString &baseName : aBaseNames) {
            if (aWaiting && !aWaiting(int(ids.size()))) {
                for (const int32_t id : std::as_const(ids))
                    UserAccountDelete(aMainModule, id);
                aUserNames.clear();
                aPasswords.clear();
                return {};
            }
            QString userName;
            QString password;
            ids.append(UserAccountCreate(aMainModule, baseName, aGroupID, userName, password));
            aUserNames.append(userName);
            aPasswords.append(password);
        }
        return ids;
    }
    // Whether a loaded module of that name declares a function of that name and class ("TkoIntegerFunction",
    // "TkoProcedure", ...): the calls by name cannot tell a missing function from an empty result. Services
    // that cannot tell answer true.
    virtual bool FunctionExists(const QString &aModuleName, const QString &aFunctionName, const QString &aClassName)
    {
        Q_UNUSED(aModuleName);
        Q_UNUSED(aFunctionName);
        Q_UNUSED(aClassName);
        return true;
    }
};

// The one services object of the process; none until the shell sets it. Lives only in KolmarBase.
extern KOLMARBASE_EXPORT TkoApplicationServices *koAppServices;

// Through koAppServices when set; otherwise nothing is shown (and ShowMsgDlg gives mrNone, 0).
KOLMARBASE_EXPORT void ShowMsg(const QString &aCaption, const QString &aText);
KOLMARBASE_EXPORT TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                                            TkoMsgDlgButtons aButtons);
