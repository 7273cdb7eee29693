/*
 * Tests the stored form of a window's state, the fitting of saved bounds onto the available
 * screens, and TkoFormSaver, which restores a form's state when koFormLoaded runs and stores it
 * when the form is destroyed. TkoFormState turns into bytes and back; FromBytes refuses values of
 * the wrong size or with invalid contents. The stored value sits in settings under a key built
 * from the application name and version, or from a module and its stored version, plus the form's
 * object name. TkoTestSettings gives each test its own settings, which the tests read directly.
 * The Form helper builds a widget with designed bounds and a saver as its child.
 */
#include "koDataSource.h"
#include "koFormSaver.h"
#include "koFormState.h"
#include "koTestSettings.h"

#include <koModuleKinds.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The golden strings are split into groups only for reading; adjacent literals join into one
// string before decoding.
QByteArray hex(const char *aText)
{
    return QByteArray::fromHex(aText);
}

struct GoldenState
{
    const char *name;
    TkoFormState state;
    const char *bytes;
};

// Each entry pairs a state with its expected stored bytes; the test below checks both directions.
const GoldenState goldenStates[] = {
    {"normal", {TkoFormState::Mode::Normal, QRect(10, 20, 640, 480)},
     "00000100" "0a000000" "14000000" "80020000" "e0010000"},
    {"normalLeftOfPrimaryScreen", {TkoFormState::Mode::Normal, QRect(-1200, -5, 800, 600)},
     "00000100" "50fbffff" "fbffffff" "20030000" "58020000"},
    {"maximized", {TkoFormState::Mode::Maximized, QRect(10, 20, 640, 480)},
     "01000000" "00000000" "00000000" "00000000" "00000000"},
    {"minimized", {TkoFormState::Mode::Minimized, QRect()}, "00010000" "00000000" "00000000" "00000000" "00000000"},
};

} // namespace

TEST(FormState, BytesAreTheStoredLayout)
{
    for (const GoldenState &golden : goldenStates) {
        SCOPED_TRACE(golden.name);
        EXPECT_EQ(golden.state.ToBytes(), hex(golden.bytes));
        const std::optional<TkoFormState> read = TkoFormState::FromBytes(hex(golden.bytes));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->mode, golden.state.mode);
        // Only a Normal state brings its bounds back; other modes read back an empty QRect, so the
        // maximized entry's bounds are not kept.
        EXPECT_EQ(read->bounds, golden.state.mode == TkoFormState::Mode::Normal ? golden.state.bounds : QRect());
    }
}

// Every case must make FromBytes return no value; the names tell which part of a value is damaged.
TEST(FormState, DamagedValuesAreRefused)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"short", hex("00000100" "0a000000" "14000000" "80020000" "e00100")},
        {"long", hex("00000100" "0a000000" "14000000" "80020000" "e0010000" "00")},
        {"no mode", hex("00000000" "0a000000" "14000000" "80020000" "e0010000")},
        {"two modes", hex("01000100" "0a000000" "14000000" "80020000" "e0010000")},
        {"flag not one", hex("00000200" "0a000000" "14000000" "80020000" "e0010000")},
        {"no width", hex("00000100" "0a000000" "14000000" "00000000" "e0010000")},
        {"negative height", hex("00000100" "0a000000" "14000000" "80020000" "ffffffff")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(TkoFormState::FromBytes(c.bytes).has_value());
    }
}

