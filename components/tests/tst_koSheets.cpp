/*
 * Tests the sheet collection, where frame classes are registered, and the page control that adds
 * one sheet per registered class when its form is loaded. The test frames implement IkoSheetFrame
 * and append to a shared log when updated. Controller plays the form's data controller: it
 * collects the frames handed to it and updates the visible ones with its current ID. ListForm
 * builds a page control with two designed tabs. No sheet exists before koFormLoaded, so each test
 * loads the form before it inspects tabs or frames.
 */
#include "koLoadable.h"
#include "koPageControl.h"
#include "koPanel.h"
#include "koSheetCollection.h"
#include "koTextEdit.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A shared log of UpdateContent calls from every frame class. It is static, so a test clears it
// before the step it checks.
QStringList &frameLog()
{
    static QStringList log;
    return log;
}

// Sheet frames that other modules add to a list form.
class ResultsFrame : public QWidget, public IkoSheetFrame
{
    Q_OBJECT
    Q_INTERFACES(IkoSheetFrame)

public:
    // A frame with a text editor inside; AccountsFrame has none.
    explicit ResultsFrame(QWidget *aParent = nullptr) : QWidget(aParent) { new TkoTextEdit(this); }
    void UpdateContent(int32_t aID) override { frameLog().append(QStringLiteral("results %1").arg(aID)); }
    QString GetCaption() override { return QString::fromUtf8("Výsledky testů"); }
    void AttachToFormSaver(QObject *) override {}
};

class AccountsFrame : public QWidget, public IkoSheetFrame
{
    Q_OBJECT
    Q_INTERFACES(IkoSheetFrame)

public:
    explicit AccountsFrame(QWidget *aParent = nullptr) : QWidget(aParent) {}
    void UpdateContent(int32_t aID) override { frameLog().append(QStringLiteral("accounts %1").arg(aID)); }
    QString GetCaption() override { return QString::fromUtf8("Účty žáků"); }
    void AttachToFormSaver(QObject *) override {}
};

// A widget without IkoSheetFrame, which the collection must refuse.
class NotAFrame : public QWidget
{
    Q_OBJECT

public:
    explicit NotAFrame(QWidget *aParent = nullptr) : QWidget(aParent) {}
};

// The list form's data controller as far as the page control sees it.
class Controller : public QObject, public IkoSheetFrameNotifier
{
    Q_OBJECT
    Q_INTERFACES(IkoSheetFrameNotifier)

public:
    int currentID = 12;
    QList<QWidget *> frames;

    // Receives each created frame. The tests compare this list with the page control's
    // CustomFrames.
    void CurrentIDChangedNotification(QWidget *aFrame) override { frames.append(aFrame); }
    void CurrentIDChanged() override
    {
        for (QWidget *frame : std::as_const(frames)) {
            // Hidden frames are skipped, so only the frame of the current page logs an update.
            if (frame->isVisible())
                qobject_cast<IkoSheetFrame *>(frame)->UpdateContent(currentID);
        }
    }
};

// A list form with two designed sheets.
struct ListForm
{
    explicit ListForm(TkoSheetCollection *aCollection, Controller *aController = nullptr)
    {
        form.resize(500, 400);
        pages = new TkoPageControl(&form);
        pages->setGeometry(0, 0, 500, 400);
        pages->addTab(new QLabel(QStringLiteral("seznam")), QStringLiteral("Seznam"));
        pages->addTab(new QLabel(QStringLiteral("detail")), QStringLiteral("Detail"));
        // No sheet is added here; the count stays at 2 until koFormLoaded.
        pages->SetSheetCollection(aCollection);
        pages->SetFormDataController(aController);
    }

    QStringList Captions() const
    {
        QStringList captions;
        for (int i = 0; i < pages->count(); ++i)
            captions.append(pages->tabText(i));
        return captions;
    }

    QWidget form;
    TkoPageControl *pages;
};

} // namespace

