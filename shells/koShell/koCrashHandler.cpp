#include "koCrashHandler.h"

#include "koResStrShell.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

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
char gSignalLabel[64];
char gProcessLabel[64];
char gTimeLabel[64];
QString gReportFileName;
char gAltStack[64 * 1024];
// The local time zone as far as the handler needs it: the offset from UTC now and, from the zone's next
// transition on (summer time), the offset after it. The C library's localtime is not safe in a signal handler.
long gUtcOffset = 0;
long gNextTransition = 0; // seconds since the epoch; 0: none known
long gOffsetAfterTransition = 0;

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

// The number with at least aDigits digits, zeros in front.
void writePadded(int aFd, long aNumber, int aDigits)
{
    char text[24];
    int length = 0;
    unsigned long value = aNumber < 0 ? 0UL : (unsigned long)aNumber;
    do {
        text[length++] = char('0' + value % 10);
        value /= 10;
    } while ((value > 0 || length < aDigits) && length < 22);
    for (int i = 0; i < length / 2; ++i) {
        const char swapped = text[i];
        text[i] = text[length - 1 - i];
        text[length - 1 - i] = swapped;
    }
    writeAll(aFd, text, size_t(length));
}

// Seconds since the epoch as local "d.m.yyyy hh:mm:ss", by arithmetic alone (the civil calendar of days since
// 1970-01-01).
void writeLocalTime(int aFd, long aSeconds)
{
    const long offset = gNextTransition != 0 && aSeconds >= gNextTransition ? gOffsetAfterTransition : gUtcOffset;
    const long local = aSeconds + offset;
    long days = local / 86400;
    long secondsOfDay = local % 86400;
    if (secondsOfDay < 0) {
        secondsOfDay += 86400;
        --days;
    }
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long monthIndex = (5 * dayOfYear + 2) / 153;
    const long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    writePadded(aFd, day, 1);
    writeText(aFd, ".");
    writePadded(aFd, month, 1);
    writeText(aFd, ".");
    writePadded(aFd, year, 4);
    writeText(aFd, " ");
    writePadded(aFd, secondsOfDay / 3600, 2);
    writeText(aFd, ":");
    writePadded(aFd, secondsOfDay / 60 % 60, 2);
    writeText(aFd, ":");
    writePadded(aFd, secondsOfDay % 60, 2);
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
        writeText(fd, gSignalLabel);
        writeNumber(fd, aSignal);
        writeText(fd, gProcessLabel);
        writeNumber(fd, long(::getpid()));
        writeText(fd, gTimeLabel);
        writeLocalTime(fd, long(::time(nullptr)));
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
    gReportFileName = QDir(aFolder).filePath(QStringLiteral("bugreport.txt"));
    copyInto(gReportPath, sizeof gReportPath, QFile::encodeName(gReportFileName));
    copyInto(gHeader, sizeof gHeader, QString::fromUtf8(_STR_CrashReportHeader).arg(aProgram, aVersion).toUtf8());
    copyInto(gSignalLabel, sizeof gSignalLabel, QByteArray(_STR_CrashReportSignal));
    copyInto(gProcessLabel, sizeof gProcessLabel, QByteArray(_STR_CrashReportProcess));
    copyInto(gTimeLabel, sizeof gTimeLabel, QByteArray(_STR_CrashReportTime));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    gUtcOffset = zone.offsetFromUtc(now);
    const QTimeZone::OffsetData next = zone.nextTransition(now);
    gNextTransition = next.atUtc.isValid() ? long(next.atUtc.toSecsSinceEpoch()) : 0;
    gOffsetAfterTransition = next.atUtc.isValid() ? next.offsetFromUtc : gUtcOffset;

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
    // The folder is made last: once it exists, the handler is in place (a crash before writes no report).
    if (!QDir(aFolder).exists())
        QDir().mkpath(aFolder);
    QFile::setPermissions(aFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString koCrashReportFileName()
{
    return gReportFileName;
}
