#include "koTestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString g_testFolder;

// The user's home, settings and data inside the test folder, for this process and every program it starts.
void useTestHome(const QString &aFolder)
{
    const QString home = QDir(aFolder).filePath(QStringLiteral("home"));
    const struct
    {
        const char *Variable;
        const char *Path;
    } places[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_STATE_HOME", ".local/state"},
    };
    for (const auto &place : places) {
        const QString path = QDir(home).filePath(QString::fromLatin1(place.Path));
        QDir().mkpath(path);
        qputenv(place.Variable, QFile::encodeName(QDir::cleanPath(path)));
    }
    const QString config = QDir(home).filePath(QStringLiteral(".config"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

// A binary run as one share of its tests (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) has chosen its tests once the
// program starts; the processes its tests start again must run the test they name, not a share of it.
class ForgetShareOnStart : public ::testing::EmptyTestEventListener
{
    void OnTestProgramStart(const ::testing::UnitTest &) override
    {
        qunsetenv("GTEST_TOTAL_SHARDS");
        qunsetenv("GTEST_SHARD_INDEX");
        qunsetenv("GTEST_SHARD_STATUS_FILE");
    }
};

} // namespace

QString koTestFolder()
{
    return g_testFolder;
}

QString koTestOutputFile(const QString &aName)
{
    const QString output = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
    if (!output.isEmpty() && QDir().mkpath(output))
        return QDir(output).absoluteFilePath(aName);
    return QDir(g_testFolder).filePath(aName);
}

// Every test binary runs with a real (offscreen) application object, so that event loops, timers and
// widgets behave as in the programs, and with a folder of its own as the user's home.
// A test binary that a test starts again (a second process, a death test) shares its parent's folder.
int main(int argc, char **argv)
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kolmar-test-XXXXXX"));
    const QString inherited = qEnvironmentVariable("KOLMAR_TEST_FOLDER");
    if (!inherited.isEmpty() && QFileInfo(inherited).isDir()) {
        g_testFolder = inherited;
    } else {
        if (!folder.isValid())
            return 2;
        g_testFolder = folder.path();
        qputenv("KOLMAR_TEST_FOLDER", QFile::encodeName(g_testFolder));
    }
    useTestHome(g_testFolder);
    // Pictures and documents that tests save under a plain name land in the output folder, not wherever the
    // binary was started.
    const QString work = QFileInfo(koTestOutputFile(QStringLiteral("screenshots"))).absolutePath();
    QDir().mkpath(QDir(work).filePath(QStringLiteral("screenshots")));
    QDir::setCurrent(work);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetShareOnStart);
    return RUN_ALL_TESTS();
}
