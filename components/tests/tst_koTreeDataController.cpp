/*
 * Tests the tree data controller, which builds a tree model from the rows of a data set. It links
 * each row to a parent through ID fields and shows a caption field. A MemTable of folders is bound
 * through a DataSource, with the loading flag held during setup, and ReloadTree builds the nodes.
 * Shape flattens the view's model into dot-indented lines, so a whole tree is compared at once.
 * The cases cover parent order, missing parents, cycles, field types, ID overflow, selection
 * moving the data set's row, renaming, reloads, mouse and keys, and moving the model between
 * views.
 */
#include "koTreeDataController.h"

#include <koDataSrc.h>
#include <koMemTable.h>

#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>


namespace {

class Folders : public MemTable
{
public:
    // Three fields: ID, ParentFolderID (-1 or a missing ID puts a folder at the top) and a
    // 40-character name.
    Folders()
    {
        AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
        AddFieldDef(QStringLiteral("ParentFolderID"), FieldType::Integer);
        AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 40);
        CreateDataSet();
    }
    // Appends one posted row. Rows keep the order in which they are added, which the ReloadTree
    // cases depend on.
    void Add(int id, int parent, const QString &name)
    {
        Append();
        FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        FieldByName(QStringLiteral("ParentFolderID"))->SetAsInteger(parent);
        FieldByName(QStringLiteral("Nazev"))->SetAsString(name);
        Post();
    }
};

// The tree as the view's model gives it: one line per node in tree order, indented by depth.
void AddShape(const QAbstractItemModel *model, const QModelIndex &parent, int depth, QStringList &lines)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex node = model->index(row, 0, parent);
        // Each child must report the index it came from as its parent, so the model's parent links
        // are checked as well as its rows.
        EXPECT_EQ(model->parent(node), parent);
        // Depth 2 gives "..name"; an empty caption leaves only the dots.
        lines << QString(depth, QLatin1Char('.')) + node.data().toString();
        AddShape(model, node, depth + 1, lines);
    }
}

QStringList Shape(const QTreeView &tree)
{
    QStringList lines;
    // A view without a model gives an empty shape, the same as an empty model.
    if (tree.model())
        AddShape(tree.model(), QModelIndex(), 0, lines);
    return lines;
}

int Depth(QModelIndex node)
{
    int depth = 0;
    // Counts ancestors, so a top-level node has depth 0.
    for (node = node.parent(); node.isValid(); node = node.parent())
        ++depth;
    return depth;
}

// Binds the controller to the rows and the view while loading, as a form does; nothing is read yet.
void BindWhileLoading(TkoTreeDataController &controller, DataSource &source, DataSet &rows, QTreeView &tree,
                      const QString &parentField)
{
    source.SetDataSet(&rows);
    // The loading flag holds back tree building while the properties are set one by one. The
    // missing-field test shows that nothing is built while it is set.
    controller.SetLoading(true);
    controller.SetDataSource(&source);
    controller.SetTreeView(&tree);
    controller.SetFieldNameID(QStringLiteral("ID"));
    controller.SetFieldNameParentID(parentField);
    controller.SetFieldNameCaption(QStringLiteral("Nazev"));
    controller.SetLoading(false);
}

class TreeDataControllerTest : public ::testing::Test
{
protected:
    void Bind()
    {
        BindWhileLoading(controller, source, folders, tree, QStringLiteral("ParentFolderID"));
        // Reload explicitly after binding, so the tree shows the rows present now.
        controller.ReloadTree();
    }

    Folders folders;
    DataSource source;
    QTreeView tree;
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
    // In a cycle the row listed last becomes a root. With 1 under 2 and 2 under 1, b is at the top
    // and a hangs under it. In the cycle 1→2→3→1, b is listed last, so b, a and c stack downward
    // and the tail t stays under c.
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
        // The same bound controller is reused: each case empties the table, adds its rows and
        // reloads once.
        folders.EmptyTable();
        for (const Row &r : c.rows)
            folders.Add(r.id, r.parent, QString::fromUtf8(r.name));
        controller.ReloadTree();
        EXPECT_EQ(Shape(tree), c.shape) << c.what;
        // After a reload the data set's cursor is past the last row, whichever case ran.
        EXPECT_TRUE(folders.Eof()) << c.what << ": the data set is left after its last row";
    }
}

