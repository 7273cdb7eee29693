#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>

namespace {

// Reads a `T` at `offset` of `image`; false when it lies outside.
template <typename T>
bool readAt(const QByteArray &image, quint64 offset, T &out)
{
    if (offset > quint64(image.size()) || quint64(image.size()) - offset < sizeof(T))
        return false;
    std::memcpy(&out, image.constData() + offset, sizeof(T));
    return true;
}

// The NEEDED entries of a 64-bit ELF shared library (the libraries the dynamic loader loads with it), read
// from its dynamic section; empty when the file is no such library.
QStringList neededLibraries(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray image = file.readAll();
    Elf64_Ehdr header;
    if (!readAt(image, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return {};
    auto section = [&](quint64 index, Elf64_Shdr &out) {
        return index < header.e_shnum && readAt(image, header.e_shoff + index * sizeof(Elf64_Shdr), out);
    };
    QStringList needed;
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr dynamic, strings;
        if (!section(i, dynamic) || dynamic.sh_type != SHT_DYNAMIC || !section(dynamic.sh_link, strings))
            continue;
        for (quint64 at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            if (!readAt(image, dynamic.sh_offset + at, entry) || entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag != DT_NEEDED || entry.d_un.d_val >= strings.sh_size)
                continue;
            const quint64 start = strings.sh_offset + entry.d_un.d_val;
            if (start >= quint64(image.size()))
                continue;
            needed << QString::fromLatin1(image.constData() + start,
                                          qstrnlen(image.constData() + start, uint(image.size() - start)));
        }
    }
    return needed;
}

// The SQL layer sits on the data layer and the engines' client libraries: of the system's own libraries
// (those built beside it) it loads libkoData alone, never the module SDK or anything above it.
TEST(SqlLayering, TheBuiltLibraryLoadsNoLibraryOfTheSystemButTheDataLayer)
{
    const QString library = QStringLiteral(KOLMAR_SQL_LIBRARY);
    const QStringList needed = neededLibraries(library);
    ASSERT_TRUE(needed.contains(QStringLiteral("libkoData.so"))) << "NEEDED of " << qPrintable(library) << ": "
                                                                 << qPrintable(needed.join(", "));
    EXPECT_TRUE(needed.contains(QStringLiteral("libsqlite3.so.0")));
    const QString folder = QFileInfo(library).absolutePath();
    for (const QString &name : needed) {
        EXPECT_FALSE(name.startsWith(QLatin1String("libKolmarBase"))) << qPrintable(name);
        if (name != QLatin1String("libkoData.so")) {
            EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + name))
                << "libkoSql needs " << qPrintable(name) << ", a library of the system above the SQL layer";
        }
    }
}

TEST(SqlLayering, AFileThatIsNoLibraryHasNoNeededEntries)
{
    EXPECT_TRUE(neededLibraries(QStringLiteral(KOLMAR_SQL_TEST_SOURCE)).isEmpty());
    EXPECT_TRUE(neededLibraries(QStringLiteral("/nonexistent/libkoSql.so")).isEmpty());
}

} // namespace
