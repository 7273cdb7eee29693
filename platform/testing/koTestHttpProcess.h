#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// A local HTTP file server or proxy of the test support (program kolmarTestHttp) in a process of its own,
// stopped (by its process id) when this object goes.
class TestHttpProcess
{
public:
    // Serves the files of the folder; aThrottleKb > 0 sends at most that many KB every 10 ms.
    static std::unique_ptr<TestHttpProcess> Serve(const QString &aFolder, int aThrottleKb = 0);
    // Serves the files of the folder over HTTPS with the certificate (PEM, the chain) and its private key (PEM).
    static std::unique_ptr<TestHttpProcess> ServeTls(const QString &aFolder, const QString &aCertificate,
                                                     const QString &aKey);
    // A proxy; with "user:password" it asks for basic authorization.
    static std::unique_ptr<TestHttpProcess> Proxy(const QString &aCredentials = QString());
    ~TestHttpProcess();

    bool Started() const { return m_port != 0; }
    quint16 Port() const { return m_port; }
    QString BaseUrl() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port);
    }
    // What the process printed after its port (the proxy's "VIA ..." lines), read now.
    QStringList Output();

private:
    explicit TestHttpProcess(const QStringList &aArguments);

    QProcess m_process;
    quint16 m_port = 0;
    bool m_tls = false;
    QByteArray m_output;
};
