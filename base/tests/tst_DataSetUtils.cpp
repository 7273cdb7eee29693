/*
 * Tests the data-set helper routines, the message routines and proxy-info creation, using
 * in-memory tables and the fake services. Calls that go through the application services are
 * checked twice: once with koAppServices unset, where they throw or return mrNone, and once inside
 * a TkoServicesScope, where the fake's event log must hold the exact calls.
 */
#include "koFakeServices.h"

#include <koDataField.h>
#include <koDataSetUtils.h>
#include <koException.h>
#include <koMemTable.h>
#include <koProxyInfo.h>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<MemTable> personTable(const QString &aName)
{
    // Builds a two-field table with one posted record, ID 1 and the given name, and leaves the
    // cursor on that record.
    auto table = std::make_unique<MemTable>();
    table->AddFieldDef("ID", FieldType::Integer);
    table->AddFieldDef("Jmeno", FieldType::String, 40);
    table->CreateDataSet();
    table->Append();
    table->FieldByName("ID")->SetValue(1);
    table->FieldByName("Jmeno")->SetValue(aName);
    table->Post();
    return table;
}

} // namespace

TEST(DataSetUtils, CopyFieldCopiesTheCurrentValue)
{
    auto source = personTable(QStringLiteral("Růžena"));
    auto target = personTable(QStringLiteral("Jan"));
    // The target is put into edit state first so that the copied value goes into its current
    // record.
    target->Edit();
    CopyField(source.get(), target.get(), "Jmeno");
    EXPECT_EQ(target->FieldByName("Jmeno")->Value().toString(), QStringLiteral("Růžena"));
    // A field name that neither table has raises EDatabaseError.
    EXPECT_THROW(CopyField(source.get(), target.get(), "Chybi"), EDatabaseError);
}

TEST(DataSetUtils, FreeDataSetReleasesWhatTheCallerOwns)
{
    std::unique_ptr<DataSet> dataSet = personTable("A");
    // Frees the table through the owning pointer and leaves the pointer null; the second call, on
    // the null pointer, must not fail.
    FreeDataSet(dataSet);
    EXPECT_EQ(dataSet, nullptr);
    FreeDataSet(dataSet);
}

TEST(DataSetUtils, IndexAndMasterRelationGoThroughTheServices)
{
    auto table = personTable("A");
    // This relies on koAppServices being null here, which the scopes in the other tests restore
    // when they end.
    EXPECT_THROW(ChangeDataSetIndex(table.get(), "IX"), koException);

    TkoFakeServices services;
    TkoServicesScope scope(&services);
    ChangeDataSetIndex(table.get(), "IX_Jmeno");
    // A null data source is passed; only the index name and the master fields reach the fake.
    SetMasterDataSourceRelation(table.get(), nullptr, "IX_Trida", "ID");
    EXPECT_EQ(services.Events, QStringList({"index:IX_Jmeno", "master:IX_Trida:ID"}));
}

TEST(Messages, FreeRoutinesShowNothingWithoutServices)
{
    // With no services installed, the dialog gives mrNone and ShowMsg has nothing to record.
    EXPECT_EQ(ShowMsgDlg("Dotaz", "Smazat?", mtConfirmation, mbYesNo), mrNone);
    ShowMsg("Chyba", "Nic");

    TkoFakeServices services;
    TkoServicesScope scope(&services);
    services.NextResult = mrYes;
    EXPECT_EQ(ShowMsgDlg("Dotaz", "Smazat?", mtConfirmation, mbYesNo), mrYes);
    ShowMsg("Chyba", "Text");
    EXPECT_EQ(services.Events, QStringList({"dlg:Dotaz:Smazat?", "msg:Chyba:Text"}));
}

TEST(Messages, DialogValuesAreTheClassicOnes)
{
    // The modal results are fixed at 1 to 10 in this order.
    EXPECT_EQ(int(mrOk), 1);
    EXPECT_EQ(int(mrCancel), 2);
    EXPECT_EQ(int(mrAbort), 3);
    EXPECT_EQ(int(mrRetry), 4);
    EXPECT_EQ(int(mrIgnore), 5);
    EXPECT_EQ(int(mrYes), 6);
    EXPECT_EQ(int(mrNo), 7);
    EXPECT_EQ(int(mrAll), 8);
    EXPECT_EQ(int(mrNoToAll), 9);
    EXPECT_EQ(int(mrYesToAll), 10);
    EXPECT_EQ(int(mtCustom), 4);
    // These three buttons together set bits 0, 1 and 3, which is 0b1011 or 11; mbYesToAll with
    // mbHelp sets bits 9 and 10.
    EXPECT_EQ(TkoMsgDlgButtons({mbYes, mbNo, mbCancel}).Bits(), 0b1011);
    EXPECT_EQ(TkoMsgDlgButtons({mbYesToAll, mbHelp}).Bits(), (1 << 9) | (1 << 10));
    EXPECT_TRUE(mbOKCancel.Contains(mbCancel));
    EXPECT_FALSE(mbOKCancel.Contains(mbYes));
}

namespace {

class TestProxyInfo : public TkoProxyInfo
{
public:
    explicit TestProxyInfo(int aPort) : m_port(aPort) {}
    void LoadInfo() override
    {
        UseProxy = true;
        Server = QStringLiteral("proxy.skola.cz");
        Port = m_port;
    }
    void Edit() override {}

private:
    int m_port;
};

} // namespace

TEST(ProxyInfo, CreateLoadsTheSettingsAtOnce)
{
    // Create builds the object with the given port and calls LoadInfo before returning it; the
    // global koProxyInfo stays null.
    const std::unique_ptr<TestProxyInfo> info = TkoProxyInfo::Create<TestProxyInfo>(3128);
    EXPECT_TRUE(info->UseProxy);
    EXPECT_EQ(info->Server, "proxy.skola.cz");
    EXPECT_EQ(info->Port, 3128);
    EXPECT_EQ(koProxyInfo, nullptr);
}
