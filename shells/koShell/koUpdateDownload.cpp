/*
 * Downloads update files over HTTP(S) with Qt's network manager, waiting synchronously in a local
 * event loop. Run makes one GET, hands each received chunk to a callback that may stop the
 * transfer, reports progress through OnWorkBegin and OnWork, and turns the outcome into one
 * message. Fetch collects a bounded answer in memory. Download streams into a QSaveFile while
 * hashing and commits only when size and SHA-256 match, and VerifyFile rechecks a file already on
 * disk. SetProxy and SetCaCertificates affect later requests, and Abort stops the running
 * transfer.
 */
#include "koUpdateDownload.h"

#include "koResStrUpdate.h"
#include "koShellText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <koSystemText.h>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

namespace {

// What one read takes from the socket; Qt buffers no more than this ahead.
constexpr qint64 ReadBufferSize = 256 * 1024;

QString shownName(const QUrl &aUrl)
{
    // User name and password in the URL are left out of every message.
    return aUrl.toDisplayString(QUrl::RemoveUserInfo);
}

// Why a certificate was not trusted, in words for the administrator (the first reason found).
QString certificateReason(const QList<QSslError> &aErrors)
{
    for (const QSslError &error : aErrors) {
        switch (error.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
            return koShellText(_STR_UPD_CertSelfSigned);
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
        case QSslError::CertificateRejected:
            return koShellText(_STR_UPD_CertUnknownIssuer);
        case QSslError::CertificateExpired:
            return koShellText(_STR_UPD_CertExpired);
        case QSslError::CertificateNotYetValid:
            return koShellText(_STR_UPD_CertNotYetValid);
        case QSslError::HostNameMismatch:
            return koShellText(_STR_UPD_CertHostMismatch);
        case QSslError::CertificateRevoked:
            return koShellText(_STR_UPD_CertRevoked);
        default:
            break;
        }
    }
    return koShellText(_STR_UPD_CertOther);
}

// The reason of a failed transfer in Czech where the cause is a common one; Qt's own text otherwise.
QString networkReason(QNetworkReply::NetworkError aError, const QList<QSslError> &aSslErrors, const QString &aText)
{
    switch (aError) {
    case QNetworkReply::SslHandshakeFailedError:
        return aSslErrors.isEmpty() ? koShellText(_STR_UPD_TlsFailed)
                                    : koShellText(_STR_UPD_Untrusted).arg(certificateReason(aSslErrors));
    case QNetworkReply::ConnectionRefusedError:
        return koShellText(_STR_UPD_ConnectionRefused);
    case QNetworkReply::HostNotFoundError:
        return koShellText(_STR_UPD_HostNotFound);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
    // OperationCanceledError also arises when the request's transfer timeout fires; Run recognises
    // a user's Abort through m_aborted before reaching here.
    case QNetworkReply::OperationCanceledError: // the transfer timeout (a cancel by the user is told apart before)
        return koShellText(_STR_UPD_TimedOut);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return koShellText(_STR_UPD_ProxyRefused);
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return koShellText(_STR_UPD_ProxyAuth);
    case QNetworkReply::ProxyNotFoundError:
        return koShellText(_STR_UPD_ProxyNotFound);
    default:
        return koCzechSystemText(aText);
    }
}

} // namespace

