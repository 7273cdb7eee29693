// The vector editor driven with the mouse and the keys, offscreen: each tool makes its object, the selection
// moves, Delete cuts to the clipboard and Ctrl+Z undoes.
#include <koTestMain.h>

#include <koVectorEditor.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

namespace {

// Fixture that gives each test a fresh editor, shown over a plain light-gray 400×300 picture, so
// positions in the tests are picture positions.
class VectorEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RGB32 has no alpha channel, so a pixel of the flattened picture compares directly with
        // qRgb values.
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::lightGray);
        m_editor.setBackground(picture);
        // The widget is the picture's size: points of the picture and of the widget are the same.
        m_editor.resize(400, 300);
        m_editor.show();
        // ASSERT inside SetUp ends the test when the window never gets exposed, since mouse and
        // key events sent to an unexposed widget could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_editor));
    }

    // Two moves with the button held, first to the midpoint and then to the end, make the editor
    // see a real drag: (10,10)→(100,40) passes through (55,25).
    void drag(QPoint aFrom, QPoint aTo)
    {
        QTest::mousePress(&m_editor, Qt::LeftButton, {}, aFrom);
        QTest::mouseMove(&m_editor, (aFrom + aTo) / 2);
        QTest::mouseMove(&m_editor, aTo);
        QTest::mouseRelease(&m_editor, Qt::LeftButton, {}, aTo);
    }

    void click(QPoint aAt) { QTest::mouseClick(&m_editor, Qt::LeftButton, {}, aAt); }

    VectorEditor m_editor;
};

} // namespace

TEST_F(VectorEditorTest, EachToolMakesItsObject)
{
    // Counts the objectCreated signals, so the final count of seven also proves that each finished
    // tool emits the signal exactly once.
    int created = 0;
    QObject::connect(&m_editor, &VectorEditor::objectCreated, [&created] { ++created; });
    m_editor.setTool(VectorEditor::Tool::Line);
    drag({10, 10}, {100, 40});
    m_editor.setTool(VectorEditor::Tool::Box);
    drag({120, 20}, {180, 80});
    m_editor.setTool(VectorEditor::Tool::Ellipse);
    drag({200, 20}, {260, 60});
    m_editor.setTool(VectorEditor::Tool::Ruler);
    drag({20, 280}, {220, 280});
    // The polygon takes one point per click and is only closed by Return; the move before the
    // third click reaches the editor as a hover without the button held.
    m_editor.setTool(VectorEditor::Tool::Polygon);
    click({300, 100});
    click({380, 100});
    QTest::mouseMove(&m_editor, {340, 180});
    click({340, 180});
    QTest::keyClick(&m_editor, Qt::Key_Return);
    // The angle ends after its third click with no key, and its points keep the order of the
    // clicks.
    m_editor.setTool(VectorEditor::Tool::Angle);
    click({100, 150});
    click({50, 200});
    click({150, 200});
    m_editor.setTool(VectorEditor::Tool::Text);
    click({30, 100});
    // "Popisek" has seven letters; Backspace drops the last, so the stored text must be "Popise",
    // placed at the click point.
    QTest::keyClicks(&m_editor, QStringLiteral("Popisek"));
    QTest::keyClick(&m_editor, Qt::Key_Backspace);
    QTest::keyClick(&m_editor, Qt::Key_Return);

    const QList<VectorObject> &objects = m_editor.objects();
    // ASSERT rather than EXPECT, because the loop and the checks below index up to objects[6].
    ASSERT_EQ(objects.size(), 7);
    EXPECT_EQ(created, 7);
    const QList<VectorKind> kinds{VectorKind::Line,    VectorKind::Box,   VectorKind::Ellipse, VectorKind::Ruler,
                                  VectorKind::Polygon, VectorKind::Angle, VectorKind::Text};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(objects[i].kind, kinds[i]) << i;
    // The line's points are the press and release positions exactly, unrounded and unsnapped.
    EXPECT_EQ(objects[0].points, (QList<QPointF>{{10, 10}, {100, 40}}));
    EXPECT_EQ(objects[4].points, (QList<QPointF>{{300, 100}, {380, 100}, {340, 180}}));
    EXPECT_EQ(objects[5].points, (QList<QPointF>{{100, 150}, {50, 200}, {150, 200}}));
    EXPECT_EQ(objects[6].text, QStringLiteral("Popise"));
    EXPECT_EQ(objects[6].points, (QList<QPointF>{{30, 100}}));
    // A click without dragging makes no line; Esc drops a polygon begun.
    m_editor.setTool(VectorEditor::Tool::Line);
    click({300, 250});
    m_editor.setTool(VectorEditor::Tool::Polygon);
    click({10, 250});
    click({60, 250});
    QTest::keyClick(&m_editor, Qt::Key_Escape);
    // Still seven: neither the bare click nor the abandoned two-point polygon added an object.
    EXPECT_EQ(m_editor.objects().size(), 7);
}

