#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the warnings logged while it lives (one at a time), so that a test can check that a failure was
// logged; they still reach the previous handler.
class CapturedWarnings
{
public:
    CapturedWarnings() : m_previous(qInstallMessageHandler(&CapturedWarnings::handle)) { current() = this; }
    ~CapturedWarnings()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    CapturedWarnings(const CapturedWarnings &) = delete;
    CapturedWarnings &operator=(const CapturedWarnings &) = delete;

    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static CapturedWarnings *&current()
    {
        static CapturedWarnings *instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        CapturedWarnings *self = current();
        if (self && type == QtWarningMsg)
            self->m_lines.append(message);
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    QtMessageHandler m_previous;
    QStringList m_lines;
};