TkoUpdateDownloader::TkoUpdateDownloader(QObject *aParent)
    : QObject(aParent)
    , m_manager(new QNetworkAccessManager(this))
{
    // Without this the manager would use the application's proxy; downloads go direct until
    // SetProxy sets one.
    m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

TkoUpdateDownloader::~TkoUpdateDownloader()
{
    Abort();
}

void TkoUpdateDownloader::SetProxy(const TkoUpdateProxy &aProxy)
{
    // A proxy that is switched on but has a blank server falls back to a direct connection.
    if (!aProxy.UseProxy || aProxy.Server.trimmed().isEmpty()) {
        m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, aProxy.Server.trimmed(), quint16(aProxy.Port));
    if (aProxy.Authenticate) {
        // Qt writes basic credentials in Latin-1, where a Czech letter becomes "?". Proxies read them in UTF-8
        // (and ask for it in their challenge): each character here carries one byte of the UTF-8 form, which
        // the Latin-1 writing gives back unchanged.
        proxy.setUser(QString::fromLatin1(aProxy.UserName.toUtf8()));
        proxy.setPassword(QString::fromLatin1(aProxy.Password.toUtf8()));
    }
    m_manager->setProxy(proxy);
}

void TkoUpdateDownloader::SetCaCertificates(const QList<QSslCertificate> &aCertificates)
{
    if (aCertificates.isEmpty()) {
        // An empty list drops the custom configuration, so later requests use Qt's default with
        // the system authorities only.
        m_ssl.reset();
        return;
    }
    // The default configuration is copied and extended, so the system's authorities stay trusted
    // beside the added ones.
    auto configuration = std::make_shared<QSslConfiguration>(QSslConfiguration::defaultConfiguration());
    configuration->addCaCertificates(aCertificates);
    m_ssl = configuration;
}

void TkoUpdateDownloader::Abort()
{
    // The flag is set even when no transfer runs, but Run clears it at its start, so an Abort
    // before Run has no effect.
    m_aborted = true;
    if (m_reply)
        m_reply->abort();
}

bool TkoUpdateDownloader::Run(const QUrl &aUrl,
                              const std::function<bool(const QByteArray &aChunk, QString &aError)> &aChunk,
                              QString &aError)
{
    m_aborted = false;
    QNetworkRequest request(aUrl);
    // The headers and cache attributes send every request to the server, so a cached copy of a
    // definition or file is never taken.
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects are followed except those from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_timeout);
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);

    QNetworkReply *reply = m_manager->get(request);
    // m_reply lets Abort reach this reply while the loop runs, for example when it is called from
    // a progress callback.
    m_reply = reply;
    // The bounded read buffer keeps Qt from holding a whole large file in memory before drain
    // reads it.
    reply->setReadBufferSize(ReadBufferSize);
    QString chunkError;
    bool begun = false;
    qint64 received = 0;
    QList<QSslError> sslErrors;
    QEventLoop loop;
    // Certificate errors are only noted for the message: the handshake fails on them.
    connect(reply, &QNetworkReply::sslErrors, &loop, [&sslErrors](const QList<QSslError> &aErrors) { sslErrors = aErrors; });
    // drain reports the work size once, on the first data or at the end: the Content-Length value,
    // or -1 when the server sent none. It then passes chunks of at most ReadBufferSize to aChunk
    // until none are left or the callback fails, aborting the reply in that case. Finally it
    // reports the running total.
    auto drain = [&] {
        if (!begun) {
            begun = true;
            if (OnWorkBegin)
                OnWorkBegin(reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                                ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                : -1);
        }
        while (reply->bytesAvailable() > 0 && chunkError.isEmpty()) {
            const QByteArray chunk = reply->read(ReadBufferSize);
            if (chunk.isEmpty())
                break;
            received += chunk.size();
            if (!aChunk(chunk, chunkError)) {
                reply->abort();
                return;
            }
        }
        if (OnWork)
            OnWork(received);
    };
    connect(reply, &QNetworkReply::readyRead, &loop, drain);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished would not emit finished again, so the loop is skipped.
    if (!reply->isFinished())
        loop.exec();
    // Data still unread when finished arrives is drained here, and an empty successful answer
    // still gets OnWorkBegin and OnWork.
    if (chunkError.isEmpty() && reply->error() == QNetworkReply::NoError)
        drain();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // m_reply is cleared before deleteLater so that a later Abort never touches the reply being
    // deleted.
    m_reply = nullptr;
    reply->deleteLater();

    QString reason;
    // The order of checks picks a single reason. A callback's own message comes first, then a
    // user's cancel (which also shows as an error), then proxy authentication. After those come
    // HTTP status 400 or more, other network errors, and finally any status other than 200.
    // Example: a 404 gives the status text with 404.
    if (!chunkError.isEmpty())
        reason = chunkError;
    else if (m_aborted)
        reason = koShellText(_STR_UPD_Cancelled);
    else if (status == 407 || error == QNetworkReply::ProxyAuthenticationRequiredError)
        reason = koShellText(_STR_UPD_ProxyAuth);
    else if (error != QNetworkReply::NoError)
        reason = status >= 400 ? koShellText(_STR_UPD_HttpStatus).arg(status) : networkReason(error, sslErrors, errorText);
    else if (status != 200)
        reason = koShellText(_STR_UPD_HttpStatus).arg(status);
    if (reason.isEmpty())
        return true;
    aError = koShellText(_STR_UPD_DownloadFailed).arg(shownName(aUrl), reason);
    return false;
}

