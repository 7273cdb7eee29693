#include "../fuzz/ReportFuzzGenerate.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The inputs the generation fuzz target found failing, and its seeds, run again as it runs them: each
// must end (with pages or a message), without a crash.
TEST(ReportFuzzCases, KeptInputsAndSeedsEnd)
{
    int count = 0;
    for (const QString &folder : {QStringLiteral(KOLMAR_REPORT_FUZZ_CASES), QStringLiteral(KOLMAR_REPORT_FUZZ_SEEDS)}) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            SCOPED_TRACE(name.toStdString());
            reportfuzz::generate(file.readAll());
            ++count;
        }
    }
    EXPECT_GT(count, 0);
}