TEST(SheetCollection, RefusesClassesThatAreNoSheetFramesAndKeepsOneEntryPerClass)
{
    TkoSheetCollection collection;
    EXPECT_TRUE(collection.RegisterSheetFrameClass<ResultsFrame>());
    EXPECT_FALSE(collection.RegisterSheetFrameClass<NotAFrame>());
    // Registering the same class a second time returns false and adds nothing, so the count stays
    // at two.
    EXPECT_FALSE(collection.RegisterSheetFrameClass<ResultsFrame>());
    EXPECT_TRUE(collection.RegisterSheetFrameClass<AccountsFrame>());
    ASSERT_EQ(collection.SheetCount(), 2);
    EXPECT_EQ(collection.Sheets(0).metaObject, &ResultsFrame::staticMetaObject);
    EXPECT_EQ(collection.Sheets(1).metaObject, &AccountsFrame::staticMetaObject);

    collection.UnregisterSheetFrameClass(&ResultsFrame::staticMetaObject);
    // Unregistering a class that was never accepted changes nothing.
    collection.UnregisterSheetFrameClass(&NotAFrame::staticMetaObject);
    ASSERT_EQ(collection.SheetCount(), 1);
    EXPECT_EQ(collection.Sheets(0).metaObject, &AccountsFrame::staticMetaObject);
}

TEST(PageControl, AddsOneSheetPerRegisteredFrameAfterTheDesignedOnesWhenTheFormIsLoaded)
{
    TkoSheetCollection collection;
    collection.RegisterSheetFrameClass<ResultsFrame>();
    collection.RegisterSheetFrameClass<AccountsFrame>();
    Controller controller;
    ListForm list(&collection, &controller);
    EXPECT_EQ(list.pages->count(), 2);

    koFormLoaded(&list.form);

    EXPECT_EQ(list.Captions(), QStringList({"Seznam", "Detail", QString::fromUtf8("Výsledky testů"),
                                            QString::fromUtf8("Účty žáků")}));
    ASSERT_EQ(controller.frames.size(), 2);
    EXPECT_EQ(controller.frames, list.pages->CustomFrames());
    // The first frame lives inside the third tab's page, and both frames are descendants of the
    // form.
    EXPECT_TRUE(list.pages->widget(2)->isAncestorOf(controller.frames[0]));
    EXPECT_TRUE(list.form.isAncestorOf(controller.frames[1]));

    // The frame of the page shown hears of the current record when the page changes.
    list.form.show();
    frameLog().clear();
    list.pages->setCurrentIndex(3);
    // Only the accounts frame is visible on tab 3, so the log holds one line with the controller's
    // ID, 12.
    EXPECT_EQ(frameLog(), QStringList({"accounts 12"}));
}

TEST(PageControl, ClassesRegisteredLaterReachOnlyFormsLoadedLater)
{
    TkoSheetCollection collection;
    collection.RegisterSheetFrameClass<ResultsFrame>();
    ListForm first(&collection);
    koFormLoaded(&first.form);
    collection.RegisterSheetFrameClass<AccountsFrame>();
    collection.UnregisterSheetFrameClass(&ResultsFrame::staticMetaObject);
    // The first form keeps the results sheet it was loaded with and gains no accounts sheet: 2
    // designed tabs plus 1.
    EXPECT_EQ(first.pages->count(), 3);

    ListForm second(&collection);
    koFormLoaded(&second.form);
    // The second form sees the collection as it stands at its own load: results gone, accounts
    // added.
    EXPECT_EQ(second.Captions(), QStringList({"Seznam", "Detail", QString::fromUtf8("Účty žáků")}));

    // Without a collection nothing is added.
    ListForm plain(nullptr);
    koFormLoaded(&plain.form);
    EXPECT_EQ(plain.pages->count(), 2);
}

TEST(PageControl, SwitchesTheControlsOfEverySheet)
{
    TkoSheetCollection collection;
    collection.RegisterSheetFrameClass<ResultsFrame>();
    ListForm list(&collection);
    auto *sheet = new QWidget;
    auto *edit = new TkoTextEdit(sheet);
    auto *panel = new TkoPanel(sheet);
    auto *deep = new TkoTextEdit(panel);
    list.pages->addTab(sheet, QStringLiteral("Poznámky"));
    koFormLoaded(&list.form);

    // Disabling reaches editors placed directly on an added sheet and editors nested inside a
    // panel on it, making them read-only. It also takes the focus away from generated frames.
    list.pages->SetControlsEnabled(false);

    EXPECT_TRUE(edit->GetReadOnly());
    EXPECT_TRUE(deep->GetReadOnly());
    EXPECT_EQ(list.pages->CustomFrames().first()->focusPolicy(), Qt::NoFocus);
    list.pages->SetControlsEnabled(true);
    // Enabling again undoes the read-only state.
    EXPECT_FALSE(deep->GetReadOnly());
}

#include "tst_koSheets.moc"