bool TkoUpdateDownloader::Fetch(const QUrl &aUrl, qint64 aMaxSize, QByteArray &aData, QString &aError)
{
    aData.clear();
    return Run(
        aUrl,
        [&](const QByteArray &aChunk, QString &aChunkError) {
            // The check runs before appending, so aData never exceeds aMaxSize; on overflow it is
            // cleared and the caller gets no partial answer.
            if (aData.size() + aChunk.size() > aMaxSize) {
                aChunkError = koShellText(_STR_UPD_TooLong).arg(aMaxSize);
                aData.clear();
                return false;
            }
            aData.append(aChunk);
            return true;
        },
        aError);
}

bool TkoUpdateDownloader::Download(const QUrl &aUrl, const QString &aTarget, qint64 aSize, const QByteArray &aSha256,
                                   QString &aError)
{
    const QString shown = QDir::toNativeSeparators(aTarget);
    // QSaveFile writes to a temporary file and replaces aTarget only on commit, so a failed or
    // rejected download leaves the existing file untouched.
    QSaveFile file(aTarget);
    if (!file.open(QIODevice::WriteOnly)) {
        aError = koShellText(_STR_UPD_FileUnwritable).arg(shown, file.errorString());
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 written = 0;
    const bool downloaded = Run(
        aUrl,
        [&](const QByteArray &aChunk, QString &aChunkError) {
            // More than the signed size is refused at once: nothing unbounded reaches the disk.
            if (written + aChunk.size() > aSize) {
                aChunkError = koShellText(_STR_UPD_TooLong).arg(aSize);
                return false;
            }
            if (file.write(aChunk) != aChunk.size()) {
                aChunkError = koShellText(_STR_UPD_FileUnwritable).arg(shown, file.errorString());
                return false;
            }
            hash.addData(aChunk);
            written += aChunk.size();
            return true;
        },
        aError);
    if (!downloaded) {
        file.cancelWriting();
        return false;
    }
    // An answer shorter than the signed size ends without a network error, so it is caught here.
    if (written != aSize) {
        file.cancelWriting();
        aError = koShellText(_STR_UPD_SizeMismatch).arg(shownName(aUrl)).arg(written).arg(aSize);
        return false;
    }
    // The digest covers exactly the bytes written, so a match vouches for what commit puts in
    // place.
    if (hash.result() != aSha256) {
        file.cancelWriting();
        aError = koShellText(_STR_UPD_DigestMismatch).arg(shownName(aUrl));
        return false;
    }
    if (!file.commit()) {
        aError = koShellText(_STR_UPD_FileUnwritable).arg(shown, file.errorString());
        return false;
    }
    return true;
}

bool TkoUpdateDownloader::VerifyFile(const QString &aFileName, qint64 aSize, const QByteArray &aSha256, QString &aError)
{
    const QString shown = QDir::toNativeSeparators(aFileName);
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        aError = koShellText(_STR_UPD_FileUnreadable).arg(shown, file.errorString());
        return false;
    }
    // The size is compared before reading, so a file of the wrong length is never hashed.
    if (file.size() != aSize) {
        aError = koShellText(_STR_UPD_SizeMismatch).arg(shown).arg(file.size()).arg(aSize);
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(ReadBufferSize);
        // An empty chunk without an error just lets atEnd end the loop; only a read error stops
        // the check.
        if (chunk.isEmpty() && file.error() != QFile::NoError) {
            aError = koShellText(_STR_UPD_FileUnreadable).arg(shown, file.errorString());
            return false;
        }
        hash.addData(chunk);
    }
    if (hash.result() != aSha256) {
        aError = koShellText(_STR_UPD_DigestMismatch).arg(shown);
        return false;
    }
    return true;
}
