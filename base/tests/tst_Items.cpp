/*
 * Tests the in-memory model of module definitions: tables, fields, indexes, groups and module
 * state. Each test builds a module directly, calls setters and reads the values back to see
 * whether a change took; a refused change leaves the old value in place and throws nothing.
 * VersionedModule gives the module a stored version so a table can be built as current or as
 * frozen. CountingEditor is attached to a module to count the change notifications it receives.
 */
#include <koGroups.h>
#include <koModuleKinds.h>
#include <koTableDefs.h>

#include <gtest/gtest.h>

namespace {

// An extender module at version 1.35 whose items are either current (1.35) or frozen (declared in 1.0).
struct VersionedModule
{
    // With stored version 1.35, items marked as created in 1.0 are older than the module; the
    // table built with aFrozen false sets no creation version and the tests expect it to behave as
    // current.
    VersionedModule() { module.SetStoredVersion(TkoVersion(1, 35)); }
    // Builds a table whose field 0 is the generated ID field, field 1 Nazev and field 2 Popis, and
    // whose index 1 covers Nazev;Popis after the primary index at 0. Names and index fields are
    // set before the table is frozen, because a frozen item refuses renames.
    TkoTableDef *table(bool aFrozen)
    {
        TkoTableDef *def = module.koTableDefinitions()->AddDef();
        def->SetTableName(aFrozen ? "Old" : "New");
        def->AddField()->SetFieldName("Nazev");
        def->AddField()->SetFieldName("Popis");
        def->AddIndex()->SetFields("Nazev;Popis");
        if (aFrozen) {
            def->SetCreatedInVersion(TkoVersion(1, 0));
            // The loops start at 0, so the ID field and the primary index are marked as 1.0 too
            // and every item of the frozen table is frozen.
            for (int i = 0; i < def->GetFieldCount(); ++i)
                def->GetFields(i)->SetCreatedInVersion(TkoVersion(1, 0));
            for (int i = 0; i < def->GetIndexCount(); ++i)
                def->GetIndexes(i)->SetCreatedInVersion(TkoVersion(1, 0));
        }
        return def;
    }
    TkoExtenderModule module;
};

// Counts ItemChanged calls in a counter owned by the test, so the count can still be read after
// the module takes the editor; the counter must outlive the module.
class CountingEditor : public TkoCustomModuleForm
{
public:
    explicit CountingEditor(int &aCount) : m_count(aCount) {}
    void ItemChanged(TkoPersistent *) override { ++m_count; }

private:
    int &m_count;
};

} // namespace

TEST(TableDef, StartsWithTheIDFieldAndThePrimaryIndex)
{
    TkoExtenderModule module;
    TkoTableDef *def = module.koTableDefinitions()->AddDef();
    EXPECT_EQ(def->TableName(), "koTableDef1");
    ASSERT_EQ(def->GetFieldCount(), 1);
    const TkoField *id = def->GetFields(0);
    EXPECT_EQ(id->FieldName(), "ID");
    EXPECT_EQ(id->FieldType(), koftAutoInc);
    EXPECT_TRUE(id->Required());
    EXPECT_EQ(id->DisplayName(), "ID");
    ASSERT_EQ(def->GetIndexCount(), 1);
    const TkoIndex *primary = def->GetIndexes(0);
    EXPECT_EQ(primary->IndexName(), "FF$PRIMARY");
    EXPECT_EQ(primary->Fields(), "ID");
    EXPECT_TRUE(primary->Primary() && primary->Unique() && primary->Ascending());
    EXPECT_FALSE(primary->CaseSensitive());
    EXPECT_EQ(module.koTableDefinitions()->AddDef()->TableName(), "koTableDef2");
}

// Numbering looks for the first free number, not past the highest used: once koField1 is renamed
// to Jmeno, the third field gets koField1 again while koField2 still exists.
TEST(TableDef, GeneratedNamesTakeTheFirstFreeNumber)
{
    TkoExtenderModule module;
    TkoTableDef *def = module.koTableDefinitions()->AddDef();
    TkoField *first = def->AddField();
    TkoField *second = def->AddField();
    EXPECT_EQ(first->FieldName(), "koField1");
    EXPECT_EQ(second->FieldName(), "koField2");
    first->SetFieldName("Jmeno");
    EXPECT_EQ(def->AddField()->FieldName(), "koField1");
    // Index numbers are kept apart from field numbers, and the primary index FF$PRIMARY does not
    // take koIndex1.
    EXPECT_EQ(def->AddIndex()->IndexName(), "koIndex1");
}

