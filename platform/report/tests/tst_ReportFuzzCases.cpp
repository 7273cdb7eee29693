#include "../fuzz/ReportFuzzGenerate.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The inputs the generation fuzz target found failing, its corpus (kept in tests/data/fuzz-generate) and its
// seeds, run again as it runs them: each must end (with pages or a message), without a crash. Both folders
// must be there and hold inputs, so that a folder gone missing fails rather than replays nothing.
TEST(ReportFuzzCases, KeptInputsAndSeedsEnd)
{
    for (const QString &folder : {QStringLiteral(KOLMAR_REPORT_FUZZ_CASES), QStringLiteral(KOLMAR_REPORT_FUZZ_SEEDS)}) {
        const QDir dir(folder);
        ASSERT_TRUE(dir.exists()) << folder.toStdString();
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        EXPECT_FALSE(names.isEmpty()) << folder.toStdString() << " holds no inputs";
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            SCOPED_TRACE(name.toStdString());
            reportfuzz::generate(file.readAll());
        }
    }
}
