#include "koFormSaver.h"
#include "koSplitter.h"
#include "koTestSettings.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString PositionPath = QStringLiteral("Software/Orvenik/Kolmar/koKlient/2.20/frmSeznam/splDetail/Default/Position");

// A list form with a detail pane under a splitter, as the module forms have it.
struct SplitForm
{
    explicit SplitForm(Qt::Orientation aOrientation = Qt::Vertical, bool aAutoLoadSave = true)
    {
        form->setObjectName(QStringLiteral("frmSeznam"));
        form->resize(600, 500);
        saver = new TkoFormSaver(form.get());
        saver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
            aAppName = QStringLiteral("koKlient");
            aVersion = QStringLiteral("2.20");
        };
        splitter = new TkoSplitter(aOrientation, form.get());
        splitter->setObjectName(QStringLiteral("splDetail"));
        splitter->setGeometry(0, 0, 600, 500);
        splitter->addWidget(new QLabel(QStringLiteral("Seznam")));
        splitter->addWidget(new QLabel(QStringLiteral("Detail")));
        splitter->AutoLoadSavePosition = aAutoLoadSave;
        splitter->SetPosition(200);
    }

    // Drags the handle by aDistance pixels as a person would.
    void Drag(int aDistance)
    {
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint from = handle->rect().center();
        const QPoint to = splitter->orientation() == Qt::Vertical ? from + QPoint(0, aDistance) : from + QPoint(aDistance, 0);
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), handle->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, to);
    }

    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    TkoFormSaver *saver;
    TkoSplitter *splitter;
};

} // namespace

TEST(Splitter, APositionSetByThePersonIsKeptForTheNextForm)
{
    TkoTestSettings settings;
    {
        SplitForm first;
        koFormLoaded(first.form.get());
        first.form->show();
        ASSERT_EQ(first.splitter->Position(), 200);
        first.Drag(60);
        EXPECT_EQ(first.splitter->Position(), 260);
        // Written at once, not only when the form goes.
        EXPECT_EQ(settings.Value(PositionPath).toInt(), 260);
    }
    EXPECT_EQ(settings.Value(PositionPath).toInt(), 260);

    SplitForm second;
    koFormLoaded(second.form.get());
    second.form->show();
    EXPECT_EQ(second.splitter->Position(), 260);
    EXPECT_EQ(second.splitter->sizes().at(0), 260);
}

// A window being destroyed may delete the panes before the splitter goes: what is left is no measure of the split
// control, and the position a person set stays for the next window, whichever pane goes first.
TEST(Splitter, APaneDeletedBeforeTheSplitterLeavesThePositionAsItWas)
{
    for (int gone : {0, 1}) {
        TkoTestSettings settings;
        {
            SplitForm form(Qt::Horizontal);
            koFormLoaded(form.form.get());
            form.form->show();
            form.Drag(60);
            ASSERT_EQ(settings.Value(PositionPath).toInt(), 260);
            delete form.splitter->widget(gone);
        }
        EXPECT_EQ(settings.Value(PositionPath).toInt(), 260) << "pane " << gone << " deleted first";
    }
}

TEST(Splitter, TheSplitControlKeepsItsSizeWhenTheFormGrows)
{
    for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        SplitForm form(orientation, false);
        form.form->show();
        form.splitter->resize(900, 800);
        EXPECT_EQ(form.splitter->Position(), 200);
        // The position is the height of the split control in a vertical splitter, its width in a horizontal one.
        QWidget *pane = form.splitter->widget(0);
        EXPECT_EQ(orientation == Qt::Vertical ? pane->height() : pane->width(), 200);
    }
    SplitForm last(Qt::Vertical, false);
    last.splitter->SplitControlPane = TkoSplitter::SplitControl::Last;
    last.splitter->SetPosition(120);
    last.form->show();
    last.splitter->resize(600, 700);
    EXPECT_EQ(last.splitter->widget(1)->height(), 120);
}

TEST(Splitter, WithoutAutoLoadSavePositionNothingIsReadOrWritten)
{
    TkoTestSettings settings;
    TkoSettingsStore store;
    store.WriteInteger(QStringLiteral("Software\\Orvenik\\Kolmar\\koKlient\\2.20\\frmSeznam\\splDetail\\Default\\"),
                       QStringLiteral("Position"), 321);
    store.Flush();
    {
        SplitForm form(Qt::Vertical, false);
        koFormLoaded(form.form.get());
        form.form->show();
        EXPECT_EQ(form.splitter->Position(), 200);
        form.Drag(40);
        ASSERT_EQ(form.splitter->Position(), 240);
    }
    EXPECT_EQ(settings.Value(PositionPath).toInt(), 321);
}

TEST(Splitter, FindsTheFormSaverOfItsWindowAndWorksWithAnyOwner)
{
    TkoTestSettings settings;
    {
        SplitForm form;
        // Placed on a panel of the form, not on the form itself.
        QWidget *panel = new QWidget(form.form.get());
        form.splitter->setParent(panel);
        koFormLoaded(form.form.get());
        EXPECT_EQ(form.splitter->FormSaver(), form.saver);
        form.Drag(-50);
    }
    EXPECT_EQ(settings.Value(PositionPath).toInt(), 150);

    // A form whose saver names no owner keeps nothing.
    TkoTestSettings other;
    {
        SplitForm form;
        form.saver->OnGetApplication = nullptr;
        koFormLoaded(form.form.get());
        form.Drag(30);
    }
    EXPECT_TRUE(other.Keys().isEmpty());
}
