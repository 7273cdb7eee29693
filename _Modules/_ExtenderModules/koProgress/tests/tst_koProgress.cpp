// The progress module installed through the module manager and driven through its interface object.
#include <koModuleTestKit.h>
#include <koProgressIntfUnit.h>

#include <koCustomModule.h>
#include <koDefinitionFile.h>
#include <koException.h>
#include <koProgressBar.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <stdexcept>

namespace {

const char kWindowCaption[] = "Kolmar - Klient (Ukazatel průběhu)";

// The progress window, found as a person would see it: by its caption among the top-level windows.
QWidget *progressWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == QString::fromUtf8(kWindowCaption))
            return widget;
    }
    return nullptr;
}

QList<TkoProgressBar *> bars()
{
    QList<TkoProgressBar *> found;
    QWidget *window = progressWindow();
    for (int i = 0; window; ++i) {
        auto *bar = window->findChild<TkoProgressBar *>(QStringLiteral("koProgressBar%1").arg(i));
        if (!bar)
            break;
        found.append(bar);
    }
    return found;
}

std::unique_ptr<TkoCustomModule> callerModule()
{
    auto module = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TtstVolajici", "kind": "extender"})"),
                                          QStringLiteral("tstVolajici"));
    module->setObjectName(QStringLiteral("tstVolajici"));
    return module;
}

int g_databaseNumber = 0;

class ProgressTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("prg%1").arg(++g_databaseNumber));
        if (!m_kit->ready())
            GTEST_SKIP() << qPrintable(m_kit->skipReason());
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koProgress.so")))
            << qPrintable(m_kit->shown().join('\n'));
        m_caller = callerModule();
    }

    void TearDown() override
    {
        m_kit.reset();
        EXPECT_EQ(progressWindow(), nullptr) << "the window outlived its module";
    }

    std::unique_ptr<TkoModuleTestKit> m_kit;
    std::unique_ptr<TkoCustomModule> m_caller;
};

} // namespace

TEST_P(ProgressTest, StepAndCloseActOnTheNewestBar)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("První"), 10);
    koProgressIntf->New(c, QStringLiteral("Druhý"), 10);
    ASSERT_EQ(bars().size(), 2);
    EXPECT_TRUE(progressWindow()->isVisible());
    koProgressIntf->StepIt(c);
    EXPECT_EQ(bars().at(0)->value(), 0);
    EXPECT_EQ(bars().at(1)->value(), 1);
    koProgressIntf->Close(c);
    ASSERT_EQ(bars().size(), 1);
    koProgressIntf->StepIt(c);
    EXPECT_EQ(bars().at(0)->value(), 1);
    EXPECT_EQ(bars().at(0)->Caption()->text(), QStringLiteral("První"));
    // Closing the last bar frees the window; the next New makes a fresh one with one bar.
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
    koProgressIntf->New(c, QStringLiteral("Znovu"), 3);
    ASSERT_EQ(bars().size(), 1);
    EXPECT_EQ(bars().at(0)->objectName(), QStringLiteral("koProgressBar0"));
    koProgressIntf->Close(c);
    // Step and Close without a window do nothing.
    koProgressIntf->StepIt(c);
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_P(ProgressTest, BarsStackThirtyPixelsApartAndTheWindowGrowsWithThem)
{
    TkoCustomModule *c = m_caller.get();
    for (const char *caption : {"Načítají se data...", "Ukládá se výsledek", "Třetí krok"})
        koProgressIntf->New(c, QString::fromUtf8(caption), 5);
    QWidget *window = progressWindow();
    ASSERT_TRUE(window);
    const QList<TkoProgressBar *> open = bars();
    ASSERT_EQ(open.size(), 3);
    EXPECT_EQ(open.at(0)->y(), 75);
    EXPECT_EQ(open.at(1)->y(), 105);
    EXPECT_EQ(open.at(2)->y(), 135);
    EXPECT_EQ(open.at(0)->x(), 16);
    EXPECT_EQ(open.at(0)->width(), 411 - 32);
    EXPECT_EQ(window->width(), 411);
    EXPECT_EQ(window->height(), 135 + open.at(2)->height() + 24);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    koProgressIntf->StepIt(c);
    koProgressIntf->StepIt(c);
    const QString picture = QDir(QStringLiteral(".")).absoluteFilePath(QStringLiteral("koProgress_window.png"));
    EXPECT_TRUE(window->grab().save(picture));
    // The height is not reduced when a bar closes.
    koProgressIntf->Close(c);
    EXPECT_EQ(window->height(), 135 + open.at(0)->height() + 24);
    koProgressIntf->Close(c);
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_P(ProgressTest, NewWithBadArgumentsMakesAHiddenWindowThatCloseFrees)
{
    TkoCustomModule *c = m_caller.get();
    koAppServices->CallProcedure(c, QStringLiteral("koProgress"), QStringLiteral("New"),
                                 {TkoArg::integer(5), TkoArg::string(QStringLiteral("x"))});
    QWidget *window = progressWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(bars().isEmpty());
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *aEvent) override
    {
        if (aEvent->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

} // namespace

TEST_P(ProgressTest, ManyStepsRepaintRarelyAndEndAtTheMaximum)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Dlouhá akce"), 20000);
    PaintCounter counter;
    bars().at(0)->installEventFilter(&counter);
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < 20000; ++i)
        koProgressIntf->StepIt(c);
    // At most one paint per repaint interval, plus the last one when the bar fills up.
    EXPECT_LE(counter.Paints, elapsed.elapsed() / 15 + 2) << "in " << elapsed.elapsed() << " ms";
    EXPECT_EQ(bars().at(0)->value(), 20000);
    koProgressIntf->StepIt(c); // past the end stays full
    EXPECT_EQ(bars().at(0)->value(), 20000);
    koProgressIntf->Close(c);
}

