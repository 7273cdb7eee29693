// Run by hand: build/bench/bench_image_library.
//
// Opening a folder of the image library that holds 300 twelve-megapixel photos (4000 x 3000 JPEG), through the
// library window on SQLite: the first time (every picture read from the database and decoded at thumbnail
// size) and again (the thumbnails kept from before), against decoding the same 300 photos at thumbnail size
// with QImageReader from memory (the same decoding work, without the database, the window and the cache).
// The photos are made and stored once, before any timing: 12 different photos, each
// stored 25 times (making 300 photos of that size takes minutes; decoding costs the same for a copy).
// BM_LibraryOpenOnAnotherFolder opens the window on an empty folder while the 300 photos lie in another one and
// reports how much the process grew (goal: under 20 MB; nothing of the other folder's pictures is read).
// rss_growth_MB and rss_kept_MB are the process's own memory (resident less file-backed pages: the database
// file's memory map, which the system takes back when it needs it) while the window is open and after it
// closed. Measured: the photo folder 17 MB (the 300 thumbnails, kept by design), 61 MB before each picture was
// read on its own and the heap given back; another folder 0-1 MB.
//
// Measured in one run (loaded machine): the first open 7.59 s against 5.28 s, 1.44x; the second open 94 ms.
#include <koModuleTestKit.h>
#include <koTestPictures.h>

#include <koApplicationServices.h>
#include <koThumbnailCache.h>

#include "frmTextAndMediaImages.h"
#include "koTextAndMediaUnit.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QTest>

namespace {

constexpr int PhotoCount = 300;
constexpr int DistinctPhotos = 12;

struct Library
{
    std::unique_ptr<TkoModuleTestKit> kit;
    QList<QByteArray> photos;
    bool ready = false;
};

Library &library()
{
    static Library lib;
    if (lib.kit)
        return lib;
    // The databases and the loaded modules go while the application object still exists.
    qAddPostRoutine([] { lib.kit.reset(); });
    lib.kit = std::make_unique<TkoModuleTestKit>(TestEngine::Sqlite, QStringLiteral("bimg"));
    if (!lib.kit->installPackages({QStringLiteral("koProgress.so"), QStringLiteral("koTextAndMedia.so")}).isEmpty())
        return lib;
    for (int i = 0; i < DistinctPhotos; ++i)
        lib.photos.append(koTestPhonePhoto(i));
    TkoCustomModule *module = lib.kit->module(QStringLiteral("koTextAndMedia"));
    koAppServices->QueryExec(module, QStringLiteral("INSERT INTO tamSznFolders (Nazev, ParentFolderID) VALUES (?, ?)"),
                             QVariantList{QStringLiteral("Fotografie"), -1});
    const auto folder = koAppServices->QueryOpen(module, QStringLiteral("SELECT MAX(ID) AS ID FROM tamSznFolders"));
    const int folderID = folder->FieldByName(QStringLiteral("ID"))->AsInteger();
    koAppServices->TransactionStart();
    for (int i = 0; i < PhotoCount; ++i)
        koAppServices->QueryExec(module,
                                 QStringLiteral("INSERT INTO tamSznImages (Nazev, DefaultWidth, DefaultHeight, FolderID, Image) "
                                                "VALUES (?, 300, 200, ?, ?)"),
                                 QVariantList{QStringLiteral("foto%1.jpg").arg(i, 3, 10, QLatin1Char('0')), folderID,
                                              lib.photos[i % DistinctPhotos]});
    koAppServices->TransactionCommit();
    lib.ready = true;
    return lib;
}

ThumbnailCache &thumbnails()
{
    return static_cast<TkoTextAndMedia *>(library().kit->module(QStringLiteral("koTextAndMedia")))->Thumbnails();
}

// The process's own resident memory in bytes: resident pages less those backed by files (the database file's
// memory map, which the system drops when it needs the memory, and the libraries).
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 2 ? (fields[1].toLongLong() - fields[2].toLongLong()) * 4096 : 0;
}

int openLibrary()
{
    TfrmTextAndMediaImages window;
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    return window.ImageEnMView->count();
}

