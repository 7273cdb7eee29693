#pragma once

#include "koShellExport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSslCertificate;
class QSslConfiguration;

// The proxy of the update's downloads (the wizard's first page).
struct KOSHELL_EXPORT TkoUpdateProxy
{
    bool UseProxy = false;
    QString Server;
    int Port = 0;
    bool Authenticate = false;
    QString UserName;
    QString Password;
};

// Downloads of the auto-update over HTTP and HTTPS, through the proxy when one is set. Requests ask for no
// caching. Work runs on the calling thread: the call processes events until the transfer ends (the window
// stays responsive and its Cancel can call Abort).
//
// A file streams to disk through a small read buffer (memory stays flat however large the file) into a
// temporary file beside the target; it replaces the target only when its size and SHA-256 digest are the ones
// the signed definition gives. Nothing of a refused download is left behind.
class KOSHELL_EXPORT TkoUpdateDownloader : public QObject
{
    Q_OBJECT

public:
    explicit TkoUpdateDownloader(QObject *aParent = nullptr);
    ~TkoUpdateDownloader() override;

    void SetProxy(const TkoUpdateProxy &aProxy);
    // Certification authorities trusted for HTTPS besides the system's own (the installation's setting);
    // the server's certificate is always verified.
    void SetCaCertificates(const QList<QSslCertificate> &aCertificates);
    // Milliseconds without any data after which a transfer fails (30 s by default).
    void SetTransferTimeout(int aMilliseconds) { m_timeout = aMilliseconds; }

    // Fetches a small document into memory; an answer larger than aMaxSize is refused.
    bool Fetch(const QUrl &aUrl, qint64 aMaxSize, QByteArray &aData, QString &aError);
    // Downloads into aTarget (replaced only on success).
    bool Download(const QUrl &aUrl, const QString &aTarget, qint64 aSize, const QByteArray &aSha256, QString &aError);
    // Checks a file on disk against the size and digest, reading it in small pieces.
    static bool VerifyFile(const QString &aFileName, qint64 aSize, const QByteArray &aSha256, QString &aError);

    // Ends the running transfer; the call that runs it fails with "přerušeno".
    void Abort();
    bool Aborted() const { return m_aborted; }

    // Work begin (the announced size, -1 when unknown) and work (the bytes received so far).
    std::function<void(qint64 aTotal)> OnWorkBegin;
    std::function<void(qint64 aReceived)> OnWork;

private:
    // Runs the request until it ends; aChunk takes every piece read (false stops the transfer with aError).
    bool Run(const QUrl &aUrl, const std::function<bool(const QByteArray &aChunk, QString &aError)> &aChunk,
             QString &aError);

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<QSslConfiguration> m_ssl;
    int m_timeout = 30000;
    bool m_aborted = false;
};
