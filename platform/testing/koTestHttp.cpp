// The network of the download tests and benchmarks: a small HTTP file server and an HTTP proxy (CONNECT and forwarding), each a process
// of its own on a free local port, printed as "PORT <n>" on the first line of standard output.
//
//   kolmarTestHttp serve <folder> [<KB per 10 ms>]
//                                          serves the files of the folder (GET), streamed from disk, at full
//                                          speed or throttled
//   kolmarTestHttp serve-tls <folder> <certificate.pem> <key.pem>
//                                          the same over HTTPS with that certificate and key
//   kolmarTestHttp proxy [<user:password>] a proxy; with credentials it asks for basic authorization (407)
//
// The proxy prints "VIA <request line>" for every request it passed on, so that a test can see it was used.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

// Limit on a request head that has not yet reached its blank line; a client that sends more than
// this without ending the head is aborted.
constexpr qint64 MaxHeader = 64 * 1024;
// Read size for file data. File data is queued only while fewer than 4 * Chunk = 1 MiB bytes still
// wait in the socket, so memory stays bounded with a slow client.
constexpr qint64 Chunk = 256 * 1024;

// Flushes at once, so the parent reading the pipe sees a "PORT", "VIA" or "DENIED" line without
// waiting for a buffer to fill.
void say(const QByteArray &aLine)
{
    std::fwrite(aLine.constData(), 1, size_t(aLine.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Reads the request head of a client; calls aDone with the head (without the blank line) and what followed it.
template <class Done>
void readHead(QTcpSocket *aSocket, Done aDone)
{
    // The buffer and the handled flag are shared by every run of the readyRead handler and outlive
    // this call. Once the head is handed on, later readyRead signals leave the data in the socket
    // for whatever aDone connected, such as pipe.
    auto buffer = std::make_shared<QByteArray>();
    auto handled = std::make_shared<bool>(false);
    QObject::connect(aSocket, &QTcpSocket::readyRead, aSocket, [aSocket, buffer, handled, aDone] {
        if (*handled)
            return;
        buffer->append(aSocket->readAll());
        // Example: "GET /a HTTP/1.1\r\nHost: x\r\n\r\nabc" gives the head up to the blank line,
        // and "abc" from end + 4 onward as the rest.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer->size() > MaxHeader)
                aSocket->abort();
            return;
        }
        *handled = true;
        aDone(buffer->left(end), buffer->mid(end + 4));
    });
}

void reply(QTcpSocket *aSocket, const QByteArray &aStatus, const QByteArray &aExtra = {})
{
    // Every reply has an empty body and Connection: close. aExtra must end in CRLF itself, because
    // the final CRLF here only ends the header block.
    aSocket->write("HTTP/1.1 " + aStatus + "\r\nContent-Length: 0\r\nConnection: close\r\n" + aExtra + "\r\n");
    aSocket->disconnectFromHost();
}

void serveFile(QTcpSocket *aSocket, const QString &aRoot, int aThrottleKb, const QByteArray &aHead)
{
    // Only the first line is read. For "GET /dir/a.bin?x=1 HTTP/1.1" the parts are method, target
    // and version; fewer than three parts, or any method other than GET or HEAD, gets 405.
    const QList<QByteArray> request = aHead.split('\n').first().trimmed().split(' ');
    if (request.size() < 3 || (request[0] != "GET" && request[0] != "HEAD")) {
        reply(aSocket, "405 Method Not Allowed");
        return;
    }
    // QUrl drops the query, cleanPath folds "." and ".." parts, and mid(1) strips the leading
    // slash. So "/dir/./a.bin?x=1" becomes "dir/a.bin", and a bare "/" becomes empty and gets 404.
    const QString path = QUrl(QString::fromLatin1(request[1])).path();
    const QString relative = QDir::cleanPath(path).mid(1);
    if (relative.isEmpty() || relative.startsWith(QLatin1String("..")) || QFileInfo(relative).isAbsolute()) {
        reply(aSocket, "404 Not Found");
        return;
    }
    auto file = std::make_shared<QFile>(QDir(aRoot).filePath(relative));
    // A folder and a file that cannot be opened both answer 404.
    if (!QFileInfo(file->fileName()).isFile() || !file->open(QIODevice::ReadOnly)) {
        reply(aSocket, "404 Not Found");
        return;
    }
    // Content-Length is the file size at opening and is sent before any data; HEAD gets the same
    // head with no body.
    aSocket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                   + QByteArray::number(file->size()) + "\r\nConnection: close\r\n\r\n");
    if (request[0] == "HEAD") {
        aSocket->disconnectFromHost();
        return;
    }
    // Closes the socket only once the whole file has been queued. After the file is closed, the
    // isOpen check makes later calls do nothing.
    auto finish = [aSocket, file] {
        if (file->atEnd() && file->isOpen()) {
            file->close();
            aSocket->disconnectFromHost();
        }
    };
    // Throttled mode reads and queues at most aThrottleKb KB every 10 ms; for example, 64 gives
    // about 6400 KB a second. While 4 * Chunk bytes still wait, a tick queues nothing, so a slow
    // client doesn't grow the buffer.
    if (aThrottleKb > 0) {
        // The timer is a child of the socket, so it is deleted with the socket on disconnect.
        auto *timer = new QTimer(aSocket);
        QObject::connect(timer, &QTimer::timeout, aSocket, [aSocket, file, finish, aThrottleKb, timer] {
            if (file->isOpen() && aSocket->bytesToWrite() < 4 * Chunk)
                aSocket->write(file->read(qint64(aThrottleKb) * 1024));
            finish();
            if (!file->isOpen())
                timer->stop();
        });
        timer->start(10);
        return;
    }
    // Unthrottled mode fills the socket in Chunk-sized reads up to the 4 * Chunk mark and refills
    // on each bytesWritten, so the file streams from disk without being held whole in memory.
    auto pump = [aSocket, file, finish] {
        while (aSocket->bytesToWrite() < 4 * Chunk && !file->atEnd())
            aSocket->write(file->read(Chunk));
        finish();
    };
    QObject::connect(aSocket, &QTcpSocket::bytesWritten, aSocket, pump);
    // The first fill happens now, queued right after the head; later fills follow bytesWritten.
    pump();
}

// Passes bytes both ways until either side closes.
void pipe(QTcpSocket *aClient, QTcpSocket *aUpstream)
{
    // Each direction forwards whatever is readable as it arrives. When upstream ends, what it
    // still holds is passed on before the client is closed, and a client that leaves closes
    // upstream.
    QObject::connect(aClient, &QTcpSocket::readyRead, aUpstream, [aClient, aUpstream] { aUpstream->write(aClient->readAll()); });
    QObject::connect(aUpstream, &QTcpSocket::readyRead, aClient, [aClient, aUpstream] { aClient->write(aUpstream->readAll()); });
    QObject::connect(aUpstream, &QTcpSocket::disconnected, aClient, [aClient, aUpstream] {
        aClient->write(aUpstream->readAll());
        aClient->disconnectFromHost();
    });
    QObject::connect(aClient, &QTcpSocket::disconnected, aUpstream, [aUpstream] { aUpstream->disconnectFromHost(); });
}

void proxyRequest(QTcpSocket *aClient, const QByteArray &aCredentials, const QByteArray &aHead, const QByteArray &aRest)
{
    // Trimming also drops the CR of each CRLF, so header names can be matched by prefix after
    // lowering.
    QList<QByteArray> lines = aHead.split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    const QList<QByteArray> request = lines.first().split(' ');
    if (request.size() < 3) {
        reply(aClient, "400 Bad Request");
        return;
    }
    // With credentials set, a Proxy-Authorization header must equal "Basic " plus the base64 of
    // "user:password", taken either as the UTF-8 bytes or as the Latin-1 bytes of that text;
    // without a match the client gets 407 with a Basic challenge.
    if (!aCredentials.isEmpty()) {
        bool authorized = false;
        for (const QByteArray &line : lines)
            if (line.toLower().startsWith("proxy-authorization:")) {
                // Clients send the credentials in UTF-8 when the challenge names it, older ones in Latin-1.
                const QByteArray given = line.mid(line.indexOf(':') + 1).trimmed();
                authorized = given == "Basic " + aCredentials.toBase64()
                             || given == "Basic " + QString::fromUtf8(aCredentials).toLatin1().toBase64();
            }
        if (!authorized) {
            // A DENIED line lets a test see a refused request, as a VIA line shows one that was
            // passed on.
            say("DENIED " + lines.first());
            reply(aClient, "407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"kolmar\", charset=\"UTF-8\"\r\n");
            return;
        }
    }
    say("VIA " + lines.first());
    // The upstream socket is a child of the client, so it is deleted when the client socket
    // deletes itself.
    auto *upstream = new QTcpSocket(aClient);
    if (request[0] == "CONNECT") {
        // A CONNECT target is "host:port"; when the port is missing, toUInt gives 0.
        const QList<QByteArray> target = request[1].split(':');
        // The 200 is sent only once upstream is reached. Bytes the client sent after its head,
        // such as the start of a TLS handshake, go upstream first, and then the two sockets are
        // piped as plain bytes.
        QObject::connect(upstream, &QTcpSocket::connected, aClient, [aClient, upstream, aRest] {
            aClient->write("HTTP/1.1 200 Connection established\r\n\r\n");
            upstream->write(aRest);
            pipe(aClient, upstream);
        });
        upstream->connectToHost(QString::fromLatin1(target.value(0)), quint16(target.value(1).toUInt()));
    } else {
        const QUrl url(QString::fromLatin1(request[1]));
        QByteArray head = request[0] + ' ' + url.path(QUrl::FullyEncoded).toLatin1()
                          + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toLatin1() : QByteArray()) + ' '
                          + request[2] + "\r\n";
        // Headers are copied except blank lines and the Proxy-*, Connection and Keep-Alive ones,
        // so the proxy credentials are not passed upstream.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray lower = lines[i].toLower();
            if (lines[i].isEmpty() || lower.startsWith("proxy-") || lower.startsWith("connection:")
                || lower.startsWith("keep-alive:"))
                continue;
            head += lines[i] + "\r\n";
        }
        // Connection: close makes upstream end its response by closing, which pipe passes on to
        // the client as the end.
        head += "Connection: close\r\n\r\n";
        QObject::connect(upstream, &QTcpSocket::connected, aClient, [aClient, upstream, head, aRest] {
            upstream->write(head + aRest);
            pipe(aClient, upstream);
        });
        // port(80) is used when the URL names no port.
        upstream->connectToHost(url.host(), quint16(url.port(80)));
    }
    // If upstream cannot be reached, the client is answered with 502.
    QObject::connect(upstream, &QTcpSocket::errorOccurred, aClient, [aClient](QAbstractSocket::SocketError) {
        reply(aClient, "502 Bad Gateway");
    });
}

} // namespace

