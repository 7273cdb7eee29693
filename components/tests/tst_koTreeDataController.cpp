#include "koTreeDataController.h"

#include <koDataSrc.h>
#include <koMemTable.h>

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class Folders : public MemTable
{
public:
    Folders()
    {
        AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
        AddFieldDef(QStringLiteral("ParentFolderID"), FieldType::Integer);
        AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 40);
        CreateDataSet();
    }
    void Add(int id, int parent, const QString &name)
    {
        Append();
        FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        FieldByName(QStringLiteral("ParentFolderID"))->SetAsInteger(parent);
        FieldByName(QStringLiteral("Nazev"))->SetAsString(name);
        Post();
    }
};

// The tree as text: one line per node in tree order, indented by depth.
QStringList Shape(QTreeWidget &tree)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        lines << QString(depth, QLatin1Char('.')) + (*it)->text(0);
    }
    return lines;
}

class TreeDataControllerTest : public ::testing::Test
{
protected:
    void Bind()
    {
        source.SetDataSet(&folders);
        controller.SetLoading(true);
        controller.SetDataSource(&source);
        controller.SetTreeView(&tree);
        controller.SetFieldNameID(QStringLiteral("ID"));
        controller.SetFieldNameParentID(QStringLiteral("ParentFolderID"));
        controller.SetFieldNameCaption(QStringLiteral("Nazev"));
        controller.SetLoading(false);
        controller.ReloadTree();
    }

    Folders folders;
    DataSource source;
    QTreeWidget tree;
    TkoTreeDataController controller;
};

} // namespace

TEST_F(TreeDataControllerTest, ReloadTreeCases)
{
    struct Row { int id, parent; const char *name; };
    struct Case {
        const char *what;
        std::vector<Row> rows;
        QStringList shape;
    };
    const Case cases[] = {
        {"child before parent", {{2, 1, "dítě"}, {1, -1, "rodič"}}, {QStringLiteral("rodič"), QStringLiteral(".dítě")}},
        {"missing parent stays at the top", {{1, -1, "a"}, {2, 99, "b"}}, {QStringLiteral("a"), QStringLiteral("b")}},
        {"two-node cycle", {{1, 2, "a"}, {2, 1, "b"}}, {QStringLiteral("b"), QStringLiteral(".a")}},
        {"self-parent", {{1, 1, "sám"}}, {QStringLiteral("sám")}},
        {"three-node cycle with a tail, cut at the row listed last", {{3, 1, "c"}, {1, 2, "a"}, {4, 3, "t"}, {2, 3, "b"}},
         {QStringLiteral("b"), QStringLiteral(".a"), QStringLiteral("..c"), QStringLiteral("...t")}},
        {"children in row order", {{1, -1, "k"}, {3, 1, "y"}, {2, 1, "x"}, {4, 2, "z"}},
         {QStringLiteral("k"), QStringLiteral(".y"), QStringLiteral(".x"), QStringLiteral("..z")}},
    };
    Bind();
    for (const Case &c : cases) {
        folders.EmptyTable();
        for (const Row &r : c.rows)
            folders.Add(r.id, r.parent, QString::fromUtf8(r.name));
        controller.ReloadTree();
        EXPECT_EQ(Shape(tree), c.shape) << c.what;
        EXPECT_TRUE(folders.Eof()) << c.what << ": the data set is left after its last row";
    }
}