TEST(ChangeRule, FrozenItemsKeepNameAndTypeButTakeFreeTexts)
{
    // property setter, then whether a current and a frozen item took the change
    VersionedModule m;
    TkoTableDef *current = m.table(false);
    TkoTableDef *frozen = m.table(true);
    // Each case changes field 1 (Nazev) or index 1 of the table, or the table itself, then reports
    // whether the change took. frozenChanges says whether a frozen item must accept it: names,
    // field type, Unique and deletion are refused, while texts, size and Required are accepted.
    const struct {
        const char *what;
        std::function<bool(TkoTableDef *)> changed;
        bool frozenChanges;
    } cases[] = {
        {"FieldName", [](TkoTableDef *d) { d->GetFields(1)->SetFieldName("Jmeno"); return d->GetFields(1)->FieldName() == "Jmeno"; }, false},
        {"FieldType", [](TkoTableDef *d) { d->GetFields(1)->SetFieldType(koftMemo); return d->GetFields(1)->FieldType() == koftMemo; }, false},
        {"DisplayName", [](TkoTableDef *d) { d->GetFields(1)->SetDisplayName("Název"); return d->GetFields(1)->DisplayName() == "Název"; }, true},
        {"FieldSize", [](TkoTableDef *d) { d->GetFields(1)->SetFieldSize(40); return d->GetFields(1)->FieldSize() == 40; }, true},
        {"Required", [](TkoTableDef *d) { d->GetFields(1)->SetRequired(true); return d->GetFields(1)->Required(); }, true},
        {"IndexName", [](TkoTableDef *d) { d->GetIndexes(1)->SetIndexName("IX_Nazev"); return d->GetIndexes(1)->IndexName() == "IX_Nazev"; }, false},
        {"Unique", [](TkoTableDef *d) { d->GetIndexes(1)->SetUnique(true); return d->GetIndexes(1)->Unique(); }, false},
        {"IndexDescription", [](TkoTableDef *d) { d->GetIndexes(1)->SetIndexDescription("x"); return d->GetIndexes(1)->IndexDescription() == "x"; }, true},
        {"TableName", [](TkoTableDef *d) { d->SetTableName("Jina"); return d->TableName() == "Jina"; }, false},
        {"TableDescription", [](TkoTableDef *d) { d->SetTableDescription("x"); return d->TableDescription() == "x"; }, true},
        {"DeleteField", [](TkoTableDef *d) { const int n = d->GetFieldCount(); d->DeleteField(n - 1); return d->GetFieldCount() == n - 1; }, false},
    };
    // Every lambda runs on both tables; a current item must take every change, and a frozen item
    // must match frozenChanges either way, so a frozen item that accepts a refused change also
    // fails.
    for (const auto &c : cases) {
        EXPECT_TRUE(c.changed(current)) << c.what << " on a current item";
        EXPECT_EQ(c.changed(frozen), c.frozenChanges) << c.what << " on a frozen item";
    }
}

// The ID field and the primary index refuse rename, retype and deletion even in a module with no
// versions, so after every attempt both are still at position 0 unchanged.
TEST(ChangeRule, IDFieldAndPrimaryIndexNeverChange)
{
    TkoExtenderModule module;
    TkoTableDef *def = module.koTableDefinitions()->AddDef();
    def->GetFields(0)->SetFieldName("Klic");
    def->GetFields(0)->SetFieldType(koftInteger);
    def->DeleteField(0);
    def->GetIndexes(0)->SetIndexName("Primarni");
    def->DeleteIndex(0);
    EXPECT_EQ(def->GetFields(0)->FieldName(), "ID");
    EXPECT_EQ(def->GetFields(0)->FieldType(), koftAutoInc);
    EXPECT_EQ(def->GetIndexes(0)->IndexName(), "FF$PRIMARY");
}

TEST(ChangeRule, AReadOnlyModuleRefusesGuardedChanges)
{
    TkoExtenderModule module;
    TkoTableDef *def = module.koTableDefinitions()->AddDef();
    TkoField *field = def->AddField();
    // The read-only state is added after the field exists. It then blocks the rename but not the
    // display name, so msReadOnly guards only some setters.
    module.AddState(msReadOnly);
    field->SetFieldName("Jmeno");
    field->SetDisplayName("Jméno");
    EXPECT_EQ(field->FieldName(), "koField1");
    EXPECT_EQ(field->DisplayName(), "Jméno");
}

TEST(Field, NamesAreUniqueIdentifiers)
{
    TkoExtenderModule module;
    TkoTableDef *def = module.koTableDefinitions()->AddDef();
    TkoField *field = def->AddField();
    // Each name is refused: the reserved ID, the ';' that separates index field lists, a leading
    // digit, the empty name, a non-ASCII letter and a space. A leading underscore and later digits
    // are accepted.
    for (const char *bad : {"ID", "a;b", "1abc", "", "Jméno", "a b"}) {
        field->SetFieldName(bad);
        EXPECT_EQ(field->FieldName(), "koField1") << bad;
    }
    field->SetFieldName("_Jmeno2");
    EXPECT_EQ(field->FieldName(), "_Jmeno2");
}

