#pragma once

#include <koApplicationServices.h>
#include <koCustomModule.h>

#include <QStringList>

#include <functional>

// Application services for the component tests: TableOpen hands out what the test's factory makes and
// records the request; messages are recorded; everything else does nothing.
class TkoTestServices : public TkoApplicationServices
{
public:
    struct Message {
        QString caption;
        QString text;
        TkoMsgDlgType type;
        TkoMsgDlgButtons buttons;
    };

    std::function<std::unique_ptr<DataSet>()> TableFactory;
    QStringList TableRequests; // "<caller>:<module>:<table>"
    QList<Message> Messages;

    std::unique_ptr<DataSet> TableOpen(TkoCustomModule *aCaller, const QString &aModuleName,
                                       const QString &aTableName) override
    {
        TableRequests.append(QStringLiteral("%1:%2:%3")
                                 .arg(aCaller ? aCaller->objectName() : QString(), aModuleName, aTableName));
        return TableFactory ? TableFactory() : nullptr;
    }
    TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                              TkoMsgDlgButtons aButtons) override
    {
        Messages.append({aCaption, aText, aType, aButtons});
        return mrOk;
    }

    void UnregisterModuleClass(const TkoModuleClass &) override {}
    void RegisterModuleClass(const TkoModuleClass &) override {}
    QString GetCurrentUserFullName() override { return {}; }
    int32_t GetCurrentUserID() override { return -1; }
    int32_t GetQueryOpenCount() override { return 0; }
    int32_t GetTableOpenCount() override { return 0; }
    bool GetServerIsConnected() override { return false; }
    int32_t GetModuleCount() override { return 0; }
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
    bool CallBooleanFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return false; }
    int32_t CallIntegerFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return -1; }
    QObject *CallObjectFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return nullptr; }
    void CallProcedure(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override {}
    QString CallStringFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return {}; }
    QVariant CallVariantFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return {}; }
    void ShowMsg(const QString &, const QString &) override {}
    void ModuleGetVersion(const QString &, int32_t &, int32_t &) override {}
    bool ModuleIsInstalled(const QString &) override { return false; }
    void CurrentUserShowInfo() override {}
    std::unique_ptr<DataSet> TableOpenSznGroups(TkoMainModule *) override { return nullptr; }
    void UserAccountChangeGroup(TkoMainModule *, int32_t, int32_t) override {}
    int32_t UserAccountCreate(TkoMainModule *, const QString &, int32_t, QString &, QString &) override { return -1; }
    void UserAccountDelete(TkoMainModule *, int32_t) override {}
    void ChangeDataSetIndex(DataSet *, const QString &) override {}
    void CloseLocalDatabase() override {}
    void SetMasterDataSourceRelation(DataSet *, DataSource *, const QString &, const QString &) override {}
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