TEST_F(TreeDataControllerTest, SelectionMovesTheDataSetAndFiresTheEvent)
{
    folders.Add(1, -1, QStringLiteral("Matematika"));
    folders.Add(2, 1, QStringLiteral("Zlomky"));
    folders.Add(3, -1, QStringLiteral("Fyzika"));
    Bind();
    EXPECT_EQ(controller.GetSelectedNodeID(), -1);
    EXPECT_EQ(controller.FindNodeByID(-1), nullptr);
    QList<int> events;
    controller.OnChangeSelectedNode = [&](QObject *, QTreeWidgetItem *node) {
        events << TkoTreeDataController::RecordOf(node).ID;
    };
    controller.SetSelectedNodeID(2);
    EXPECT_EQ(controller.GetSelectedNodeID(), 2);
    EXPECT_EQ(folders.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Zlomky"));
    controller.SetSelectedNodeID(42); // none: nothing changes
    EXPECT_EQ(controller.GetSelectedNodeID(), 2);
    tree.setCurrentItem(nullptr);
    EXPECT_EQ(events, (QList<int>{2, -1}));
    EXPECT_EQ(TkoTreeDataController::RecordOf(controller.FindNodeByID(2)).ParentID, 1);
}

TEST_F(TreeDataControllerTest, NothingWhileLoadingOrWithAMissingField)
{
    folders.Add(1, -1, QStringLiteral("a"));
    source.SetDataSet(&folders);
    controller.SetLoading(true);
    controller.SetDataSource(&source);
    controller.SetTreeView(&tree);
    controller.SetFieldNameID(QStringLiteral("ID"));
    controller.SetFieldNameParentID(QStringLiteral("ParentFolderID"));
    controller.SetFieldNameCaption(QStringLiteral("Nazev"));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    controller.SetLoading(false);
    controller.SetFieldNameCaption(QStringLiteral("Chybi"));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    controller.SetFieldNameCaption(QStringLiteral("Nazev"));
    EXPECT_EQ(tree.topLevelItemCount(), 1);
}

TEST_F(TreeDataControllerTest, TenThousandNodesChildBeforeParent)
{
    // A deep chain listed child first and a wide fan: both end up whole.
    for (int i = 10000; i >= 2; --i)
        folders.Add(i, i <= 100 ? i - 1 : 1, QStringLiteral("uzel %1").arg(i));
    folders.Add(1, -1, QStringLiteral("kořen"));
    Bind();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    int count = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        ++count;
    EXPECT_EQ(count, 10000);
    QTreeWidgetItem *deep = controller.FindNodeByID(100);
    int depth = 0;
    for (QTreeWidgetItem *p = deep->parent(); p; p = p->parent())
        ++depth;
    EXPECT_EQ(depth, 99);
}

TEST_F(TreeDataControllerTest, CaptionsComeFromTheRowsUnlessANodeIsRenamed)
{
    folders.Add(1, -1, QStringLiteral("Matematika"));
    folders.Add(2, 1, QStringLiteral("Zlomky"));
    folders.Add(3, -1, QStringLiteral("Fyzika"));
    Bind();
    QTreeWidgetItem *zlomky = controller.FindNodeByID(2);
    ASSERT_NE(zlomky, nullptr);
    zlomky->setText(0, QStringLiteral("Desetinná čísla"));
    EXPECT_EQ(tree.model()->data(tree.indexFromItem(zlomky)).toString(), QStringLiteral("Desetinná čísla"));
    EXPECT_EQ(TkoTreeDataController::RecordOf(zlomky).Caption, QStringLiteral("Desetinná čísla"));
    EXPECT_EQ(TkoTreeDataController::RecordOf(zlomky).ID, 2);

    // The nodes keep their captions when the rows change or go, until the next reload shows the rows.
    folders.First();
    folders.Edit();
    folders.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Algebra"));
    folders.Post();
    EXPECT_EQ(Shape(tree), (QStringList{QStringLiteral("Matematika"), QStringLiteral(".Desetinná čísla"),
                                        QStringLiteral("Fyzika")}));
    controller.ReloadTree();
    EXPECT_EQ(Shape(tree), (QStringList{QStringLiteral("Algebra"), QStringLiteral(".Zlomky"), QStringLiteral("Fyzika")}));
    folders.EmptyTable();
    EXPECT_EQ(Shape(tree), (QStringList{QStringLiteral("Algebra"), QStringLiteral(".Zlomky"), QStringLiteral("Fyzika")}));
    // A node taken out of the tree outlives the tree and the controller with its caption.
    std::unique_ptr<QTreeWidgetItem> taken(tree.takeTopLevelItem(1));
    ASSERT_NE(taken, nullptr);
    tree.clear();
    EXPECT_EQ(taken->text(0), QStringLiteral("Fyzika"));
}