int main(int argc, char **argv)
{
    // A test that dies (a crash, a timeout) takes its server with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    // Everything except proxy serves files. Only plain serve reads a throttle, from the third
    // argument, where a missing value or a non-number gives 0, which means full speed.
    const bool tls = mode == QLatin1String("serve-tls");
    if (mode != QLatin1String("serve") && mode != QLatin1String("proxy") && !tls) {
        std::fprintf(stderr, "usage: kolmarTestHttp serve <folder> [<KB per 10 ms>] | serve-tls <folder> <certificate> "
                             "<key> | proxy [<user:password>]\n");
        return 2;
    }
    const bool serve = mode != QLatin1String("proxy");
    const QString root = args.value(2);
    const int throttleKb = mode == QLatin1String("serve") ? args.value(3).toInt() : 0;
    // For proxy, the second argument holds the credentials; an empty one means no authorization is
    // asked for.
    const QByteArray credentials = mode == QLatin1String("proxy") ? args.value(2).toUtf8() : QByteArray();
    std::unique_ptr<QTcpServer> server;
    if (tls) {
        QFile certificateFile(args.value(3));
        QFile keyFile(args.value(4));
        if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the certificate or the key\n");
            return 1;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.readAll(), QSsl::Pem);
        const QByteArray keyData = keyFile.readAll();
        // The key is tried as EC first and then as RSA; if both fail it stays null and start-up
        // stops.
        QSslKey key(keyData, QSsl::Ec, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyData, QSsl::Rsa, QSsl::Pem);
        if (chain.isEmpty() || key.isNull()) {
            std::fprintf(stderr, "no certificate or key in the files given\n");
            return 1;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(chain);
        configuration.setPrivateKey(key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients bring no certificate
        auto sslServer = std::make_unique<QSslServer>();
        sslServer->setSslConfiguration(configuration);
        // A client that starts a handshake but doesn't finish it within 10 s is dropped.
        sslServer->setHandshakeTimeout(10000);
        server = std::move(sslServer);
    } else {
        server = std::make_unique<QTcpServer>();
    }
    // Takes every queued connection each time the signal fires. Each socket deletes itself on
    // disconnect, together with its children, such as the upstream socket and the throttle timer.
    auto accept = [&] {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            readHead(socket, [socket, serve, root, throttleKb, credentials](const QByteArray &aHead,
                                                                          const QByteArray &aRest) {
                if (serve)
                    serveFile(socket, root, throttleKb, aHead);
                else
                    proxyRequest(socket, credentials, aHead, aRest);
            });
        }
    };
    // An encrypted connection is handed over only once its handshake is done.
    QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, server.get(), accept);
    // Port 0 lets the system pick a free port on the loopback address. The port is read back for
    // the PORT line, which the parent waits for before it connects.
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server->errorString()));
        return 1;
    }
    say("PORT " + QByteArray::number(server->serverPort()));
    return app.exec();
}