// The baseline: the same 300 photos decoded from memory by QImageReader at thumbnail size (128 x 96, aspect
// kept), as the library decodes them: the reader's scaled size lets the JPEG decoder skip most of the work.
void BM_DecodeAtThumbnailSize(benchmark::State &aState)
{
    const Library &lib = library();
    if (!lib.ready) {
        aState.SkipWithError("the library could not be made");
        return;
    }
    const QSize box(128, 96);
    for (auto _ : aState) {
        qint64 pixels = 0;
        for (int i = 0; i < PhotoCount; ++i) {
            QBuffer buffer;
            buffer.setData(lib.photos[i % DistinctPhotos]);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            reader.setScaledSize(reader.size().scaled(box, Qt::KeepAspectRatio));
            pixels += reader.read().sizeInBytes();
        }
        benchmark::DoNotOptimize(pixels);
    }
}
BENCHMARK(BM_DecodeAtThumbnailSize)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LibraryFirstOpen(benchmark::State &aState)
{
    if (!library().ready) {
        aState.SkipWithError("the library could not be made");
        return;
    }
    qint64 growth = 0;
    qint64 kept = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        thumbnails().clear();
        const qint64 before = residentBytes();
        aState.ResumeTiming();
        {
            TfrmTextAndMediaImages window;
            window.show();
            (void)QTest::qWaitForWindowExposed(&window);
            if (window.ImageEnMView->count() != PhotoCount)
                aState.SkipWithError("not every photo got its thumbnail");
            growth = std::max(growth, residentBytes() - before);
        }
        kept = std::max(kept, residentBytes() - before);
    }
    aState.counters["rss_growth_MB"] = double(growth) / (1024 * 1024);
    aState.counters["rss_kept_MB"] = double(kept) / (1024 * 1024);
}
BENCHMARK(BM_LibraryFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LibrarySecondOpen(benchmark::State &aState)
{
    if (!library().ready) {
        aState.SkipWithError("the library could not be made");
        return;
    }
    openLibrary();
    for (auto _ : aState) {
        if (openLibrary() != PhotoCount)
            aState.SkipWithError("not every photo got its thumbnail");
    }
}
BENCHMARK(BM_LibrarySecondOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LibraryOpenOnAnotherFolder(benchmark::State &aState)
{
    if (!library().ready) {
        aState.SkipWithError("the library could not be made");
        return;
    }
    TkoCustomModule *module = library().kit->module(QStringLiteral("koTextAndMedia"));
    // The window opens on the first folder: the photos move into a second one for the time of the measurement.
    koAppServices->QueryExec(module, QStringLiteral("INSERT INTO tamSznFolders (Nazev, ParentFolderID) VALUES (?, ?)"),
                             QVariantList{QStringLiteral("Jinde"), -1});
    const auto ids = koAppServices->QueryOpen(module, QStringLiteral("SELECT MIN(ID) AS Prvni, MAX(ID) AS Druha FROM tamSznFolders"));
    const int first = ids->FieldByName(QStringLiteral("Prvni"))->AsInteger();
    const int second = ids->FieldByName(QStringLiteral("Druha"))->AsInteger();
    koAppServices->QueryExec(module, QStringLiteral("UPDATE tamSznImages SET FolderID = ? WHERE FolderID = ?"),
                             QVariantList{second, first});
    thumbnails().clear();
    qint64 growth = 0;
    for (auto _ : aState) {
        const qint64 before = residentBytes();
        TfrmTextAndMediaImages window;
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        QCoreApplication::processEvents();
        growth = std::max(growth, residentBytes() - before);
        if (window.ImageEnMView->count() != 0)
            aState.SkipWithError("the window did not open on the empty folder");
    }
    aState.counters["rss_growth_MB"] = double(growth) / (1024 * 1024);
    koAppServices->QueryExec(module, QStringLiteral("UPDATE tamSznImages SET FolderID = ? WHERE FolderID = ?"),
                             QVariantList{first, second});
    koAppServices->QueryExec(module, QStringLiteral("DELETE FROM tamSznFolders WHERE ID = ?"), QVariantList{second});
}
BENCHMARK(BM_LibraryOpenOnAnotherFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
