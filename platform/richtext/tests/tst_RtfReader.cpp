#include <koRtfReader.h>

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

TEST(RtfReader, ReadsPlainText)
{
    QTextDocument document;
    ASSERT_TRUE(TkoRtfReader::Read("{\\rtf1\\ansi Hello\\par World}", document));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Hello\nWorld"));
}