TEST(Index, FollowsRenamedAndDeletedFields)
{
    TkoExtenderModule module;
    TkoTableDef *def = module.koTableDefinitions()->AddDef();
    def->AddField()->SetFieldName("A");
    def->AddField()->SetFieldName("B");
    TkoIndex *both = def->AddIndex();
    both->SetFields("A;B");
    TkoIndex *onlyB = def->AddIndex();
    onlyB->SetFields("B");

    // Field 2 is B, because ID is at 0 and A at 1; the rename is written into both index field
    // lists.
    def->GetFields(2)->SetFieldName("C");
    EXPECT_EQ(both->Fields(), "A;C");
    EXPECT_EQ(onlyB->Fields(), "C");

    // Deleting the field drops it from every list, and an index that held only that field is left
    // with the empty list.
    def->DeleteField(2);
    EXPECT_EQ(both->Fields(), "A");
    EXPECT_EQ(onlyB->Fields(), "");
}

TEST(Index, RefusesFieldsTheTableLacks)
{
    TkoExtenderModule module;
    TkoTableDef *def = module.koTableDefinitions()->AddDef();
    def->AddField()->SetFieldName("A");
    TkoIndex *index = def->AddIndex();
    // The whole list is refused when any name is missing, not just the unknown part; the ID field
    // counts as a field of the table.
    index->SetFields("A;Chybi");
    EXPECT_EQ(index->Fields(), "");
    index->SetFields("ID;A");
    EXPECT_EQ(index->Fields(), "ID;A");
}

TEST(Group, CaptionFollowsTheNameOnlyWhileEmpty)
{
    // A main module is used because only the main module has group definitions; an extender module
    // refuses groups when read.
    TkoMainModule module;
    TkoGroup *group = module.koGroupDefinitions()->AddGroup();
    EXPECT_EQ(group->GroupName(), "koGroup1");
    EXPECT_EQ(group->Caption(), "koGroup1");
    // An empty caption makes the caption follow the group name again; once the caption is set to a
    // non-empty text, a rename leaves it alone.
    group->SetCaption("");
    group->SetGroupName("Ucitele");
    EXPECT_EQ(group->Caption(), "Ucitele");
    group->SetCaption("Učitelé");
    group->SetGroupName("Vyucujici");
    EXPECT_EQ(group->Caption(), "Učitelé");
    EXPECT_EQ(module.koGroupDefinitions()->IndexOfGroup("Vyucujici"), 0);
}

TEST(Module, ReportsEffectiveChangesToItsEditorOnly)
{
    TkoExtenderModule module;
    int changes = 0;
    module.AttachEditor(std::make_unique<CountingEditor>(changes));
    TkoTableDef *def = module.koTableDefinitions()->AddDef();
    // AddDef may send notifications of its own, so the count is taken as the baseline after it.
    const int afterAdd = changes;
    def->SetTableDescription("Popis");
    def->SetTableDescription("Popis");
    def->SetTableName("1bad");
    // Only the first description change counts: repeating the same value and the refused name 1bad
    // send no notification.
    EXPECT_EQ(changes, afterAdd + 1);
}

TEST(Module, DefaultsAndTriggersWithoutHandlers)
{
    TkoMainModule module;
    EXPECT_EQ(module.CreatedInSDKVersion().AsString(), "2.0");
    EXPECT_EQ(module.Version().AsString(), "1.0");
    EXPECT_EQ(module.States(), 0);
    // With no handler assigned, each trigger returns its default: true, an empty string, or the
    // out-parameter left as it was; TriggerUserLogin does nothing.
    EXPECT_TRUE(module.TriggerUserCanChangePassword(5));
    EXPECT_EQ(module.TriggerGetInstalledVersion(), "");
    QString fullName = "beze změny";
    module.TriggerUserGetFullName(5, fullName);
    EXPECT_EQ(fullName, "beze změny");
    module.TriggerUserLogin(5);

    int loggedIn = 0;
    // Once OnUserLogin is assigned, TriggerUserLogin passes the user ID through to it.
    module.OnUserLogin = [&loggedIn](int32_t aUserID) { loggedIn = aUserID; };
    module.TriggerUserLogin(7);
    EXPECT_EQ(loggedIn, 7);

    module.SetIntfDir("/tmp");
    EXPECT_EQ(module.IntfDir(), "") << "IntfDir is taken only while the definition is read";
    EXPECT_EQ(module.IntfUses(), "koModuleIntf, KolmarIntf;");
}
