#include "koCrashHandler.h"

#include "koResStrShell.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <ctime>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;

// Prepared before any crash: the handler must not allocate.
char gReportPath[4096];
char gHeader[1024];
QString gReportFileName;
char gAltStack[64 * 1024];

void writeAll(int aFd, const char *aText, size_t aLength)
{
    while (aLength > 0) {
        const ssize_t written = ::write(aFd, aText, aLength);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        aText += written;
        aLength -= size_t(written);
    }
}

void writeText(int aFd, const char *aText)
{
    writeAll(aFd, aText, std::strlen(aText));
}

void writeNumber(int aFd, long aNumber)
{
    char digits[24];
    int length = 0;
    const bool negative = aNumber < 0;
    unsigned long value = negative ? 0UL - (unsigned long)aNumber : (unsigned long)aNumber;
    do {
        digits[length++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && length < 22);
    if (negative)
        digits[length++] = '-';
    char text[24];
    for (int i = 0; i < length; ++i)
        text[i] = digits[length - 1 - i];
    writeAll(aFd, text, size_t(length));
}

const char *signalName(int aSignal)
{
    switch (aSignal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

void crashHandler(int aSignal)
{
    const int fd = ::open(gReportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeText(fd, gHeader);
        writeText(fd, " (");
        writeText(fd, signalName(aSignal));
        writeText(fd, ", signal ");
        writeNumber(fd, aSignal);
        writeText(fd, ", pid ");
        writeNumber(fd, long(::getpid()));
        writeText(fd, ", time ");
        writeNumber(fd, long(::time(nullptr)));
        writeText(fd, ")\n");
        void *frames[kMaxFrames];
        const int count = ::backtrace(frames, kMaxFrames);
        ::backtrace_symbols_fd(frames, count, fd);
        writeText(fd, "\n");
        ::close(fd);
    }
    // The default action ends the program as the signal would have.
    ::signal(aSignal, SIG_DFL);
    ::raise(aSignal);
}

void copyInto(char *aTarget, size_t aSize, const QByteArray &aText)
{
    const size_t length = qMin(size_t(aText.size()), aSize - 1);
    std::memcpy(aTarget, aText.constData(), length);
    aTarget[length] = '\0';
}

} // namespace

void koInstallCrashHandler(const QString &aProgram, const QString &aVersion, const QString &aFolder)
{
    if (!QDir(aFolder).exists())
        QDir().mkpath(aFolder);
    QFile::setPermissions(aFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    gReportFileName = QDir(aFolder).filePath(QStringLiteral("bugreport.txt"));
    copyInto(gReportPath, sizeof gReportPath, QFile::encodeName(gReportFileName));
    copyInto(gHeader, sizeof gHeader, QString::fromUtf8(_STR_CrashReportHeader).arg(aProgram, aVersion).toUtf8());

    // backtrace() loads its unwinder on first use; that must not happen inside the handler.
    void *frames[2];
    ::backtrace(frames, 2);

    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_handler = crashHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

QString koCrashReportFileName()
{
    return gReportFileName;
}