namespace {

// A list window as modules write them: it closes the progress bar of ShowForm when shown.
class TstListForm : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TstListForm(QWidget *aParent = nullptr)
        : QDialog(aParent)
    {
        ++s_created;
        s_barsWhileCreated = bars().size();
    }
    ~TstListForm() override { ++s_released; }

    static inline int s_created = 0;
    static inline int s_released = 0;
    static inline int s_barsWhileCreated = 0;
    static inline int s_barsWhenShown = -1;
    static inline TkoCustomModule *s_module = nullptr;

protected:
    void showEvent(QShowEvent *aEvent) override
    {
        QDialog::showEvent(aEvent);
        s_barsWhenShown = bars().size();
        koProgressIntf->Close(s_module);
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

// A window whose creation fails.
class TstFailingForm : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TstFailingForm(QWidget *aParent = nullptr)
        : QDialog(aParent)
    {
        throw std::runtime_error("the form's data could not be opened");
    }
};

// Not a dialog, and a class without an invokable constructor.
class TstPlainWidget : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TstPlainWidget(QWidget *aParent = nullptr) : QWidget(aParent) {}
};

class TstNoConstructor : public QDialog
{
    Q_OBJECT
};

} // namespace

TEST_P(ProgressTest, ShowFormShowsTheFormModallyWithABarItClosesItself)
{
    TstListForm::s_module = m_caller.get();
    TstListForm::s_created = TstListForm::s_released = 0;
    ShowForm(m_caller.get(), &TstListForm::staticMetaObject, QStringLiteral("Načítá se seznam..."), 3);
    EXPECT_EQ(TstListForm::s_created, 1);
    EXPECT_EQ(TstListForm::s_released, 1);
    EXPECT_EQ(TstListForm::s_barsWhileCreated, 1);
    EXPECT_EQ(TstListForm::s_barsWhenShown, 1);
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_P(ProgressTest, AFormThatFailsToOpenLeavesNoBarBehind)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Vnější akce"), 10);
    EXPECT_THROW(ShowForm(c, &TstFailingForm::staticMetaObject, QStringLiteral("Seznam"), 3), std::runtime_error);
    EXPECT_EQ(bars().size(), 1) << "the caller's own bar stays";
    for (const QMetaObject *formClass : {&TstPlainWidget::staticMetaObject, &TstNoConstructor::staticMetaObject,
                                         static_cast<const QMetaObject *>(nullptr)}) {
        try {
            ShowForm(c, formClass, QStringLiteral("Seznam"), 3);
            ADD_FAILURE() << "opened";
        } catch (const koException &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Okno "))) << error.what();
        }
        EXPECT_EQ(bars().size(), 1);
    }
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_P(ProgressTest, SelectionIsNotAvailableYetAndKeepsTheInitialID)
{
    EXPECT_EQ(ShowSelectForm(m_caller.get(), &TstListForm::staticMetaObject, QStringLiteral("Výběr"), 3,
                             {TkoArg::integer(7)}),
              7);
    EXPECT_EQ(ShowSelectForm(m_caller.get(), &TstListForm::staticMetaObject, QStringLiteral("Výběr"), 3, {}), -1);
    ASSERT_EQ(m_kit->shown().size(), 2);
    EXPECT_TRUE(m_kit->shown().at(0).endsWith(QStringLiteral("Výběr ze seznamu zatím není k dispozici.")));
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_P(ProgressTest, UnloadingWithOpenBarsReleasesTheWindowAndAReloadWorks)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Rozpracováno"), 10);
    ASSERT_TRUE(progressWindow());
    m_kit->manager().UnloadModulePackages();
    EXPECT_EQ(progressWindow(), nullptr);
    // Without the module the wrappers do what calls by name do: nothing.
    koProgressIntf->New(c, QStringLiteral("Nic"), 10);
    EXPECT_EQ(progressWindow(), nullptr);
    m_kit->manager().UninstallModule(QStringLiteral("koProgress.so"));
    m_kit->manager().LoadModulePackages();
    EXPECT_FALSE(koProgressIntf->IsInstalled());
    ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koProgress.so")));
    EXPECT_EQ(koProgressIntf->GetVersionMajor(), 1);
    EXPECT_EQ(koProgressIntf->GetVersionMinor(), 35);
    koProgressIntf->New(c, QStringLiteral("Znovu"), 10);
    EXPECT_EQ(bars().size(), 1);
    koProgressIntf->Close(c);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProgressTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

#include "tst_koProgress.moc"
