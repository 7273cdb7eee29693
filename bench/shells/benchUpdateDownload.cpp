// The auto-update's download of a 200 MB file from a local HTTP server process, streamed to disk with its size and
// SHA-256 checked, against the same download by a plain QNetworkAccessManager writing to a file. The counter
// "rss_growth_MB" is the largest growth of the resident memory during the transfer: it stays flat (a few MB)
// however large the file.
#include "koTestHttpProcess.h"

#include <koUpdateDownload.h>

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr qint64 FileSize = qint64(200) * 1024 * 1024;

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// The served folder with the file, its digest and the server process, made once.
struct Site
{
    QTemporaryDir served;
    QTemporaryDir target;
    QByteArray sha256;
    std::unique_ptr<TestHttpProcess> server;

    Site()
    {
        QFile file(served.filePath(QStringLiteral("big.bin")));
        file.open(QIODevice::WriteOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char((i * 131 + 7) & 0xff);
        for (qint64 written = 0; written < FileSize; written += chunk.size()) {
            chunk[0] = char(written >> 20);
            file.write(chunk);
            hash.addData(chunk);
        }
        sha256 = hash.result();
        server = TestHttpProcess::Serve(served.path());
    }
    QUrl url() const { return QUrl(server->BaseUrl() + QStringLiteral("/big.bin")); }
};

Site &site()
{
    static Site instance;
    return instance;
}

void BM_PlainQtDownloadToFile(benchmark::State &state)
{
    Site &s = site();
    long growth = 0;
    for (auto _ : state) {
        QNetworkAccessManager manager;
        QFile file(s.target.filePath(QStringLiteral("plain.bin")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const long before = residentKb();
        QNetworkReply *reply = manager.get(QNetworkRequest(s.url()));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::readyRead, [&] {
            file.write(reply->readAll());
            growth = std::max(growth, residentKb() - before);
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        file.write(reply->readAll());
        file.close();
        if (file.size() != FileSize)
            state.SkipWithError("incomplete download");
        reply->deleteLater();
    }
    state.counters["rss_growth_MB"] = double(growth) / 1024.0;
    state.SetBytesProcessed(state.iterations() * FileSize);
}
BENCHMARK(BM_PlainQtDownloadToFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateDownloaderVerified(benchmark::State &state)
{
    Site &s = site();
    long growth = 0;
    for (auto _ : state) {
        TkoUpdateDownloader downloader;
        const long before = residentKb();
        downloader.OnWork = [&](qint64) { growth = std::max(growth, residentKb() - before); };
        QString error;
        if (!downloader.Download(s.url(), s.target.filePath(QStringLiteral("update.bin")), FileSize, s.sha256, error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["rss_growth_MB"] = double(growth) / 1024.0;
    state.SetBytesProcessed(state.iterations() * FileSize);
}
BENCHMARK(BM_UpdateDownloaderVerified)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
