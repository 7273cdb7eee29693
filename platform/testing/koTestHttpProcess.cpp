/*
 * Starts the kolmarTestHttp helper as a child process and learns its port from the "PORT <n>" line
 * the helper prints first. A port of zero means the start failed, and Started() then reports
 * false. Anything printed after that line collects in m_output, which Output() splits into
 * non-empty lines.
 */
#include "koTestHttpProcess.h"

#include <QDeadlineTimer>

TestHttpProcess::TestHttpProcess(const QStringList &aArguments)
{
    m_process.setProgram(QStringLiteral(KOLMAR_TEST_HTTP_PROGRAM));
    m_process.setArguments(aArguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    // Waits up to 10 s, in reads of up to 200 ms, for the first full line, and stops early if the
    // process exits.
    QDeadlineTimer deadline(10000);
    while (!m_output.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        m_output += m_process.readAllStandardOutput();
    }
    const qsizetype end = m_output.indexOf('\n');
    if (end < 0 || !m_output.startsWith("PORT "))
        return;
    // For example, "PORT 43117\n" gives 43117 from the text after the five-character prefix; the
    // rest is kept for Output().
    m_port = quint16(m_output.mid(5, end - 5).trimmed().toUInt());
    m_output = m_output.mid(end + 1);
}

TestHttpProcess::~TestHttpProcess()
{
    // Asks the process to stop with terminate first, and kills it if it has not exited within 5 s.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

std::unique_ptr<TestHttpProcess> TestHttpProcess::Serve(const QString &aFolder, int aThrottleKb)
{
    QStringList arguments{QStringLiteral("serve"), aFolder};
    if (aThrottleKb > 0)
        arguments.append(QString::number(aThrottleKb));
    return std::unique_ptr<TestHttpProcess>(new TestHttpProcess(arguments));
}

std::unique_ptr<TestHttpProcess> TestHttpProcess::ServeTls(const QString &aFolder, const QString &aCertificate,
                                                          const QString &aKey)
{
    std::unique_ptr<TestHttpProcess> server(
        new TestHttpProcess({QStringLiteral("serve-tls"), aFolder, aCertificate, aKey}));
    // Only the scheme that BaseUrl returns depends on this flag.
    server->m_tls = true;
    return server;
}

std::unique_ptr<TestHttpProcess> TestHttpProcess::Proxy(const QString &aCredentials)
{
    QStringList arguments{QStringLiteral("proxy")};
    if (!aCredentials.isEmpty())
        arguments.append(aCredentials);
    return std::unique_ptr<TestHttpProcess>(new TestHttpProcess(arguments));
}

QStringList TestHttpProcess::Output()
{
    // Takes only what is already pending, without waiting, so a line printed a moment ago may not
    // be there yet.
    m_output += m_process.readAllStandardOutput();
    QStringList lines;
    for (const QByteArray &line : m_output.split('\n'))
        if (!line.trimmed().isEmpty())
            lines.append(QString::fromUtf8(line.trimmed()));
    return lines;
}
