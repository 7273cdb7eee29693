/*
 * Opens a file attached to a thematic unit: openAndWait reads its name and bytes from sznTemFiles,
 * writes them into a temporary folder, hands the path to the replaceable opener and keeps the file
 * until the user confirms, then warns if its contents changed. The opener is a function-local hook
 * that defaults to koVyukaOpenInDesktop, which runs xdg-open and turns its exit code into a
 * message, or falls back to Qt's desktop services. TempFolder and ProgressScope tie cleanup to
 * scope, so the folder is removed and the progress closed on every exit path, including
 * exceptions, which koVyukaExecuteTemFile turns into one error message.
 */
#include "koVyukaTemFiles.h"

#include "koVyukaResourcesUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koExtUtils.h>
#include <koProgressIntfUnit.h>

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

// How long xdg-open is given to say that nothing took the file; an opener still running then has started an
// application that it waits for.
constexpr int kOpenerAnswerMs = 5000;

// Empty means success; codes 2, 3 and 4 get their own messages, and any other code gets the
// generic one with the code and the trimmed output in parentheses, e.g. code 1 with output "  bad
// " gives the code 1 and " (bad)".
QString openerReason(int aExitCode, const QString &aOutput)
{
    switch (aExitCode) {
    case 0: return {};
    case 2: return QString::fromUtf8(_STR_OpenFileMissing);
    case 3: return QString::fromUtf8(_STR_OpenToolMissing);
    case 4: return QString::fromUtf8(_STR_OpenNoApplication);
    default: break;
    }
    const QString detail = aOutput.trimmed().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(aOutput.trimmed());
    return QString::fromUtf8(_STR_OpenFailedCode).arg(aExitCode).arg(detail);
}

TkoVyukaOpenFile &openFileHook()
{
    // Initialised on first use; koVyukaSetOpenFileHook assigns through this same reference.
    static TkoVyukaOpenFile hook = koVyukaOpenInDesktop;
    return hook;
}

QByteArray fileDigest(const QString &aFile)
{
    QFile file(aFile);
    // An unreadable file gives an empty digest, so two unreadable states compare equal and no
    // change is reported.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Removes the temporary folder with whatever is in it when the opening ends, however it ends.
class TempFolder
{
public:
    TempFolder()
        : m_path(GenerateTempDir())
    {
    }
    ~TempFolder() { QDir(m_path).removeRecursively(); }
    const QString &Path() const { return m_path; }

private:
    QString m_path;
};

class ProgressScope
{
public:
    explicit ProgressScope(TkoCustomModule *aModule)
        : m_module(aModule)
    {
        if (koProgressIntf)
            koProgressIntf->New(m_module, QString::fromUtf8(_STR_WAIT_LoadingFile), 3);
    }
    ~ProgressScope() { Close(); }
    void Step()
    {
        if (koProgressIntf && m_open)
            koProgressIntf->StepIt(m_module);
    }
    void Close()
    {
        if (koProgressIntf && m_open)
            koProgressIntf->Close(m_module);
        m_open = false;
    }

private:
    TkoCustomModule *m_module;
    bool m_open = true;
};

void writeFile(const QString &aPath, const QByteArray &aData)
{
    QFile file(aPath);
    // NewOnly refuses an existing file; a short write or a failed flush also throws, with the
    // file's error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(aData) != aData.size() || !file.flush())
        throw koException(file.errorString());
}

void openAndWait(TkoCustomModule *aModule, int32_t aID)
{
    ProgressScope progress(aModule);
    const auto row = koAppServices->QueryOpen(aModule, QStringLiteral("SELECT FileName, Data FROM sznTemFiles WHERE ID = ?"),
                                              QVariantList{aID});
    if (!row || row->IsEmpty())
        throw koException(QString::fromUtf8(_STR_TemFileNotFound).arg(aID));
    const QString name = koVyukaPlainFileName(row->FieldByName(QStringLiteral("FileName"))->AsString());
    if (name.isEmpty())
        throw koException(QString::fromUtf8(_STR_TemFileNoName).arg(aID));
    progress.Step();
    // Created only after the query and the name check, so a missing row or an unusable name throws
    // before any folder exists; the name is appended without adding a separator.
    TempFolder folder;
    const QString path = folder.Path() + name;
    progress.Step();
    writeFile(path, row->FieldByName(QStringLiteral("Data"))->Value().toByteArray());
    progress.Step();
    // Closed before the opener and the dialogs run, so the progress does not stay up while the
    // user works with the file.
    progress.Close();

    const QByteArray before = fileDigest(path);
    // When nothing could open the file, the user is told why and the file goes at once. An error of a program
    // that did start is not reported; the user is asked all the same, so the file stays until they are done.
    const QString refusal = openFileHook()(path);
    if (!refusal.isEmpty())
        throw koException(QString::fromUtf8(_STR_TemFileNotOpened).arg(name, refusal));
    ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_TemFileFinished).arg(name), mtInformation, {mbOK});
    // The digest taken before opening is compared only if the file still exists; nothing is
    // written back to the database.
    if (QFile::exists(path) && fileDigest(path) != before)
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_TemFileChanged).arg(name), mtWarning, {mbOK});
}

} // namespace

