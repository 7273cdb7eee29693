/*
 * Implements every member of the application services with a neutral answer: empty text, false,
 * zero counts, -1 for IDs and integer results, null data sets and objects, and no effect for
 * actions. A fake overrides only what its test observes and inherits these answers for the rest,
 * as TkoConnectionServices does for the transaction calls.
 */
#pragma once

#include <koApplicationServices.h>

// Application services that do nothing: every query answers "nothing there", every action is ignored.
// Test fakes derive from it and override what they record.
class TkoNullServices : public TkoApplicationServices
{
public:
    void UnregisterModuleClass(const TkoModuleClass &) override {}
    void RegisterModuleClass(const TkoModuleClass &) override {}
    QString GetCurrentUserFullName() override { return {}; }
    // No user is logged in: the ID is -1, unlike the 0 that the count getters return.
    int32_t GetCurrentUserID() override { return -1; }
    int32_t GetQueryOpenCount() override { return 0; }
    int32_t GetTableOpenCount() override { return 0; }
    bool GetServerIsConnected() override { return false; }
    int32_t GetModuleCount() override { return 0; }
    bool GetCurrentUserIsAdmin() override { return false; }
    QString GetMainModuleName() override { return {}; }
    bool GetServerIsUsedRemote() override { return false; }
    // Messages and info requests are dropped here, not recorded; a test that needs them installs a
    // presenter or a recording fake.
    void ModuleShowInfo(const QString &) override {}
    QString UserFullName(int32_t) override { return {}; }
    void QueryExec(TkoCustomModule *, const QString &) override {}
    void QueryExec(TkoCustomModule *, const QString &, const QVariantList &) override {}
    void QueryExec(TkoCustomModule *, const QString &, const QVariantMap &) override {}
    // Every open answers with a null data set, so callers must check the result before using it;
    // nothing is opened.
    std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *, const QString &) override { return nullptr; }
    std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *, const QString &, const QVariantList &) override { return nullptr; }
    std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *, const QString &, const QVariantMap &) override { return nullptr; }
    std::unique_ptr<DataSet> TableOpen(TkoCustomModule *, const QString &, const QString &) override { return nullptr; }
    // Function calls answer false, -1, null or empty, as if the function had produced nothing.
    bool CallBooleanFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return false; }
    int32_t CallIntegerFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return -1; }
    QObject *CallObjectFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return nullptr; }
    void CallProcedure(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override {}
    QString CallStringFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return {}; }
    QVariant CallVariantFunction(TkoCustomModule *, const QString &, const QString &, const TkoArgs &) override { return {}; }
    void ShowMsg(const QString &, const QString &) override {}
    // The answer is mrNone, not mrOk: the dialog counts as never answered, unlike the recording
    // presenters, which answer OK.
    TkoModalResult ShowMsgDlg(const QString &, const QString &, TkoMsgDlgType, TkoMsgDlgButtons) override { return mrNone; }
    // The version outputs are left as the caller set them.
    void ModuleGetVersion(const QString &, int32_t &, int32_t &) override {}
    bool ModuleIsInstalled(const QString &) override { return false; }
    void CurrentUserShowInfo() override {}
    std::unique_ptr<DataSet> TableOpenSznGroups(TkoMainModule *) override { return nullptr; }
    void UserAccountChangeGroup(TkoMainModule *, int32_t, int32_t) override {}
    // Account creation reports -1 and leaves the output texts untouched.
    int32_t UserAccountCreate(TkoMainModule *, const QString &, int32_t, QString &, QString &) override { return -1; }
    void UserAccountDelete(TkoMainModule *, int32_t) override {}
    void ChangeDataSetIndex(DataSet *, const QString &) override {}
    void CloseLocalDatabase() override {}
    void SetMasterDataSourceRelation(DataSet *, DataSource *, const QString &, const QString &) override {}
    int32_t UserAccountCreate(TkoMainModule *, const QString &, const QString &, int32_t) override { return -1; }
    void UserAccountChangeNameAndPass(TkoMainModule *, int32_t, const QString &, const QString &) override {}
    void UserAccountChangePass(TkoMainModule *, int32_t, const QString &) override {}
    // This is the one permissive answer: every function is allowed, so rights checks never refuse
    // a call made through these services.
    bool FunctionIsAllowed(TkoCustomModule *, const QString &, const QString &) override { return true; }
    void RefreshAvailableProcedures() override {}
    std::unique_ptr<DataSet> TableLocalOpen(TkoCustomModule *, const QString &) override { return nullptr; }
    bool TableLocalCreate(TkoCustomModule *, TkoTableDef *, const QString &) override { return false; }
    void TablePack(TkoCustomModule *, const QString &, const QString &) override {}
    // Transaction calls do nothing, and no transaction is ever reported in progress;
    // TkoConnectionServices overrides all four.
    void TransactionStart() override {}
    void TransactionCommit() override {}
    void TransactionRollback() override {}
    bool TransactionInrogress() override { return false; }};