// Expected results: with only the left screen, a window at x 2000 and 800 wide is moved left to
// 1920 - 800 = 1120, keeping its y; a window at y -2000 moves down to 0; a 1600x1200 window beyond
// the right screen shrinks to that screen's 1280x984 at its origin; with no screens the bounds
// stay as given.
TEST(FormState, BoundsOffEveryScreenMoveOntoTheNearest)
{
    const QRect left(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 984);
    const struct {
        const char *name;
        QList<QRect> screens;
        QRect bounds;
        QRect expected;
    } cases[] = {
        {"on the first screen", {left, right}, QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {"on the second screen", {left, right}, QRect(2000, 50, 800, 600), QRect(2000, 50, 800, 600)},
        {"across both screens", {left, right}, QRect(1500, 50, 800, 600), QRect(1500, 50, 800, 600)},
        {"mostly off but the caption shows", {left}, QRect(1800, 1000, 800, 600), QRect(1800, 1000, 800, 600)},
        {"second screen gone", {left}, QRect(2000, 50, 800, 600), QRect(1120, 50, 800, 600)},
        {"far above", {left, right}, QRect(300, -2000, 800, 600), QRect(300, 0, 800, 600)},
        {"only a sliver shows", {left}, QRect(1900, 100, 800, 600), QRect(1120, 100, 800, 600)},
        {"larger than the nearest screen", {left, right}, QRect(4000, 100, 1600, 1200),
         QRect(1920, 0, 1280, 984)},
        {"no screens known", {}, QRect(9000, 9000, 100, 100), QRect(9000, 9000, 100, 100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(koFitToScreens(c.bounds, c.screens), c.expected);
    }
}

namespace {

// The key in slash form, as TkoTestSettings reads it; the tests below write the same key through
// TkoSettingsStore with backslashes.
const QString ShellKeyPath = QStringLiteral("Software/Orvenik/Kolmar/koAdmin/2.20/frmAdminMain/");

// A form of a program or of a module, with its saver, as the shells and modules build them.
class Form
{
public:
    // A program form: the application name and version from this callback go into the settings
    // key.
    static std::unique_ptr<Form> OfProgram()
    {
        auto form = std::make_unique<Form>();
        form->saver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
            aAppName = QStringLiteral("koAdmin");
            aVersion = QStringLiteral("2.20");
        };
        return form;
    }
    // A module form: the key comes from the module the callback returns, including its stored
    // version.
    static std::unique_ptr<Form> OfModule(TkoCustomModule *aModule)
    {
        auto form = std::make_unique<Form>();
        form->saver->OnGetModule = [aModule](QObject *, TkoCustomModule *&aResult) { aResult = aModule; };
        return form;
    }

    Form()
    {
        widget->setObjectName(QStringLiteral("frmAdminMain"));
        // DesignedBounds is what the form keeps when nothing usable is stored.
        widget->setGeometry(DesignedBounds);
        // The saver is a child of the widget, so destroying the Form destroys it together with the
        // widget, and the state is stored then.
        saver = new TkoFormSaver(widget.get());
    }

    static inline const QRect DesignedBounds{50, 60, 500, 400};
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    TkoFormSaver *saver;
};

// Needs a running QGuiApplication with a primary screen.
QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(FormSaver, ANormalFormReopensWhereItWasClosed)
{
    TkoTestSettings settings;
    // Offset from the top-left of the available area so the window stays on screen.
    const QRect moved(screenArea().topLeft() + QPoint(30, 40), QSize(420, 310));
    QPoint framePosition;
    {
        auto form = Form::OfProgram();
        koFormLoaded(form->widget.get());
        form->widget->show();
        form->widget->setGeometry(moved);
        // pos() is the frame's position, which may differ from the inside position given to
        // setGeometry.
        framePosition = form->widget->pos();
    }
    // Left and top are those of the window's frame, width and height those of its inside.
    EXPECT_EQ(settings.Value(ShellKeyPath + QStringLiteral("FormState")).toByteArray(),
              (TkoFormState{TkoFormState::Mode::Normal, QRect(framePosition, moved.size())}).ToBytes());

    auto form = Form::OfProgram();
    koFormLoaded(form->widget.get());
    // Position and size are restored at the loaded moment, before the form is shown.
    EXPECT_EQ(form->widget->pos(), framePosition);
    EXPECT_EQ(form->widget->size(), moved.size());
    form->widget->show();
    EXPECT_EQ(form->widget->geometry(), moved);
    EXPECT_FALSE(form->widget->isMaximized());
}

TEST(FormSaver, AFormClosedMaximizedReopensMaximizedBeforeItIsShown)
{
    TkoTestSettings settings;
    {
        auto form = Form::OfProgram();
        koFormLoaded(form->widget.get());
        form->widget->showMaximized();
        ASSERT_TRUE(form->widget->isMaximized());
    }
    // The same bytes as the maximized golden entry: no bounds are kept for a maximized window.
    EXPECT_EQ(settings.Value(ShellKeyPath + QStringLiteral("FormState")).toByteArray(),
              hex("01000000" "00000000" "00000000" "00000000" "00000000"));

    auto form = Form::OfProgram();
    koFormLoaded(form->widget.get());
    EXPECT_TRUE(form->widget->windowState().testFlag(Qt::WindowMaximized));
    // The saver sets the maximized flag but does not show the form itself.
    EXPECT_FALSE(form->widget->isVisible());
    form->widget->show();
    EXPECT_TRUE(form->widget->isMaximized());
    // The normal bounds come from the design, not from the maximized save.
    EXPECT_EQ(form->widget->normalGeometry().size(), Form::DesignedBounds.size());

    // Back to normal and closed: the next form opens normal again.
    form->widget->showNormal();
    // Destroying the form after showNormal stores a Normal state, replacing the maximized one.
    form.reset();
    auto third = Form::OfProgram();
    koFormLoaded(third->widget.get());
    third->widget->show();
    EXPECT_FALSE(third->widget->isMaximized());
}

TEST(FormSaver, AFormClosedMinimizedReopensMinimized)
{
    TkoTestSettings settings;
    {
        auto form = Form::OfProgram();
        // koFormLoaded is never called here, yet destroying the form still stores its minimized
        // state, which the next form reads.
        form->widget->showMinimized();
    }
    auto form = Form::OfProgram();
    koFormLoaded(form->widget.get());
    EXPECT_TRUE(form->widget->windowState().testFlag(Qt::WindowMinimized));
}

TEST(FormSaver, AFormSavedOnAScreenThatIsGoneOpensOnTheNearestOne)
{
    TkoTestSettings settings;
    const QRect area = screenArea();
    TkoSettingsStore store;
    // The backslash form of ShellKeyPath.
    const QString key = QStringLiteral("Software\\Orvenik\\Kolmar\\koAdmin\\2.20\\frmAdminMain\\");
    // Stores bounds that start 500 pixels beyond the right edge of the primary screen's available
    // area.
    store.WriteBinary(key, QStringLiteral("FormState"),
                      (TkoFormState{TkoFormState::Mode::Normal, QRect(area.right() + 500, area.top() + 10, 300, 200)})
                          .ToBytes());
    store.Flush();

    auto form = Form::OfProgram();
    koFormLoaded(form->widget.get());

    EXPECT_TRUE(area.contains(form->widget->geometry())) << form->widget->geometry().x();
    EXPECT_EQ(form->widget->size(), QSize(300, 200));
    // The window is moved left until its right edge meets the area's right edge, keeping its
    // 300x200 size.
    EXPECT_EQ(form->widget->geometry().right(), area.right());
}

TEST(FormSaver, WithoutAStoredValueOrWithADamagedOneTheFormKeepsItsDesign)
{
    TkoTestSettings settings;
    {
        auto form = Form::OfProgram();
        koFormLoaded(form->widget.get());
        EXPECT_EQ(form->widget->geometry(), Form::DesignedBounds);
        // With the callback cleared the saver has no key, so nothing is stored on close.
        form->saver->OnGetApplication = nullptr; // closed without saving
    }
    TkoSettingsStore store;
    store.WriteBinary(QStringLiteral("Software\\Orvenik\\Kolmar\\koAdmin\\2.20\\frmAdminMain\\"),
                      QStringLiteral("FormState"), hex("000001000a000000"));
    store.Flush();
    auto form = Form::OfProgram();
    koFormLoaded(form->widget.get());
    EXPECT_EQ(form->widget->geometry(), Form::DesignedBounds);
}

TEST(FormSaver, AFormWithoutOwnerReadsAndWritesNothing)
{
    TkoTestSettings settings;
    {
        // Built without OfProgram or OfModule, the saver has no callback and so no key; not even a
        // data source asking to save its position writes anything.
        Form form;
        TkoDataSource *source = new TkoDataSource(form.widget.get());
        source->setObjectName(QStringLiteral("dsSeznam"));
        source->AllowSavePosition = true;
        source->SetFormSaver(form.saver);
        koFormLoaded(form.widget.get());
        form.widget->show();
    }
    EXPECT_TRUE(settings.Keys().isEmpty());
}

TEST(FormSaver, AnUpgradedModuleStartsWithTheDesignedState)
{
    TkoTestSettings settings;
    TkoExtenderModule module;
    module.setObjectName(QStringLiteral("koVyuka"));
    // The stored version becomes part of the key, as the path checked below shows.
    module.SetStoredVersion(TkoVersion(1, 0));
    const QRect moved(screenArea().topLeft() + QPoint(70, 80), QSize(333, 222));
    {
        auto form = Form::OfModule(&module);
        koFormLoaded(form->widget.get());
        form->widget->setGeometry(moved);
    }
    EXPECT_TRUE(settings.Value(QStringLiteral("Software/Orvenik/Kolmar/koExtenderModule/koVyuka/1.0/frmAdminMain/FormState"))
                    .isValid());

    // With version 1.1 the key differs, so nothing is found and the design stays.
    module.SetStoredVersion(TkoVersion(1, 1));
    auto upgraded = Form::OfModule(&module);
    koFormLoaded(upgraded->widget.get());
    EXPECT_EQ(upgraded->widget->geometry(), Form::DesignedBounds);

    module.SetStoredVersion(TkoVersion(1, 0));
    auto old = Form::OfModule(&module);
    koFormLoaded(old->widget.get());
    // Back at version 1.0, the bounds stored by the first form are found again.
    EXPECT_EQ(old->widget->geometry(), moved);
    // Clearing the callbacks means closing these forms at the end of the test stores nothing more.
    old->saver->OnGetModule = nullptr;
    upgraded->saver->OnGetModule = nullptr;
}