TkoVyukaOpenFile koVyukaSetOpenFileHook(TkoVyukaOpenFile aHook)
{
    TkoVyukaOpenFile previous = openFileHook();
    openFileHook() = aHook ? std::move(aHook) : TkoVyukaOpenFile(koVyukaOpenInDesktop);
    return previous;
}

QString koVyukaOpenFile(const QString &aFile)
{
    return openFileHook()(aFile);
}

QString koVyukaOpenInDesktop(const QString &aFile)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(aFile)) ? QString()
                                                                     : QString::fromUtf8(_STR_OpenToolMissing);
    }
    // The process object outlives this call when the opener waits for the application it started.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({aFile});
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start();
    if (!process->waitForStarted()) {
        const QString reason = process->errorString();
        delete process;
        return QString::fromUtf8(_STR_OpenFailedCode).arg(-1).arg(QStringLiteral(" (%1)").arg(reason));
    }
    QEventLoop loop;
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    patience.start(kOpenerAnswerMs);
    // If the opener has already ended, finished was emitted before the loop could listen, so
    // entering the loop would just wait out the full timeout.
    if (process->state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process->state() != QProcess::NotRunning) {
        // Still running after the wait: the file counts as taken, and the process object deletes
        // itself when the opener exits.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return {};
    }
    const QString reason = process->exitStatus() == QProcess::NormalExit
                               ? openerReason(process->exitCode(), QString::fromLocal8Bit(process->readAll()))
                               : QString::fromUtf8(_STR_OpenFailedCode).arg(-1).arg(QString());
    delete process;
    return reason;
}

QString koVyukaPlainFileName(const QString &aStoredName)
{
    QString name = aStoredName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // lastIndexOf gives -1 without a slash, so mid(0) keeps the whole name; e.g. "C:\docs\a.pdf"
    // becomes "a.pdf" and "dir/" becomes empty.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QChar(u'\0'));
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

void koVyukaExecuteTemFile(TkoCustomModule *aModule, int32_t aID)
{
    try {
        openAndWait(aModule, aID);
    } catch (const std::exception &error) {
        QString text = QString::fromUtf8(_STR_ERROR_LoadingFile);
        // The message text uses a %s placeholder, so it is replaced directly rather than filled in
        // with arg.
        ShowMsgDlg(koApplicationTitle(), text.replace(QStringLiteral("%s"), QString::fromUtf8(error.what())), mtError,
                   {mbOK});
    } catch (...) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_ERROR_LoadingFile).replace(QStringLiteral("%s"), QString()),
                   mtError, {mbOK});
    }
}
