// The examined person's information and the link that fills it.
#include "koVyukaCompModuleLinkInfoUnit.h"

#include "koException.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ModuleLinkInfo : public ::testing::Test
{
protected:
    // Resets the global record before and after each test, because handlers and setters write into
    // it and the next test would otherwise see their values.
    void SetUp() override { koVyukaModuleLinkInfo = TkoVyukaModuleLinkInfo(); }
    void TearDown() override { koVyukaModuleLinkInfo = TkoVyukaModuleLinkInfo(); }
};

} // namespace

TEST_F(ModuleLinkInfo, UnknownPersonAndClassAreMinusOne)
{
    const TkoVyukaModuleLinkInfo info;
    EXPECT_EQ(info.OsobaID, -1);
    EXPECT_EQ(info.ZarazeniID, -1);
    EXPECT_TRUE(info.OsobaFullName.isEmpty() && info.ZarazeniColName.isEmpty() && info.ZarazeniOznaceni.isEmpty());
}

TEST_F(ModuleLinkInfo, WithoutALinkInitializeRaisesTheCzechMessage)
{
    // This holds only if every link made by earlier tests has been destroyed; the message is then
    // compared character for character.
    ASSERT_EQ(koVyukaModuleLink, nullptr);
    try {
        koVyukaModuleLinkInfoInitialize();
        FAIL() << "no exception";
    } catch (const koException &e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Chybí vazba pro získání informací o přihlášené osobě."));
    }
}

TEST_F(ModuleLinkInfo, TheLinkIsTheGlobalForItsLifetime)
{
    {
        // Constructing a link makes it the global link, and destroying it sets the global back to
        // null, after which initializing throws again.
        TkoVyukaModuleLink link;
        EXPECT_EQ(koVyukaModuleLink, &link);
    }
    EXPECT_EQ(koVyukaModuleLink, nullptr);
    EXPECT_THROW(koVyukaModuleLinkInfoInitialize(), koException);

    // A link owned by a parent goes with it.
    auto owner = std::make_unique<QObject>();
    // The link is deleted with its QObject parent, and that deletion clears the global as well.
    new TkoVyukaModuleLink(owner.get());
    EXPECT_NE(koVyukaModuleLink, nullptr);
    owner.reset();
    EXPECT_EQ(koVyukaModuleLink, nullptr);
}

TEST_F(ModuleLinkInfo, TheEndOfAnOlderLinkLeavesTheNewerOne)
{
    auto older = std::make_unique<TkoVyukaModuleLink>();
    TkoVyukaModuleLink newer;
    // Destroying an older link while a newer one is alive does not reset the global to null.
    older.reset();
    EXPECT_EQ(koVyukaModuleLink, &newer);
}

TEST_F(ModuleLinkInfo, ALinkWithoutHandlerAnswersFalse)
{
    TkoVyukaModuleLink link;
    // With no handler assigned, both the link's UpdateInfo and the free initializer answer false.
    EXPECT_FALSE(link.UpdateInfo());
    EXPECT_FALSE(koVyukaModuleLinkInfoInitialize());
}

TEST_F(ModuleLinkInfo, TheHandlerFillsTheGlobalRecordAndItsAnswerIsReturned)
{
    TkoVyukaModuleLink link;
    QObject *sender = nullptr;
    bool answer = true;
    // The handler receives the link as sender and the global record by reference. The initializer
    // returns whatever the handler returns, so setting answer to false makes it return false.
    link.OnModuleLinkInfoRequired = [&](QObject *aSender, TkoVyukaModuleLinkInfo &aInfo) {
        sender = aSender;
        aInfo.OsobaFullName = QString::fromUtf8("Jana Dvořáková");
        aInfo.OsobaID = 42;
        aInfo.ZarazeniID = 7;
        aInfo.ZarazeniOznaceni = QStringLiteral("3.B");
        return answer;
    };
    EXPECT_TRUE(koVyukaModuleLinkInfoInitialize());
    EXPECT_EQ(sender, &link);
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaFullName, QString::fromUtf8("Jana Dvořáková"));
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaID, 42);
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniID, 7);
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniOznaceni, "3.B");

    answer = false;
    EXPECT_FALSE(koVyukaModuleLinkInfoInitialize());
}

TEST_F(ModuleLinkInfo, ZarazeniColNameIsTheGlobalRecordsMember)
{
    TkoVyukaModuleLink link;
    // Setting the column name on the link writes koVyukaModuleLinkInfo.ZarazeniColName. The getter
    // and the Qt property both read that member, so a direct write to the record shows through
    // both.
    link.SetZarazeniColName(QString::fromUtf8("Třída"));
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniColName, QString::fromUtf8("Třída"));
    koVyukaModuleLinkInfo.ZarazeniColName = QStringLiteral("Skupina");
    EXPECT_EQ(link.ZarazeniColName(), "Skupina");
    EXPECT_EQ(link.property("ZarazeniColName").toString(), "Skupina");
}