TEST(TreeDataController, FieldsOfOtherTypesReadAsTheFieldsGiveThem)
{
    // IDs and captions in whatever fields a table has: each read as its field gives it (a NULL parent as 0,
    // a NULL caption as an empty text), whether the rows are read straight or through the fields.
    struct Case {
        const char *what;
        FieldType id, parent, caption;
    };
    const Case cases[] = {
        {"integers and text", FieldType::Integer, FieldType::Integer, FieldType::String},
        {"large integers", FieldType::LargeInt, FieldType::LargeInt, FieldType::String},
        {"unsigned IDs, fixed text", FieldType::Word, FieldType::Word, FieldType::Char},
        {"numbers with decimals", FieldType::Float, FieldType::Float, FieldType::String},
        {"a memo caption", FieldType::Integer, FieldType::Integer, FieldType::Memo},
    };
    for (const Case &c : cases) {
        MemTable table;
        table.AddFieldDef(QStringLiteral("ID"), c.id);
        table.AddFieldDef(QStringLiteral("Rodic"), c.parent);
        // A memo field takes no size, so 0 is passed for it.
        table.AddFieldDef(QStringLiteral("Nazev"), c.caption, c.caption == FieldType::Memo ? 0 : 40);
        table.CreateDataSet();
        auto add = [&](int id, QVariant parent, const QString &name) {
            table.Append();
            table.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
            // An invalid QVariant leaves the parent field NULL.
            if (!parent.isNull())
                table.FieldByName(QStringLiteral("Rodic"))->SetAsInteger(parent.toInt());
            if (!name.isNull())
                table.FieldByName(QStringLiteral("Nazev"))->SetAsString(name);
            table.Post();
        };
        // These rows give: 7, whose parent 99 is missing, as the root; 0 under 7; 5, whose NULL
        // parent reads as 0, under node 0; and 6 under 5, whose NULL caption shows as three dots
        // only.
        add(5, QVariant(), QStringLiteral("Žluťoučký kůň"));
        add(0, 7, QStringLiteral("nula"));
        add(6, 5, QString());
        add(7, 99, QStringLiteral("kořen"));
        DataSource source;
        QTreeView tree;
        TkoTreeDataController controller;
        BindWhileLoading(controller, source, table, tree, QStringLiteral("Rodic"));
        controller.ReloadTree();
        EXPECT_EQ(Shape(tree), (QStringList{QStringLiteral("kořen"), QStringLiteral(".nula"),
                                            QStringLiteral("..Žluťoučký kůň"), QStringLiteral("...")}))
            << c.what;
        EXPECT_TRUE(table.Eof()) << c.what;
        // The NULL parent of node 5 is kept in its record as 0.
        EXPECT_EQ(TkoTreeDataController::RecordOf(controller.FindNodeByID(5)).ParentID, 0) << c.what;
    }
}

TEST(TreeDataController, AnIDBeyondThirtyTwoBitsFailsTheReload)
{
    MemTable table;
    table.AddFieldDef(QStringLiteral("ID"), FieldType::LargeInt);
    table.AddFieldDef(QStringLiteral("Rodic"), FieldType::LargeInt);
    table.AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 40);
    table.CreateDataSet();
    table.Append();
    // 5000000000 does not fit in 32 bits, so the reload must throw rather than build the node.
    table.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(5000000000LL);
    table.FieldByName(QStringLiteral("Rodic"))->SetAsLargeInt(-1);
    table.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("příliš velké"));
    table.Post();
    DataSource source;
    QTreeView tree;
    TkoTreeDataController controller;
    BindWhileLoading(controller, source, table, tree, QStringLiteral("Rodic"));
    EXPECT_THROW(controller.ReloadTree(), std::exception);
}

