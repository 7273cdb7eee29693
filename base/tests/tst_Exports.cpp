#include <QProcess>
#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

// KolmarBase is built with hidden visibility: plug-ins and other libraries see only what KOLMARBASE_EXPORT
// marks. These tests read the library's dynamic symbol table, as the dynamic linker sees it.

namespace {

// The demangled names of the symbols the library defines and exports.
QStringList exportedSymbols()
{
    const QStringList arguments{QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral("-C"),
                                QStringLiteral(KOLMAR_BASE_LIBRARY)};
    QProcess nm;
    nm.start(QStringLiteral(KOLMAR_NM), arguments);
    if (!nm.waitForFinished(30000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0)
        return {};
    QStringList names;
    for (const QString &line : QString::fromUtf8(nm.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // "<address> <kind> <name>"; the name may contain blanks.
        const QStringList parts = line.split(u' ');
        if (parts.size() >= 3)
            names << parts.mid(2).join(u' ');
    }
    return names;
}

bool anyStartsWith(const QStringList &aNames, const QString &aPrefix)
{
    return std::any_of(aNames.begin(), aNames.end(),
                       [&](const QString &aName) { return aName.startsWith(aPrefix); });
}

} // namespace

TEST(LibraryExports, TheModuleInterfaceIsExported)
{
    const QStringList names = exportedSymbols();
    ASSERT_FALSE(names.isEmpty()) << "nm could not read " KOLMAR_BASE_LIBRARY;

    for (const char *prefix : {"koAppServices", "koSDKVersion", "TkoCustomModule::ReadDefinition(",
                               "typeinfo for TkoCustomModule", "vtable for TkoExtenderModule",
                               "TkoExtenderModule::staticMetaObject", "koRegisterModulePackage(", "StringToList("})
        EXPECT_TRUE(anyStartsWith(names, QString::fromLatin1(prefix))) << prefix;
}

TEST(LibraryExports, InternalHelpersAndInlineCodeStayHidden)
{
    const QStringList names = exportedSymbols();
    ASSERT_FALSE(names.isEmpty()) << "nm could not read " KOLMAR_BASE_LIBRARY;

    // Helpers of the definition reader, and Qt's inline and template code that the library merely compiled:
    // with default visibility every one of them was part of the plug-in interface.
    for (const char *prefix : {"TkoJsonObject::", "koFindFunctionClass(", "koCreateLink(", "koReadCount(",
                               "QArrayDataPointer<", "QList<", "QHash<", "QString::", "QtPrivate::"})
        EXPECT_FALSE(anyStartsWith(names, QString::fromLatin1(prefix))) << prefix;

    // With default visibility the library exported 784 symbols; its interface is a little over 400.
    EXPECT_LT(names.size(), 550);
}