TEST_F(VectorEditorTest, TheSelectionMovesIsCutAndTheChangesAreUndone)
{
    m_editor.setTool(VectorEditor::Tool::Box);
    drag({100, 100}, {200, 200});
    m_editor.setTool(VectorEditor::Tool::Select);
    // (5,5) lies outside the box from (100,100) to (200,200), so the click clears the selection.
    click({5, 5});
    EXPECT_TRUE(m_editor.selection().isEmpty());
    click({100, 150}); // on the left side of the box
    EXPECT_EQ(m_editor.selection(), QList<int>{0});
    // A drag by (20,10) shifts both corners: (100,100)→(120,110) and (200,200)→(220,210).
    drag({100, 150}, {120, 160});
    EXPECT_EQ(m_editor.objects()[0].points, (QList<QPointF>{{120, 110}, {220, 210}}));
    // The style is applied to the selection.
    VectorStyle style;
    style.lineColor = 0xFF0000;
    style.lineWidth = 5;
    m_editor.applyStyleToSelection(style);
    EXPECT_EQ(m_editor.objects()[0].style.lineColor, 0xFF0000u);

    // Delete removes the selected box and leaves it on the system clipboard under the editor's own
    // MIME type; reading it back with readVectorObjects and finding width 5 shows the style went
    // with it.
    QTest::keyClick(&m_editor, Qt::Key_Delete);
    EXPECT_TRUE(m_editor.objects().isEmpty());
    const QMimeData *cut = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(cut && cut->hasFormat(VectorEditor::mimeType()));
    QList<VectorObject> onClipboard;
    ASSERT_TRUE(readVectorObjects(cut->data(VectorEditor::mimeType()), onClipboard));
    ASSERT_EQ(onClipboard.size(), 1);
    EXPECT_EQ(onClipboard[0].style.lineWidth, 5);

    // Each Ctrl+Z undoes one step, newest first: the cut, then the style (colour back to black
    // 0x000000), then the move (corners back to their drawn places).
    QTest::keyClick(&m_editor, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(m_editor.objects().size(), 1);
    QTest::keyClick(&m_editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m_editor.objects()[0].style.lineColor, 0x000000u);
    QTest::keyClick(&m_editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m_editor.objects()[0].points, (QList<QPointF>{{100, 100}, {200, 200}}));
}

TEST_F(VectorEditorTest, APointOfAnObjectIsDraggedInPolygonEditing)
{
    m_editor.setTool(VectorEditor::Tool::Line);
    drag({50, 50}, {150, 50});
    m_editor.setTool(VectorEditor::Tool::EditPolygon);
    // The press at (150,52) is two pixels from the line's end (150,50) and grabs that point; the
    // end moves to (180,90) while the start stays.
    drag({150, 52}, {180, 90});
    EXPECT_EQ(m_editor.objects()[0].points, (QList<QPointF>{{50, 50}, {180, 90}}));
    // The flattened picture carries the line; the background is untouched.
    const QImage flat = m_editor.flattened();
    EXPECT_EQ(flat.size(), QSize(400, 300));
    // The editor's background keeps its gray at the line's start while the flattened copy is black
    // there, so flattening draws onto a copy.
    EXPECT_EQ(m_editor.background().pixel(50, 50), QColor(Qt::lightGray).rgb());
    EXPECT_EQ(flat.pixel(50, 50), qRgb(0, 0, 0));
}