TEST_F(TreeDataControllerTest, SelectionMovesTheDataSetAndFiresTheEvent)
{
    folders.Add(1, -1, QStringLiteral("Matematika"));
    folders.Add(2, 1, QStringLiteral("Zlomky"));
    folders.Add(3, -1, QStringLiteral("Fyzika"));
    Bind();
    // Before any selection the ID is -1, and -1 finds no node.
    EXPECT_EQ(controller.GetSelectedNodeID(), -1);
    EXPECT_FALSE(controller.FindNodeByID(-1).isValid());
    QList<int> events;
    controller.OnChangeSelectedNode = [&](QObject *, const QModelIndex &node) {
        events << TkoTreeDataController::RecordOf(node).ID;
    };
    // Selecting by ID also moves the data set to that row, so the caption field reads Zlomky.
    controller.SetSelectedNodeID(2);
    EXPECT_EQ(controller.GetSelectedNodeID(), 2);
    EXPECT_EQ(folders.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Zlomky"));
    // 42 names no node. The selection stays, and no event is fired, as the event list later shows.
    controller.SetSelectedNodeID(42); // none: nothing changes
    EXPECT_EQ(controller.GetSelectedNodeID(), 2);
    // Clearing the current index fires the event with an invalid node, whose record gives ID -1.
    tree.setCurrentIndex(QModelIndex());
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
    // While loading, the model exists but holds no rows.
    EXPECT_EQ(tree.model()->rowCount(), 0);
    controller.SetLoading(false);
    // With a caption field that the table does not have, the tree stays empty.
    controller.SetFieldNameCaption(QStringLiteral("Chybi"));
    EXPECT_EQ(tree.model()->rowCount(), 0);
    controller.SetFieldNameCaption(QStringLiteral("Nazev"));
    // Setting the field name back rebuilds the tree without a ReloadTree call.
    EXPECT_EQ(tree.model()->rowCount(), 1);
}

TEST_F(TreeDataControllerTest, TenThousandNodesChildBeforeParent)
{
    // A deep chain listed child first and a wide fan: both end up whole.
    for (int i = 10000; i >= 2; --i)
        folders.Add(i, i <= 100 ? i - 1 : 1, QStringLiteral("uzel %1").arg(i));
    // Rows 2 to 100 form a chain, each under the one before, and rows 101 to 10000 hang directly
    // under 1. The root comes last, after all its descendants.
    folders.Add(1, -1, QStringLiteral("kořen"));
    Bind();
    ASSERT_EQ(tree.model()->rowCount(), 1);
    EXPECT_EQ(Shape(tree).size(), 10000);
    const QModelIndex deep = controller.FindNodeByID(100);
    // Node 100 has the ancestors 99 down to 1, which makes 99 of them.
    EXPECT_EQ(Depth(deep), 99);
    EXPECT_EQ(TkoTreeDataController::RecordOf(deep).Caption, QStringLiteral("uzel 100"));
}

TEST_F(TreeDataControllerTest, CaptionsComeFromTheRowsUnlessANodeIsRenamed)
{
    folders.Add(1, -1, QStringLiteral("Matematika"));
    folders.Add(2, 1, QStringLiteral("Zlomky"));
    folders.Add(3, -1, QStringLiteral("Fyzika"));
    Bind();
    const QModelIndex zlomky = controller.FindNodeByID(2);
    ASSERT_TRUE(zlomky.isValid());
    // setData renames the node and its record, not the row in the data set.
    EXPECT_TRUE(tree.model()->setData(zlomky, QStringLiteral("Desetinná čísla")));
    EXPECT_EQ(zlomky.data().toString(), QStringLiteral("Desetinná čísla"));
    EXPECT_EQ(TkoTreeDataController::RecordOf(zlomky).Caption, QStringLiteral("Desetinná čísla"));
    EXPECT_EQ(TkoTreeDataController::RecordOf(zlomky).ID, 2);

    // The nodes keep their captions when the rows change or go, until the next reload shows the rows.
    folders.First();
    // Renames row 1 in the data set. The tree is not told, so the shape shows the old captions
    // until ReloadTree.
    folders.Edit();
    folders.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Algebra"));
    folders.Post();
    EXPECT_EQ(Shape(tree), (QStringList{QStringLiteral("Matematika"), QStringLiteral(".Desetinná čísla"),
                                        QStringLiteral("Fyzika")}));
    controller.ReloadTree();
    // The reload takes the captions from the rows again, so the rename of node 2 is lost.
    EXPECT_EQ(Shape(tree), (QStringList{QStringLiteral("Algebra"), QStringLiteral(".Zlomky"), QStringLiteral("Fyzika")}));
    folders.EmptyTable();
    // Emptying the table leaves the built nodes and their records as they were.
    EXPECT_EQ(Shape(tree), (QStringList{QStringLiteral("Algebra"), QStringLiteral(".Zlomky"), QStringLiteral("Fyzika")}));
    EXPECT_EQ(TkoTreeDataController::RecordOf(controller.FindNodeByID(3)).Caption, QStringLiteral("Fyzika"));
}

TEST_F(TreeDataControllerTest, ATeacherWalksTheTreeByMouseAndKeys)
{
    folders.Add(1, -1, QStringLiteral("Matematika"));
    folders.Add(2, 1, QStringLiteral("Zlomky"));
    folders.Add(3, -1, QStringLiteral("Fyzika"));
    Bind();
    QList<int> events;
    controller.OnChangeSelectedNode = [&](QObject *, const QModelIndex &node) {
        events << TkoTreeDataController::RecordOf(node).ID;
    };
    tree.resize(300, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    const QModelIndex fyzika = controller.FindNodeByID(3);
    // The click point comes from the view's rectangle for the node, so it hits Fyzika whatever the
    // row height.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(fyzika).center());
    EXPECT_EQ(controller.GetSelectedNodeID(), 3);
    EXPECT_EQ(folders.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    // Up to "Matematika", Right opens it, Down to "Zlomky": the data set follows each step.
    QTest::keyClick(&tree, Qt::Key_Up);
    QTest::keyClick(&tree, Qt::Key_Right);
    QTest::keyClick(&tree, Qt::Key_Down);
    // Right only expands Matematika and fires no event, so Up and Down add the last two entries, 1
    // and 2.
    EXPECT_EQ(controller.GetSelectedNodeID(), 2);
    EXPECT_EQ(folders.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Zlomky"));
    // Taking the focus made the first node current before the click.
    EXPECT_EQ(events, (QList<int>{1, 3, 1, 2}));

    // A reload keeps the tree usable: the selection is gone, the nodes are the new rows'.
    folders.Add(4, 3, QStringLiteral("Optika"));
    controller.ReloadTree();
    // A reload drops the selection, so the ID reads -1 again.
    EXPECT_EQ(controller.GetSelectedNodeID(), -1);
    EXPECT_EQ(Depth(controller.FindNodeByID(4)), 1);
}

TEST_F(TreeDataControllerTest, AnotherViewTakesTheTreeAndAGoneControllerLeavesAnEmptyView)
{
    folders.Add(1, -1, QStringLiteral("Matematika"));
    Bind();
    QTreeView other;
    // A second view takes the model, and the first view is left with none.
    controller.SetTreeView(&other);
    EXPECT_EQ(tree.model(), nullptr);
    EXPECT_EQ(Shape(other), QStringList{QStringLiteral("Matematika")});
    controller.SetSelectedNodeID(1);
    EXPECT_EQ(controller.GetSelectedNodeID(), 1);
    // An index of another model names no node.
    QStandardItemModel plain;
    plain.appendRow(new QStandardItem(QStringLiteral("cizí")));
    // RecordOf accepts an index from any model and gives ID -1 when the index is not from the
    // controller's model.
    EXPECT_EQ(TkoTreeDataController::RecordOf(plain.index(0, 0)).ID, -1);
    {
        TkoTreeDataController gone;
        gone.SetTreeView(&tree);
        // A new controller installs its own model on the view.
        EXPECT_EQ(tree.model(), gone.Model());
    }
    // Once that controller is destroyed, the view shows no nodes.
    EXPECT_EQ(Shape(tree), QStringList());
}
