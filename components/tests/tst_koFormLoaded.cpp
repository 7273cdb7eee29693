/*
 * Tests koFormLoaded, which runs the loaded step of each TkoLoadable component found under a form
 * widget. Each test builds a widget tree holding Recorder objects that append their names to a
 * shared log, calls koFormLoaded, and compares the log with the expected order. A Recorder's
 * optional Step runs inside its loaded step, so a test can create components, delete them or throw
 * in the middle of the pass. The last test also brings in the library's own components, which need
 * a test services object placed in the global koAppServices and cleared at the end.
 */
#include "koDataSource.h"
#include "koLoadable.h"
#include "koSplitter.h"
#include "koTestServices.h"

#include <koMemTable.h>
#include <koModuleKinds.h>

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// A component that writes its name into a log when its loaded step runs.
class Recorder : public QObject, public TkoLoadable
{
    Q_OBJECT
    Q_INTERFACES(TkoLoadable)

public:
    // The log is held by reference, so it must outlive the recorder; each test declares its log
    // before the form, so the recorders are destroyed first.
    Recorder(QObject *aParent, const char *aName, QStringList &aLog) : QObject(aParent), m_log(aLog)
    {
        // The object name is the text that Loaded writes to the log.
        setObjectName(QString::fromLatin1(aName));
    }

    // Empty by default, in which case Loaded only logs the name.
    std::function<void()> Step;

    void Loaded() override
    {
        // The name is logged before Step runs, so a Step that throws still leaves its entry, as
        // AFailingStepDoesNotStopTheOthers expects.
        m_log.append(objectName());
        if (Step)
            Step();
    }

private:
    QStringList &m_log;
};

} // namespace

TEST(FormLoaded, RunsEveryComponentOnceInCreationOrderAtAnyDepth)
{
    QStringList log;
    QWidget form;
    QWidget *outer = new QWidget(&form);
    QWidget *inner = new QWidget(outer);
    new Recorder(inner, "deep", log);
    new Recorder(&form, "onForm", log);
    new Recorder(outer, "inPanel", log);
    // Raising a widget reorders its parent's children; the loaded order stays the order of creation.
    QWidget *later = new QWidget(&form);
    new Recorder(later, "later", log);
    // Raising outer moves it to the end of the form's child list, after later; the expected log
    // below still follows creation order, not child order.
    outer->raise();

    koFormLoaded(&form);
    EXPECT_EQ(log, QStringList({"deep", "onForm", "inPanel", "later"}));

    // A second call adds nothing: components already loaded are not run again.
    koFormLoaded(&form);
    EXPECT_EQ(log.size(), 4);

    // Only the component created after the first pass runs on the third call.
    new Recorder(outer, "added", log);
    koFormLoaded(&form);
    EXPECT_EQ(log.last(), QStringLiteral("added"));
    EXPECT_EQ(log.size(), 5);
}

TEST(FormLoaded, ComponentsMadeByAStepRunInTheSameCall)
{
    QStringList log;
    QWidget form;
    Recorder *maker = new Recorder(&form, "pageControl", log);
    new Recorder(&form, "splitter", log);
    // The step creates a new sheet and recorder while the pass is under way; it is expected to run
    // in the same call, after splitter, because it was created last.
    maker->Step = [&] {
        QWidget *sheet = new QWidget(&form);
        new Recorder(sheet, "frameGrid", log);
    };

    koFormLoaded(&form);

    EXPECT_EQ(log, QStringList({"pageControl", "splitter", "frameGrid"}));
}

TEST(FormLoaded, AFailingStepDoesNotStopTheOthers)
{
    QStringList log;
    QWidget form;
    Recorder *failing = new Recorder(&form, "failing", log);
    // koFormLoaded must catch this exception and go on with the next component.
    failing->Step = [] { throw std::runtime_error("broken"); };
    new Recorder(&form, "next", log);

    EXPECT_NO_THROW(koFormLoaded(&form));

    EXPECT_EQ(log, QStringList({"failing", "next"}));
    // The component still counts as loaded although its step threw.
    EXPECT_TRUE(failing->IsLoaded());
}

TEST(FormLoaded, AComponentDeletedByAnEarlierStepIsSkipped)
{
    QStringList log;
    QWidget form;
    Recorder *first = new Recorder(&form, "first", log);
    Recorder *second = new Recorder(&form, "second", log);
    // second is deleted before its turn comes, so the pass must not reach it and the log holds
    // only first.
    first->Step = [second] { delete second; };

    koFormLoaded(&form);

    EXPECT_EQ(log, QStringList({"first"}));
}

TEST(FormLoaded, TheFormItselfMayBeAComponent)
{
    QStringList log;
    // The root is itself a Recorder with no parent; it runs before its child.
    Recorder form(nullptr, "form", log);
    new Recorder(&form, "child", log);

    koFormLoaded(&form);

    EXPECT_EQ(log, QStringList({"form", "child"}));
}

TEST(FormLoaded, TheLibrarysComponentsTakePart)
{
    TkoTestServices services;
    // Global pointer read by the library components; it is cleared at the end so later tests do
    // not see this stack object.
    koAppServices = &services;
    TkoExtenderModule module;
    module.setObjectName(QStringLiteral("koVyuka"));
    services.TableFactory = [] {
        auto table = std::make_unique<MemTable>();
        table->AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        table->CreateDataSet();
        return std::unique_ptr<DataSet>(std::move(table));
    };
    QWidget form;
    QWidget *panel = new QWidget(&form);
    TkoDataSource *source = new TkoDataSource(panel);
    source->ModuleName = QStringLiteral("koVyuka");
    source->TableName = QStringLiteral("sznVMList");
    // The data source gets its module through this callback, which hands back the local module.
    source->OnGetModule = [&module](QObject *, TkoCustomModule *&aModule) { aModule = &module; };
    TkoSplitter *splitter = new TkoSplitter(&form);

    koFormLoaded(&form);

    // Active means the loaded step opened the source, with its table coming from TableFactory.
    EXPECT_TRUE(source->Active());
    EXPECT_TRUE(splitter->IsLoaded());
    koAppServices = nullptr;
}

#include "tst_koFormLoaded.moc"
