/*
 * Tests how TkoPanel carries calls down to the controls it holds. The DetailPanel fixture builds
 * editors on the panel, a nested panel with a check box, a field label, a plain caption and a
 * button, and a page control whose sheets hold an editor and a panel of their own. LoadData and
 * SaveData reach the editors of nested panels. SetControlsEnabled switches read-only and focus
 * everywhere, sheets included, and restores only the focus each control had before. Further tests
 * render the panel to an image to check its border lines, gradient and transparency, and check the
 * field label.
 */
#include "koEditorKinds.h"
#include "koTestTables.h"

#include "koButtons.h"
#include "koCheckBox.h"
#include "koLabel.h"
#include "koPageControl.h"
#include "koPanel.h"
#include "koRichMemo.h"
#include "koTextEdit.h"

#include <koDataField.h>
#include <koDataSet.h>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A detail panel as the record forms build it: editors, a nested panel with more editors and a label, and a
// page control whose sheets hold editors and a panel of their own.
struct DetailPanel
{
    DetailPanel()
    {
        panel.resize(500, 400);
        name = new TkoTextEdit(&panel);
        name->SetFieldName(QStringLiteral("Text"));
        nested = new TkoPanel(&panel);
        active = new TkoCheckBox(QStringLiteral("Aktivní"), nested);
        active->SetFieldName(QStringLiteral("Aktivni"));
        label = new TkoLabel(nested);
        label->SetFieldName(QStringLiteral("Kod"));
        caption = new QLabel(QStringLiteral("Popis:"), nested);
        save = new TkoButton(QStringLiteral("Uložit"), nested);
        pages = new TkoPageControl(&panel);
        // The sheets are made without a parent and handed to addTab.
        auto *first = new QWidget;
        onPage = new TkoTextEdit(first);
        onPage->SetFieldName(QStringLiteral("Poznamka"));
        pages->addTab(first, QStringLiteral("Obecné"));
        auto *second = new QWidget;
        pagePanel = new TkoPanel(second);
        deep = new TkoTextEdit(pagePanel);
        pages->addTab(second, QString::fromUtf8("Další"));
    }

    // Returns one of the five field controls; aIndex must be 0 to 4, as the array is indexed
    // unchecked.
    QWidget *Controls(int aIndex) const
    {
        QWidget *all[] = {name, active, save, onPage, deep};
        return all[aIndex];
    }

    TkoPanel panel;
    TkoTextEdit *name;
    TkoPanel *nested;
    TkoCheckBox *active;
    TkoLabel *label;
    QLabel *caption;
    TkoButton *save;
    TkoPageControl *pages;
    TkoTextEdit *onPage;
    TkoPanel *pagePanel;
    TkoTextEdit *deep;
};

