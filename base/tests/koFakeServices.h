#pragma once

#include <koApplicationServices.h>
#include <koModuleClass.h>

#include <QStringList>

// Application services for tests: records module-class registrations and messages, does nothing else.
class TkoFakeServices : public TkoApplicationServices
{
public:
    QList<const TkoModuleClass *> Registered;
    QStringList Events; // "register:<class>", "unregister:<class>", "msg:<caption>:<text>"
    TkoModalResult NextResult = mrOk;

    const TkoModuleClass *Find(const QString &aClassName) const
    {
        for (const TkoModuleClass *cls : Registered) {
            if (cls->ClassName == aClassName)
                return cls;
        }
        return nullptr;
    }

    void UnregisterModuleClass(const TkoModuleClass &aModuleClass) override
    {
        Registered.removeAll(&aModuleClass);
        Events.append(QStringLiteral("unregister:") + aModuleClass.ClassName);
    }
    void RegisterModuleClass(const TkoModuleClass &aModuleClass) override
    {
        Registered.append(&aModuleClass);
        Events.append(QStringLiteral("register:") + aModuleClass.ClassName);
    }
    QString GetCurrentUserFullName() override { return {}; }
    int32_t GetCurrentUserID() override { return -1; }
    int32_t GetQueryOpenCount() override { return 0; }
    int32_t GetTableOpenCount() override { return 0; }
    bool GetServerIsConnected() override { return false; }
    int32_t GetModuleCount() override { return int32_t(Registered.size()); }
    bool GetCurrentUserIsAdmin() override { return false; }
    QString GetMainModuleName() override { return {}; }
    bool GetServerIsUsedRemote() override { return false; }
    void ModuleShowInfo(const QString &) override {}
    QString UserFullName(int32_t) override { return {}; }
    void QueryExec(TkoCustomModule *, const QString &) override {}
    void QueryExec(TkoCustomModule *, const QString &, const QVariantList &) override {}
    void QueryExec(TkoCustomModule *, const QString &, const QVariantMap &) override {}
    std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *, const QString &) override { return nullptr; }
    std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *, const QString &, const QVariantList &) override { return nullptr; }
    std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *, const QString &, const QVariantMap &) override { return nullptr; }
    std::unique_ptr<DataSet> TableOpen(TkoCustomModule *, const QString &, const QString &) override { return nullptr; }
    bool CallBooleanFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return false; }
    int32_t CallIntegerFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return -1; }
    QObject *CallObjectFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return nullptr; }
    void CallProcedure(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override {}
    QString CallStringFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return {}; }
    QVariant CallVariantFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return {}; }
    void ShowMsg(const QString &aCaption, const QString &aText) override
    {
        Events.append(QStringLiteral("msg:%1:%2").arg(aCaption, aText));
    }
    TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType, TkoMsgDlgButtons) override
    {
        Events.append(QStringLiteral("dlg:%1:%2").arg(aCaption, aText));
        return NextResult;
    }
    void ModuleGetVersion(const QString &, int32_t &, int32_t &) override {}
    bool ModuleIsInstalled(const QString &) override { return false; }
    void CurrentUserShowInfo() override {}
    std::unique_ptr<DataSet> TableOpenSznGroups(TkoMainModule *) override { return nullptr; }
    void UserAccountChangeGroup(TkoMainModule *, int32_t, int32_t) override {}
    int32_t UserAccountCreate(TkoMainModule *, const QString &, int32_t, QString &, QString &) override { return -1; }
    void UserAccountDelete(TkoMainModule *, int32_t) override {}
    void ChangeDataSetIndex(DataSet *, const QString &aIndexName) override { Events.append(QStringLiteral("index:") + aIndexName); }
    void CloseLocalDatabase() override {}
    void SetMasterDataSourceRelation(DataSet *, DataSource *, const QString &aIndexName, const QString &aMasterFields) override
    {
        Events.append(QStringLiteral("master:%1:%2").arg(aIndexName, aMasterFields));
    }
    int32_t UserAccountCreate(TkoMainModule *, const QString &, const QString &, int32_t) override { return -1; }
    void UserAccountChangeNameAndPass(TkoMainModule *, int32_t, const QString &, const QString &) override {}
    void UserAccountChangePass(TkoMainModule *, int32_t, const QString &) override {}
    bool FunctionIsAllowed(TkoCustomModule *, const QString &, const QString &) override { return true; }
    void RefreshAvailableProcedures() override {}
    std::unique_ptr<DataSet> TableLocalOpen(TkoCustomModule *, const QString &) override { return nullptr; }
    bool TableLocalCreate(TkoCustomModule *, TkoTableDef *, const QString &) override { return false; }
    void TablePack(TkoCustomModule *, const QString &, const QString &) override {}
    void TransactionStart() override {}
    void TransactionCommit() override {}
    void TransactionRollback() override {}
    bool TransactionInrogress() override { return false; }
};

// Sets koAppServices for the lifetime of a test and clears it afterwards.
class TkoServicesScope
{
public:
    explicit TkoServicesScope(TkoApplicationServices *aServices) { koAppServices = aServices; }
    ~TkoServicesScope() { koAppServices = nullptr; }
};
