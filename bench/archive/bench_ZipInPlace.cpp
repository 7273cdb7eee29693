#include <koZipArchive.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// A disguised archive ("ko" for "PK") of 64 MB, recognised (its version read) and its members read whole: read where it lies, with its first two
// bytes taken as "PK", against the baseline that restores a plain copy first and reads that. Both read the same
// members; the copy also writes the whole archive once more (bytes counted as "written").
namespace {

struct Archive
{
    QTemporaryDir dir;
    QString file;
    qint64 size = 0;

    Archive()
    {
        const QString plain = dir.filePath(QStringLiteral("a.zip"));
        {
            ZipWriter writer(plain);
            QByteArray noise(64 * 1024 * 1024, '\0');
            quint32 x = 2463534242u;
            for (char &c : noise) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                c = char(x);
            }
            writer.addData(QStringLiteral("sznTemFiles.nx1"), noise);
            writer.addData(QStringLiteral("Version.dat"), QByteArrayLiteral("1.20"));
            writer.finish();
        }
        file = dir.filePath(QStringLiteral("a.tem"));
        copyWithMagic(plain, file, "ko");
        QFile::remove(plain);
        size = QFile(file).size();
    }
};

Archive &archive()
{
    static Archive instance;
    return instance;
}

qint64 readAllMembers(ZipReader &aReader)
{
    qint64 bytes = 0;
    for (const QString &name : aReader.memberNames())
        bytes += aReader.readMember(name).size();
    return bytes;
}

void BM_ReadDisguisedInPlace(benchmark::State &aState)
{
    Archive &a = archive();
    for (auto _ : aState) {
        ZipReader reader(a.file, ZipReader::Limits(), true);
        benchmark::DoNotOptimize(readAllMembers(reader));
    }
    aState.counters["written"] = 0;
    aState.SetBytesProcessed(int64_t(aState.iterations()) * a.size);
}
BENCHMARK(BM_ReadDisguisedInPlace)->Unit(benchmark::kMillisecond);

void BM_ReadRestoredCopy(benchmark::State &aState)
{
    Archive &a = archive();
    const QString copy = a.dir.filePath(QStringLiteral("temp.zip"));
    for (auto _ : aState) {
        copyWithMagic(a.file, copy, "PK");
        {
            ZipReader reader(copy);
            benchmark::DoNotOptimize(readAllMembers(reader));
        }
        QFile::remove(copy);
    }
    aState.counters["written"] = double(a.size);
    aState.SetBytesProcessed(int64_t(aState.iterations()) * a.size);
}
BENCHMARK(BM_ReadRestoredCopy)->Unit(benchmark::kMillisecond);

// What the import wizard does for every key typed into its path field: open the archive and read its version.
void BM_RecogniseDisguisedInPlace(benchmark::State &aState)
{
    Archive &a = archive();
    for (auto _ : aState) {
        ZipReader reader(a.file, ZipReader::Limits(), true);
        benchmark::DoNotOptimize(reader.readMember(QStringLiteral("Version.dat")));
    }
    aState.counters["written"] = 0;
}
BENCHMARK(BM_RecogniseDisguisedInPlace)->Unit(benchmark::kMillisecond);

void BM_RecogniseRestoredCopy(benchmark::State &aState)
{
    Archive &a = archive();
    const QString copy = a.dir.filePath(QStringLiteral("temp.zip"));
    for (auto _ : aState) {
        copyWithMagic(a.file, copy, "PK");
        {
            ZipReader reader(copy);
            benchmark::DoNotOptimize(reader.readMember(QStringLiteral("Version.dat")));
        }
        QFile::remove(copy);
    }
    aState.counters["written"] = double(a.size);
}
BENCHMARK(BM_RecogniseRestoredCopy)->Unit(benchmark::kMillisecond);

} // namespace