// Magenta shows through wherever the widget paints nothing, because the render flags keep the
// children but leave out the window background.
QImage render(QWidget &aWidget)
{
    QImage image(aWidget.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    aWidget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(Panel, LoadsAndSavesTheEditorsOfNestedPanels)
{
    DetailTable table(TestStore::MemTable);
    table.AddRecord(QStringLiteral("Text"), QString::fromUtf8("Novák"));
    table.Table()->Edit();
    table.Table()->FieldByName(QStringLiteral("Aktivni"))->SetAsBoolean(true);
    // The field label's field holds markup, to check that the label shows it as plain text.
    table.Table()->FieldByName(QStringLiteral("Kod"))->SetAsString(QStringLiteral("<b>"));
    table.Table()->Post();
    DetailPanel detail;

    detail.panel.LoadData(table.Table());

    EXPECT_EQ(detail.name->text(), QString::fromUtf8("Novák"));
    EXPECT_TRUE(detail.active->isChecked());
    EXPECT_EQ(detail.label->text(), QStringLiteral("<b>"));
    EXPECT_EQ(detail.label->textFormat(), Qt::PlainText);
    // A page control is no field editor: its sheets are loaded by whoever owns them.
    EXPECT_EQ(detail.onPage->text(), QString());

    detail.name->setText(QStringLiteral("Dvořák"));
    detail.active->setChecked(false);
    table.Table()->Edit();
    // The label's field still reads <b> afterwards, because a label does not write to its field,
    // as the Label test shows.
    detail.panel.SaveData(table.Table());
    table.Table()->Post();
    EXPECT_EQ(table.Table()->FieldByName(QStringLiteral("Text"))->AsString(), QString::fromUtf8("Dvořák"));
    EXPECT_FALSE(table.Table()->FieldByName(QStringLiteral("Aktivni"))->AsBoolean());
    EXPECT_EQ(table.Table()->FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("<b>"));
}

TEST(Panel, SwitchesANestedPanelWithAPageControlReadOnlyInOneCall)
{
    DetailPanel detail;
    detail.panel.SetControlsEnabled(false);

    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Controls 3 and 4 sit on the page sheets, the last one inside the sheet's own panel.
        auto *control = qobject_cast<IkoFieldControl *>(detail.Controls(i));
        EXPECT_TRUE(control->GetReadOnly());
        EXPECT_EQ(detail.Controls(i)->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_FALSE(detail.save->isEnabled());
    EXPECT_EQ(detail.pages->focusPolicy(), Qt::NoFocus);

    detail.panel.SetControlsEnabled(true);

    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(qobject_cast<IkoFieldControl *>(detail.Controls(i))->GetReadOnly());
    }
    // Focus comes back as each control had it: strong for the editors, tab for the page control.
    EXPECT_EQ(detail.name->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(detail.active->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(detail.pages->focusPolicy(), Qt::TabFocus);
    // Controls that never were tab stops do not become ones.
    EXPECT_EQ(detail.caption->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(detail.nested->focusPolicy(), Qt::NoFocus);
}

// A row panel that hands its focus to one of its editors (as the answer rows of the question editors do), that
// editor being a plain edit or a rich memo that hands it on to its inner editor once more.
TEST(Panel, ControlsThatTakeTheFocusOfAnotherAreTabStopsAgainAfterReadOnly)
{
    TkoPanel panel;
    auto *lineRow = new TkoPanel(&panel);
    auto *line = new TkoTextEdit(lineRow);
    // The row hands its focus to its editor; after the switch the rows stay without focus while
    // their editors regain theirs.
    lineRow->setFocusProxy(line);
    auto *memoRow = new TkoPanel(&panel);
    auto *memo = new TkoRichMemo(memoRow);
    memoRow->setFocusProxy(memo);
    // A proxy that comes before its owner among the panel's children.
    auto *early = new TkoTextEdit(&panel);
    auto *lateOwner = new TkoPanel(&panel);
    // early is created before lateOwner, so a walk over the panel's children meets the proxy
    // before the widget that points at it.
    lateOwner->setFocusProxy(early);

    // Two rounds show that a second switch restores the same policies as the first, with nothing
    // lost on the way.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        panel.SetControlsEnabled(false);
        for (QWidget *control : {static_cast<QWidget *>(line), static_cast<QWidget *>(memo->InnerRichMemo()),
                                 static_cast<QWidget *>(early)})
            EXPECT_EQ(control->focusPolicy(), Qt::NoFocus) << control->metaObject()->className();
        panel.SetControlsEnabled(true);
        EXPECT_EQ(line->focusPolicy(), Qt::StrongFocus);
        EXPECT_EQ(memo->focusPolicy(), Qt::StrongFocus);
        EXPECT_EQ(memo->InnerRichMemo()->focusPolicy(), Qt::StrongFocus);
        EXPECT_EQ(early->focusPolicy(), Qt::StrongFocus);
        for (QWidget *row : {static_cast<QWidget *>(lineRow), static_cast<QWidget *>(memoRow), static_cast<QWidget *>(lateOwner)})
            EXPECT_EQ(row->focusPolicy(), Qt::NoFocus) << "a row itself takes no focus";
    }
}

TEST(Panel, EveryEditorKindIsSwitchedReadOnly)
{
    LookupLists lists;
    TkoPanel panel;
    for (const EditorKind &kind : EditorKinds(lists))
        kind.make(&panel);
    panel.SetControlsEnabled(false);
    // Only the panel's direct children are counted, and qobject_cast to IkoFieldControl picks the
    // field controls among them.
    int switched = 0;
    for (QObject *child : panel.children()) {
        if (auto *control = qobject_cast<IkoFieldControl *>(child)) {
            EXPECT_TRUE(control->GetReadOnly()) << child->objectName().toStdString();
            ++switched;
        }
    }
    // Every kind, the three side buttons of the picture and the edit button of the rich memo.
    EXPECT_EQ(switched, int(EditorKinds(lists).size()) + 4);
}

TEST(Panel, BorderLinesAlongTheInsideOfTheEdges)
{
    TkoPanel panel;
    panel.resize(40, 30);
    panel.setAutoFillBackground(true);
    panel.setStyleSheet(QString());
    TkoBorderStyle *border = panel.BorderStyle();
    border->SetTransparent(false);
    // With width 3, the top line covers rows 0 to 2 and the bottom line rows 27 to 29 of the
    // 30-pixel-high panel.
    border->SetWidth(3);
    border->SetColor(TkoBorderStyle::Edge::Top, Qt::red);
    border->SetColor(TkoBorderStyle::Edge::Left, Qt::green);
    border->SetColor(TkoBorderStyle::Edge::Bottom, Qt::blue);
    border->SetColor(TkoBorderStyle::Edge::Right, Qt::yellow);
    border->SetDraw(TkoBorderStyle::Edge::Right, false);

    const QImage image = render(panel);

    EXPECT_EQ(image.pixelColor(20, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(20, 2), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(20, 3), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(1, 15), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(20, 29), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(20, 27), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(39, 15), image.pixelColor(20, 15)); // no right line
    // Drawn top, left, bottom: the bottom line covers the left one's lower end.
    EXPECT_EQ(image.pixelColor(1, 29), QColor(Qt::blue));
    // At 1, 1 green wins over red, so the left line is drawn after the top one.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::green));

    border->SetTransparent(true);
    // A transparent border draws no lines at all.
    EXPECT_NE(render(panel).pixelColor(20, 0), QColor(Qt::red));
}

TEST(Panel, StyleGradientAndTransparency)
{
    TkoPanel panel;
    panel.resize(100, 20);
    panel.Style()->SetBackColor(QColor(255, 0, 0));
    panel.Style()->SetBackColor2(QColor(0, 0, 255));
    // The horizontal gradient runs from the first colour at the left edge to the second at the
    // right, checked at x 1 and x 98.
    panel.Style()->SetGradientMode(TkoNavBarStyle::Gradient::Horizontal);
    panel.SetUseStyle(true);
    QImage image = render(panel);
    EXPECT_GT(image.pixelColor(1, 10).red(), 240);
    EXPECT_GT(image.pixelColor(98, 10).blue(), 240);

    panel.SetTransparent(true);
    image = render(panel);
    // A transparent panel paints nothing, so the magenta fill from render shows.
    EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::magenta));
}

TEST(Label, LoadsTheFieldsTextAndKeepsItsNextControlUnderIt)
{
    DetailTable table(TestStore::MemTable);
    table.AddRecord(QStringLiteral("Text"), QString::fromUtf8("Třída 1.A"));
    QWidget form;
    TkoLabel label(&form);
    label.SetFieldName(QStringLiteral("Text"));
    label.setGeometry(10, 10, 100, 16);
    TkoTextEdit edit(&form);
    label.koNextControl()->SetNextControl(&edit);
    form.show();

    label.LoadData(table.Table());
    EXPECT_EQ(label.text(), QString::fromUtf8("Třída 1.A"));
    table.Table()->Edit();
    label.setText(QStringLiteral("jiný"));
    label.SaveData(table.Table());
    // A label only shows its field, so saving writes nothing and leaves the record unmodified.
    EXPECT_FALSE(table.Table()->Modified());

    label.resize(100, 40);
    // The label keeps its next control below it: 10 + 40 + 2 = 52.
    EXPECT_EQ(edit.y(), 10 + 40 + 2);
    label.SetFieldName(QStringLiteral("Neni"));
    // A field name the table lacks makes LoadData throw EDatabaseError.
    EXPECT_THROW(label.LoadData(table.Table()), EDatabaseError);
}
