/*
 * Runs an on-screen examination of one material: a list of its chapters beside a page that shows,
 * per chapter, its texts and files, a generated written test, or a generated test whose answers
 * the student fills in. While a test runs, each question is scored as the student leaves it, and
 * each save goes into one transaction of its own (ScoreAndStore, StoreScored, Write, KeepStored).
 * Vyhodnotit then evaluates the whole test, either on request or when the chapter's time limit
 * runs out (tmrTimeLimit, HandleTimeouts). A test's attempt is recorded with its person when it is
 * generated and is held by a lock file on this computer. When the window opens again, the attempt
 * is found and resumed. TkoBusy and Guarded hold back time-outs while a handler or message runs
 * and turn exceptions into messages, and a SIGTERM or SIGHUP handler saves the answer on screen in
 * every open window before the program ends.
 */
#include "frmVyukaZkouseniVariaci2Unit.h"

#include "koVyukaTemFiles.h"
#include "koVyukaUnit.h"
#include "koVyukaUtils.h"
#include "koVyukaZkouseniRes.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koErrorDialog.h>
#include <koRichMemo.h>
#include <koVyukaCompModuleLinkInfoUnit.h>
#include <koVyukaCompOdpovedi.h>
#include <koVyukaGenerateVariationsGenerator.h>
#include <koVyukaScoring.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// When set, this is the clock that koVyukaClockMs reads. It is empty until koVyukaSetClock fills
// it, so by default the monotonic timer is used.
std::function<qint64()> &clockOverride()
{
    static std::function<qint64()> clock;
    return clock;
}

// Gives a null QVariant both for a field the data set lacks and for a null value, so the helpers
// below turn both cases into 0, false or an empty string alike.
QVariant fieldValue(DataSet &aRows, const QString &aName)
{
    const Field *field = aRows.FindField(aName);
    return field && !field->IsNull() ? field->Value() : QVariant();
}

// Gives 0 for a missing or null field, and also for a value that toInt cannot convert.
int fieldInt(DataSet &aRows, const QString &aName)
{
    return fieldValue(aRows, aName).toInt();
}

bool fieldBool(DataSet &aRows, const QString &aName)
{
    return fieldValue(aRows, aName).toBool();
}

// A blob field is read as UTF-8 bytes and any other field by its string form; a missing or null
// field gives an empty string.
QString fieldText(DataSet &aRows, const QString &aName)
{
    const Field *field = aRows.FindField(aName);
    if (!field || field->IsNull())
        return {};
    return field->IsBlob() ? QString::fromUtf8(field->AsBytes()) : field->AsString();
}

// A caption bar above a text: bold on a grey strip.
QLabel *captionBar(const char *aText, QWidget *aParent)
{
    auto *label = new QLabel(QString::fromUtf8(aText), aParent);
    label->setStyleSheet(QStringLiteral("background: #d8dde6; font-weight: bold; padding: 1px;"));
    return label;
}

// Builds a frameless read-only memo for showing stored text. Its edit button is destroyed, so only
// the text is left on the page.
TkoRichMemo *readOnlyMemo(QWidget *aParent, const QString &aName)
{
    auto *memo = new TkoRichMemo(aParent);
    memo->setObjectName(aName);
    memo->SetReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    delete memo->EditButton();
    return memo;
}

// Loads a memo field of the current record into aMemo, putting the text in once; false when there is no text.
bool loadMemo(TkoRichMemo *aMemo, DataSet *aRows, const QString &aField, bool aSkip)
{
    // Passing aSkip, a null data set or an empty data set all count as having no field, so in each
    // of these cases the memo is cleared and the result is false.
    const Field *field = aSkip || !aRows || aRows->IsEmpty() ? nullptr : aRows->FindField(aField);
    if (!field || field->IsNull()) {
        aMemo->SetEditValue(QVariant());
        return false;
    }
    aMemo->SetFieldName(aField);
    aMemo->SetEditValue(field->IsBlob() ? field->AsBytes() : field->AsString().toUtf8());
    // A field that holds text the memo shows as empty still reports no text, so its caption is
    // hidden like that of a null field.
    return !aMemo->IsEmpty();
}

// Fits a text to a column's length by keeping its first aLength characters; a shorter text is
// returned unchanged.
QString cut(const QString &aText, int aLength)
{
    return aText.left(aLength);
}

// The IDs of a chapter's list of files ("1;2;3"), only the whole numbers in it.
QList<int> idList(const QString &aText)
{
    QList<int> ids;
    // Semicolons, commas and whitespace all separate the IDs, in any run. For example, "1; 2,x;3"
    // gives 1, 2 and 3, because "x" fails toInt and is skipped.
    for (const QString &part : aText.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

// The examination time is kept in a date-time field as the time elapsed since its zero moment.
const QDateTime &zeroTime()
{
    // RecordAttempt stores this moment as an attempt's Time, and spent time is added to it as
    // milliseconds. So a Time equal to it means no time spent, and a resumed attempt reads its
    // time back as the offset from it.
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
}

// The examination windows open in the program, for the save before the system ends it.
QList<QPointer<TfrmVyukaZkouseniVariaci2>> &openWindows()
{
    // A QPointer turns null when its window is destroyed, so the termination slot skips windows
    // that are already gone. Each window's destructor also removes itself and any null entries.
    static QList<QPointer<TfrmVyukaZkouseniVariaci2>> windows;
    return windows;
}

// When set, this runs after the windows have saved, and it runs instead of re-raising the signal.
// koVyukaSetTerminationAction fills it.
std::function<void()> &terminationAction()
{
    static std::function<void()> action;
    return action;
}

// SIGTERM and SIGHUP only write a byte into a pipe; the event loop reads it and saves (nothing else is safe in
// a signal handler).
int g_terminationPipe[2] = {-1, -1};

// The signal number travels in the byte, so the slot can end the program with the same signal that
// arrived.
void onTerminationSignal(int aSignal)
{
    const char byte = char(aSignal);
    // The pipe is non-blocking, so a full pipe only loses this byte and the handler never waits;
    // one waiting byte is enough to wake the notifier.
    [[maybe_unused]] const ssize_t written = ::write(g_terminationPipe[1], &byte, 1);
}

// What the save on termination installed in the program. The module can be unloaded while the program goes
// on (and is unloaded before the application object goes at the end): then the notifier, whose slot is code of
// this module, goes first, and the signals get back the handlers they had, so that nothing calls into the
// unloaded module.
struct TkoTerminationWatch
{
    QPointer<QSocketNotifier> notifier;
    // These are the dispositions the signals had before; the destructor puts them back.
    struct sigaction previousTerm = {};
    struct sigaction previousHup = {};
    // This is set only after both handlers are installed. While it is false, the destructor
    // restores and closes nothing.
    bool installed = false;

    ~TkoTerminationWatch()
    {
        if (!installed)
            return;
        ::sigaction(SIGTERM, &previousTerm, nullptr);
        ::sigaction(SIGHUP, &previousHup, nullptr);
        // If the application object has already deleted the notifier as its child, the QPointer is
        // null and this deletes nothing. Otherwise the notifier goes before its descriptor is
        // closed.
        delete notifier.data();
        ::close(g_terminationPipe[0]);
        ::close(g_terminationPipe[1]);
        g_terminationPipe[0] = g_terminationPipe[1] = -1;
    }
};

// A global object, so its destructor runs when the module is unloaded or the program ends, as the
// comment on the type explains.
TkoTerminationWatch g_terminationWatch;

void installTerminationHandler()
{
    // Installs once per program, and only once an application object exists to own the notifier; a
    // window made before that leaves the install to a later window.
    if (g_terminationWatch.installed || !QCoreApplication::instance())
        return;
    // Close-on-exec keeps the pipe out of child processes. Non-blocking lets the handler write
    // without waiting and makes the read loop stop as soon as the pipe is empty.
    if (::pipe2(g_terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("koVyuka: no pipe for the save on termination");
        return;
    }
    auto *notifier = new QSocketNotifier(g_terminationPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    g_terminationWatch.notifier = notifier;
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        // Every waiting byte is drained so that the notifier does not fire again. The last byte
        // names the signal to re-raise, and it stays SIGTERM when no byte was read.
        int signal = SIGTERM;
        for (ssize_t n; (n = ::read(g_terminationPipe[0], buffer, sizeof buffer)) > 0;)
            signal = buffer[n - 1];
        // Each open window stores the answer of the question on its screen before anything else
        // happens.
        for (const QPointer<TfrmVyukaZkouseniVariaci2> &window : openWindows())
            if (window)
                window->SaveBeforeTermination();
        if (terminationAction()) {
            terminationAction()();
            return;
        }
        // Saved: the program ends as the system asked.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    });
    // The handlers are installed only after the notifier exists, so a caught signal always finds a
    // reader for its byte.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_terminationWatch.previousTerm);
    ::sigaction(SIGHUP, &action, &g_terminationWatch.previousHup);
    // Marks the install as complete, so later windows skip it and the destructor undoes it.
    g_terminationWatch.installed = true;
}

} // namespace

// The lock of one attempt on this computer: a program that holds it is alive; one that was killed leaves a
// stale lock, which the next holder takes over.
QString koVyukaAttemptLockName(int32_t aGVItemID)
{
    // The attempt's ID is unique in its database only: the database's identity goes into the name.
    const QByteArray key = QStringLiteral("%1|%2").arg(koVyukaDatabaseIdentity()).arg(aGVItemID).toUtf8();
    // The lock file goes in the system's temporary folder, and its name holds the attempt ID and
    // the first 12 hex digits of a SHA-1 of the identity and ID. For example, attempt 42 gets a
    // name ending in "-42-", then those 12 digits and ".lock".
    return QDir(QDir::tempPath()).filePath(QStringLiteral("kolmar-zkouseni-%1-%2.lock")
                                               .arg(aGVItemID)
                                               .arg(QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(12))));
}

namespace {

// Holds the attempts locked by any window of this program, so that a second window here is refused
// before any lock file is tried.
QSet<int32_t> &heldInThisProgram()
{
    static QSet<int32_t> held;
    return held;
}

// These are the field names of the four text memos and the four example memos. They follow the
// order of their captions and of a chapter's ShowText flags.
const char *const textFields[4] = {"UcebniText", "DPZapis", "DPProStudenty", "DPProUcitele"};
const char *const prikladFields[4] = {"Zadani", "Navod", "Reseni", "Vysledek"};

} // namespace

qint64 koVyukaClockMs()
{
    // A set override wins, so a test can move time at will.
    if (clockOverride())
        return clockOverride()();
    // The timer starts at the first call that needs it, so the first reading is close to 0. Only
    // differences between readings carry meaning.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// Passing an empty function restores the monotonic timer.
void koVyukaSetClock(std::function<qint64()> aClock)
{
    clockOverride() = std::move(aClock);
}

// The action runs after the windows have saved on SIGTERM or SIGHUP, and it runs in place of
// re-raising the signal.
void koVyukaSetTerminationAction(std::function<void()> aAction)
{
    terminationAction() = std::move(aAction);
}

// Counts the handlers and messages in progress; when the last one ends, time-outs that came meanwhile run.
class TfrmVyukaZkouseniVariaci2::TkoBusy
{
public:
    explicit TkoBusy(TfrmVyukaZkouseniVariaci2 *aForm) : m_form(aForm) { ++m_form->m_busy; }
    ~TkoBusy()
    {
        // The deferred time-outs run from the event loop, not inside the handler that is just
        // ending. They run under Guarded, so a failure becomes a message.
        if (--m_form->m_busy == 0 && m_form->m_timeoutPending)
            QTimer::singleShot(0, m_form, [form = m_form] { form->Guarded([form] { form->HandleTimeouts(); }); });
    }

private:
    // Not owned here: the form that counts its own busy depth.
    TfrmVyukaZkouseniVariaci2 *m_form;
};

TfrmVyukaZkouseniVariaci2::TfrmVyukaZkouseniVariaci2(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmVyukaZkouseniVariaci2"));
    setWindowTitle(QString::fromUtf8(_STR_Zk_Klient2Caption));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1000, 700);
    // The controls must exist before anything loads; the chapters themselves load at the first
    // show.
    CreateControls();
    // Made default once the buttons belong to the dialog, so that it is the dialog's main default button: a
    // button made default before keeps the flag only until another button has had the focus, after which Enter
    // (in a fill-in answer too) would press nothing.
    btnOtazkaNext->setDefault(true);
    // Every window asks for the handler, but only the first one that finds an application object
    // installs it.
    installTerminationHandler();
    // Registering the window lets the save on termination reach it; the destructor removes it
    // again.
    openWindows().append(this);
}

TfrmVyukaZkouseniVariaci2::~TfrmVyukaZkouseniVariaci2()
{
    // The window is removed first, then any null entries left by windows already destroyed.
    openWindows().removeAll(this);
    openWindows().removeAll(nullptr);
    // keys() returns a copy, so ReleaseAttempt may take entries from m_held during the loop. Each
    // attempt this window still holds is unlocked, so another window or program can resume it.
    for (int32_t id : m_held.keys())
        ReleaseAttempt(id);
}

void TfrmVyukaZkouseniVariaci2::CreateControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    pnlHeader = new QWidget(this);
    auto *header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(0, 0, 0, 0);
    lblHeader = new QLabel(pnlHeader);
    lblHeader->setObjectName(QStringLiteral("koFormHeader"));
    lblHeader->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    header->addWidget(lblHeader, 1);
    pnlUser = new QWidget(pnlHeader);
    auto *user = new QHBoxLayout(pnlUser);
    user->setContentsMargins(0, 0, 0, 0);
    user->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_PrihlasenyUzivatel), pnlUser));
    lblOsobaFullName = new QLabel(pnlUser);
    lblOsobaFullName->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lblZarazeniColName = new QLabel(pnlUser);
    lblZarazeniOznaceni = new QLabel(pnlUser);
    lblZarazeniOznaceni->setStyleSheet(QStringLiteral("font-weight: bold;"));
    user->addWidget(lblOsobaFullName);
    user->addSpacing(8);
    user->addWidget(lblZarazeniColName);
    user->addWidget(lblZarazeniOznaceni);
    header->addWidget(pnlUser);
    root->addWidget(pnlHeader);

    // Zoom and full-screen bar.
    auto *bar = new QHBoxLayout;
    btnZvetsit = new QPushButton(QString::fromUtf8(_STR_Zk_Zvetsit), this);
    btnZmensit = new QPushButton(QString::fromUtf8(_STR_Zk_Zmensit), this);
    mnuCurrentZoom = new QToolButton(this);
    // The zoom text starts at the current FZooming, and UpdateZooming updates it later.
    mnuCurrentZoom->setText(QString::fromUtf8(_STR_Zk_Zoom).arg(FZooming));
    mnuCurrentZoom->setPopupMode(QToolButton::InstantPopup);
    auto *zoomMenu = new QMenu(mnuCurrentZoom);
    // Each menu entry sets its own zoom. All of these values lie within the 30 to 500 that
    // SetCurrentZooming accepts.
    for (int zoom : {50, 80, 100, 120, 140, 160, 200, 250, 300, 400, 500}) {
        QAction *action = zoomMenu->addAction(QString::fromUtf8(_STR_Zk_Zoom).arg(zoom));
        action->setData(zoom);
        connect(action, &QAction::triggered, this, [this, zoom] { SetCurrentZooming(zoom); });
    }
    mnuCurrentZoom->setMenu(zoomMenu);
    // The buttons step the zoom by 10. A step past the bounds does nothing; for example, at 500
    // the larger button asks for 510, which is refused.
    connect(btnZvetsit, &QPushButton::clicked, this, [this] { SetCurrentZooming(FZooming + 10); });
    connect(btnZmensit, &QPushButton::clicked, this, [this] { SetCurrentZooming(FZooming - 10); });
    btnStartFullScreen = new QPushButton(QString::fromUtf8(_STR_Zk_CelaObrazovka), this);
    btnStartFullScreen->setToolTip(QString::fromUtf8(_STR_Zk_Maximalizovat));
    btnCloseFullScreen = new QPushButton(QString::fromUtf8(_STR_Zk_PuvodniZobrazeni), this);
    btnCloseFullScreen->setToolTip(QString::fromUtf8(_STR_Zk_Obnovit));
    btnCloseFullScreen->hide();
    connect(btnStartFullScreen, &QPushButton::clicked, this, [this] { StartFullScreen(true); });
    connect(btnCloseFullScreen, &QPushButton::clicked, this, [this] { StartFullScreen(false); });
    // None of the bar's buttons takes Enter, so Enter keeps reaching the next-question button.
    for (QPushButton *button : {btnZvetsit, btnZmensit, btnStartFullScreen, btnCloseFullScreen})
        button->setAutoDefault(false);
    bar->addWidget(btnZvetsit);
    bar->addWidget(btnZmensit);
    bar->addWidget(mnuCurrentZoom);
    bar->addStretch(1);
    bar->addWidget(btnStartFullScreen);
    bar->addWidget(btnCloseFullScreen);
    root->addLayout(bar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    pnlVMItem = new QWidget(splitter);
    auto *itemsLayout = new QVBoxLayout(pnlVMItem);
    itemsLayout->setContentsMargins(0, 0, 0, 0);
    viewVMItems = new QListWidget(pnlVMItem);
    viewVMItems->setObjectName(QStringLiteral("viewVMItems"));
    viewVMItems->setWordWrap(true);
    itemsLayout->addWidget(viewVMItems);
    // A chapter change goes through Guarded, so a load that fails shows a message instead of
    // escaping the signal.
    connect(viewVMItems, &QListWidget::currentRowChanged, this, [this](int) {
        Guarded([this] { fdcVMItemsLoadEditControls(); });
    });

    pgctrlVMItems = new QStackedWidget(splitter);
    pgctrlVMItems->setObjectName(QStringLiteral("pgctrlVMItems"));
    sheetVMText = CreateTextPage();
    sheetVMItemPriklady = CreatePrikladyPage();
    sheetVMItemTest = CreateTestPage();
    sheetVMItemGenerate = new QWidget;
    sheetVMItemGenerate->setObjectName(QStringLiteral("sheetVMItemGenerate"));
    auto *generateLayout = new QVBoxLayout(sheetVMItemGenerate);
    koPanel9 = new QPushButton(QString::fromUtf8(_STR_Zk_Generovat), sheetVMItemGenerate);
    koPanel9->setObjectName(QStringLiteral("koPanel9"));
    koPanel9->setMinimumHeight(80);
    koPanel9->setAutoDefault(false);
    // This button generates the current chapter's variation on demand, for a chapter that has none
    // yet.
    connect(koPanel9, &QPushButton::clicked, this, [this] { Guarded([this] { koPanel9Click(); }); });
    generateLayout->addWidget(koPanel9);
    generateLayout->addStretch(1);
    // Which stacked page is current tells the other methods whether a test is on screen.
    // LeaveShownTest, Vyhodnotit and the timer all check it.
    for (QWidget *page : {sheetVMText, sheetVMItemPriklady, sheetVMItemTest, sheetVMItemGenerate})
        pgctrlVMItems->addWidget(page);
    splitter->addWidget(pnlVMItem);
    splitter->addWidget(pgctrlVMItems);
    // Only the page grows with the window, and the chapter list keeps its width.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 780});
    root->addWidget(splitter, 1);

    // The one-second tick refreshes the countdown and checks the deadlines of all started tests,
    // not only of the test on screen.
    tmrTimeLimit = new QTimer(this);
    tmrTimeLimit->setInterval(1000);
    connect(tmrTimeLimit, &QTimer::timeout, this, [this] { tmrTimeLimitTimer(); });

    // The fast walk of an evaluation scores on a sheet of its own, so the one on screen is never disturbed.
    m_walkSheet = new TkoOdpovedi(this);
    m_walkSheet->hide();
    // The walk sheet is hidden and works in exam mode, like the shown sheet during an exam, so it
    // yields the same answers to score.
    m_walkSheet->SkipContent = true;
    m_walkSheet->SetMode(omZkouseni);
}

// Builds the text page: four caption and memo pairs in one scroll area, with the chapter's files
// listed beside it.
QWidget *TfrmVyukaZkouseniVariaci2::CreateTextPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sheetVMText"));
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *texts = new QVBoxLayout(content);
    const char *captions[4] = {_STR_Zk_UcebniText, _STR_Zk_Zapis, _STR_Zk_PoznamkaStudenti, _STR_Zk_PoznamkaUcitele};
    for (int i = 0; i < 4; ++i) {
        // The caption bars are kept, so ShowAndLoadText can hide a text together with its caption.
        pnlVMItemText[i] = captionBar(captions[i], content);
        dtVMItemText[i] = readOnlyMemo(content, QStringLiteral("dtVMItemText%1").arg(i + 1));
        texts->addWidget(pnlVMItemText[i]);
        texts->addWidget(dtVMItemText[i]);
    }
    texts->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    viewFiles = new QListWidget(page);
    viewFiles->setObjectName(QStringLiteral("viewFiles"));
    viewFiles->setMaximumWidth(200);
    viewFiles->setToolTip(QString::fromUtf8(_STR_Zk_Soubory));
    // Each file's ID is in its item's user data, and a double click opens it through
    // koVyukaExecuteTemFile; a failure is shown as a message.
    connect(viewFiles, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *aItem) {
        Guarded([this, aItem] { koVyukaExecuteTemFile(koVyuka, aItem->data(Qt::UserRole).toInt()); });
    });
    layout->addWidget(viewFiles);
    return page;
}

// Builds the written-test page: the example's mark and ID, its four texts, and buttons to step
// through the examples or to end.
QWidget *TfrmVyukaZkouseniVariaci2::CreatePrikladyPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sheetVMItemPriklady"));
    auto *layout = new QVBoxLayout(page);
    auto *info = new QHBoxLayout;
    info->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_OtazkaC), page));
    lblPrikladOznaceni = new QLabel(page);
    info->addWidget(lblPrikladOznaceni);
    info->addStretch(1);
    info->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_ID), page));
    lblPrikladID = new QLabel(page);
    info->addWidget(lblPrikladID);
    layout->addLayout(info);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *texts = new QVBoxLayout(content);
    const char *captions[4] = {_STR_Zk_Zadani, _STR_Zk_Navod, _STR_Zk_Reseni, _STR_Zk_Vysledek};
    for (int i = 0; i < 4; ++i) {
        pnlVMItemPriklad[i] = captionBar(captions[i], content);
        dtVMItemPriklad[i] = readOnlyMemo(content, QStringLiteral("dtVMItemPriklad%1").arg(i + 1));
        texts->addWidget(pnlVMItemPriklad[i]);
        texts->addWidget(dtVMItemPriklad[i]);
    }
    texts->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    btnPrikladPrior = new QPushButton(QString::fromUtf8(_STR_Zk_PredchoziOtazka), page);
    btnPrikladNext = new QPushButton(QString::fromUtf8(_STR_Zk_DalsiOtazka), page);
    btnMoveToTest = new QPushButton(QString::fromUtf8(_STR_Zk_Konec), page);
    // The next button is the only one here left auto-default, so Enter steps forward when it has
    // the focus.
    btnPrikladPrior->setAutoDefault(false);
    btnMoveToTest->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btnPrikladPrior);
    buttons->addWidget(btnPrikladNext);
    buttons->addWidget(btnMoveToTest);
    layout->addLayout(buttons);
    // The step buttons do nothing until a written test has been loaded. LoadOnePriklad then
    // enables each of them according to the record position.
    connect(btnPrikladPrior, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (m_priklady) {
                m_priklady->Prior();
                LoadOnePriklad();
            }
        });
    });
    connect(btnPrikladNext, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (m_priklady) {
                m_priklady->Next();
                LoadOnePriklad();
            }
        });
    });
    connect(btnMoveToTest, &QPushButton::clicked, this, [this] { Guarded([this] { btnMoveToTestClick(); }); });
    return page;
}

// Builds the test page: the question's mark, countdown and ID, then the question and its answer
// sheet, then the results panel and the step and evaluate buttons.
QWidget *TfrmVyukaZkouseniVariaci2::CreateTestPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sheetVMItemTest"));
    auto *layout = new QVBoxLayout(page);
    auto *info = new QHBoxLayout;
    info->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_OtazkaC), page));
    lblOtazkaOznaceni = new QLabel(page);
    lblOtazkaOznaceni->setStyleSheet(QStringLiteral("font-weight: bold;"));
    info->addWidget(lblOtazkaOznaceni);
    info->addStretch(1);
    lblTimeLimitCaption = new QLabel(QString::fromUtf8(_STR_Zk_CasovyLimit), page);
    lblTimeLimit = new QLabel(page);
    lblTimeLimit->setObjectName(QStringLiteral("lblTimeLimit"));
    lblTimeLimit->setStyleSheet(QStringLiteral("font-weight: bold; color: #a00000;"));
    info->addWidget(lblTimeLimitCaption);
    info->addWidget(lblTimeLimit);
    info->addSpacing(16);
    info->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_ID), page));
    lblOtazkaID = new QLabel(page);
    info->addWidget(lblOtazkaID);
    layout->addLayout(info);

    // The question and its answers scroll together, so a long answer sheet does not push the
    // buttons off the window.
    m_testScroll = new QScrollArea(page);
    m_testScroll->setWidgetResizable(true);
    pnlOtazka = new QWidget;
    pnlOtazka->setObjectName(QStringLiteral("pnlOtazka"));
    auto *question = new QVBoxLayout(pnlOtazka);
    question->addWidget(captionBar(_STR_Zk_Zadani, pnlOtazka));
    dtVMItemTestZadani = readOnlyMemo(pnlOtazka, QStringLiteral("dtVMItemTestZadani"));
    question->addWidget(dtVMItemTestZadani);
    question->addWidget(captionBar(_STR_Zk_Volby, pnlOtazka));
    pnlVMItemTestOdpovedi = new TkoOdpovedi(pnlOtazka);
    pnlVMItemTestOdpovedi->setObjectName(QStringLiteral("pnlVMItemTestOdpovedi"));
    pnlVMItemTestOdpovedi->setMinimumHeight(40);
    question->addWidget(pnlVMItemTestOdpovedi);
    question->addStretch(1);
    m_testScroll->setWidget(pnlOtazka);
    layout->addWidget(m_testScroll, 1);

    // The results panel appears only in review; ShowAndLoadTest hides it during an exam.
    pnlTestInfo = new QWidget(page);
    pnlTestInfo->setObjectName(QStringLiteral("pnlTestInfo"));
    auto *results = new QGridLayout(pnlTestInfo);
    auto *resultsHeader = captionBar(_STR_Zk_VysledkyZkouseni, pnlTestInfo);
    results->addWidget(resultsHeader, 0, 0, 1, 4);
    results->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_SouhrnneInformace), pnlTestInfo), 1, 0, 1, 2);
    results->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_InfoOtazka), pnlTestInfo), 1, 2, 1, 2);
    // Adds a caption and an empty bold value label to its right, and returns the value label for
    // the code to fill.
    const auto addPair = [&](int aRow, int aColumn, const char *aCaption) {
        results->addWidget(new QLabel(QString::fromUtf8(aCaption), pnlTestInfo), aRow, aColumn);
        auto *value = new QLabel(pnlTestInfo);
        value->setStyleSheet(QStringLiteral("font-weight: bold;"));
        results->addWidget(value, aRow, aColumn + 1);
        return value;
    };
    lblPocOt = addPair(2, 0, _STR_Zk_PocetOtazek);
    lblPocZodp = addPair(3, 0, _STR_Zk_PocetZodpovezenych);
    lblMaxBodu = addPair(4, 0, _STR_Zk_MaxBodu);
    lblDosazenoBodu = addPair(5, 0, _STR_Zk_DosazenoBodu);
    // The right column describes the question shown; LoadOneOtazku fills it only in review.
    lblOdpSpr = addPair(2, 2, _STR_Zk_Spravne);
    lblOdpZad = addPair(3, 2, _STR_Zk_VaseVolba);
    lblOdpBody = addPair(4, 2, _STR_Zk_BodyZaOtazku);
    results->setColumnStretch(1, 1);
    results->setColumnStretch(3, 1);
    layout->addWidget(pnlTestInfo);

    auto *buttons = new QHBoxLayout;
    btnOtazkaPrior = new QPushButton(QString::fromUtf8(_STR_Zk_PredchoziOtazka), page);
    btnOtazkaNext = new QPushButton(QString::fromUtf8(_STR_Zk_DalsiOtazka), page);
    btnVyhodnotitVariaci = new QPushButton(QString::fromUtf8(_STR_Zk_Vyhodnotit), page);
    btnOtazkaPrior->setAutoDefault(false);
    btnVyhodnotitVariaci->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btnOtazkaPrior);
    buttons->addWidget(btnOtazkaNext);
    buttons->addWidget(btnVyhodnotitVariaci);
    layout->addLayout(buttons);
    // These handlers call Guarded themselves, because they must re-enable the step buttons before
    // a failed save's error is shown.
    connect(btnOtazkaPrior, &QPushButton::clicked, this, [this] { btnOtazkaPriorClick(); });
    connect(btnOtazkaNext, &QPushButton::clicked, this, [this] { btnOtazkaNextClick(); });
    connect(btnVyhodnotitVariaci, &QPushButton::clicked, this, [this] { btnVyhodnotitVariaciClick(); });
    return page;
}

// --- opening ---------------------------------------------------------------------------------------------------

void TfrmVyukaZkouseniVariaci2::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // The loading runs at the first show only. Shows caused by switching to or from full screen
    // pass by.
    if (m_shown || m_changingWindowMode)
        return;
    m_shown = true;
    Guarded([this] { FormShow(); });
}

void TfrmVyukaZkouseniVariaci2::FormShow()
{
    // The header shows the person and class taken from the module's link info.
    lblOsobaFullName->setText(koVyukaModuleLinkInfo.OsobaFullName);
    lblZarazeniColName->setText(koVyukaModuleLinkInfo.ZarazeniColName + QStringLiteral(":"));
    lblZarazeniOznaceni->setText(koVyukaModuleLinkInfo.ZarazeniOznaceni);
    {
        // For a material that is gone, the header stays empty and FVMListTyp keeps its value.
        const auto list = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT Nazev, Typ FROM sznVMList WHERE ID = ?"),
                                                   QVariantList{FVMListID});
        if (!list->IsEmpty()) {
            lblHeader->setText(fieldText(*list, QStringLiteral("Nazev")));
            FVMListTyp = fieldInt(*list, QStringLiteral("Typ"));
        }
    }
    // The chapters come first because generation picks its chapters from them. Selecting row 0
    // afterwards loads the first chapter through currentRowChanged.
    LoadChapters();
    GenerateForMaterial();
    if (!m_chapters.isEmpty())
        viewVMItems->setCurrentRow(0);
}

void TfrmVyukaZkouseniVariaci2::LoadChapters()
{
    // The rows are ordered by OrderNr with ID breaking ties. That order fixes both the list and
    // the index of each chapter in m_chapters.
    const auto rows = koAppServices->QueryOpen(
        koVyuka,
        QStringLiteral("SELECT ID, Typ, ALLNazev, TXTTemCelekID, TXTPRKShowText1, TXTPRKShowText2, TXTPRKShowText3, "
                       "TXTPRKShowText4, TXTShowFiles, TSTHasTimeLimit, TSTTimeLimit, TSTShowResults, TSTAllowMoving, "
                       "FontSize, FontBold, FontItalic, FontUnderline FROM sznVMItems WHERE ListID = ? "
                       "ORDER BY OrderNr, ID"),
        QVariantList{FVMListID});
    // Signals are blocked, so clearing and refilling the list loads no chapter; the caller selects
    // one afterwards.
    const QSignalBlocker block(viewVMItems);
    m_chapters.clear();
    viewVMItems->clear();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TkoChapter chapter;
        chapter.ID = fieldInt(*rows, QStringLiteral("ID"));
        chapter.Typ = fieldInt(*rows, QStringLiteral("Typ"));
        chapter.Nazev = fieldText(*rows, QStringLiteral("ALLNazev"));
        // A null TXTTemCelekID becomes -1, which ShowAndLoadText reads as nothing to load.
        chapter.TemCelekID = fieldValue(*rows, QStringLiteral("TXTTemCelekID")).isValid()
                                 ? fieldInt(*rows, QStringLiteral("TXTTemCelekID")) : -1;
        for (int i = 0; i < 4; ++i)
            chapter.ShowText[i] = fieldBool(*rows, QStringLiteral("TXTPRKShowText%1").arg(i + 1));
        chapter.ShowFiles = fieldText(*rows, QStringLiteral("TXTShowFiles"));
        chapter.HasTimeLimit = fieldBool(*rows, QStringLiteral("TSTHasTimeLimit"));
        chapter.TimeLimit = fieldInt(*rows, QStringLiteral("TSTTimeLimit"));
        chapter.ShowResults = fieldBool(*rows, QStringLiteral("TSTShowResults"));
        chapter.AllowMoving = fieldBool(*rows, QStringLiteral("TSTAllowMoving"));
        // The chapter and its list row are appended together, so row i of the list is always
        // m_chapters[i].
        m_chapters.append(chapter);
        auto *item = new QListWidgetItem(chapter.Nazev, viewVMItems);
        item->setData(Qt::UserRole, chapter.ID);
        item->setSizeHint(QSize(0, 50));
        QFont font = viewVMItems->font();
        const int size = fieldInt(*rows, QStringLiteral("FontSize"));
        // The stored size is shown one point smaller; for example, 12 gives 11 points. A size of 0
        // or 1 keeps the list's own size.
        if (size > 1)
            font.setPointSize(size - 1);
        font.setBold(fieldBool(*rows, QStringLiteral("FontBold")));
        font.setItalic(fieldBool(*rows, QStringLiteral("FontItalic")));
        font.setUnderline(fieldBool(*rows, QStringLiteral("FontUnderline")));
        item->setFont(font);
    }
}

// A written test and a test are generated once per window: a material of one kind from its first chapter, a
// combined one from its last chapter of each kind only, so that no variation is made just to be dropped.
void TfrmVyukaZkouseniVariaci2::GenerateForMaterial()
{
    // Both IDs start at -1, which ShowAndLoadPriklady and ShowAndLoadTest read as nothing
    // generated, so they show the generate page.
    FPrikladyGVItemID = -1;
    FTestGVItemID = -1;
    if (m_chapters.isEmpty())
        return;
    // Only these three kinds generate here. A textbook, or any other kind, generates on demand in
    // koPanel9Click.
    switch (FVMListTyp) {
    case CONST_VMLIST_TYP_Priklady:
        FPrikladyGVItemID = Generate(m_chapters.first().ID);
        break;
    case CONST_VMLIST_TYP_Test:
        FTestGVItemID = Generate(m_chapters.first().ID);
        break;
    case CONST_VMLIST_TYP_PrikladyTest: {
        int32_t lastPriklady = -1;
        int32_t lastTest = -1;
        // The loop keeps overwriting, so the last chapter of each kind wins. For example, a
        // written test in chapter 3, a test in 5 and a written test in 7 generate from 7 and 5.
        for (const TkoChapter &chapter : m_chapters) {
            if (chapter.Typ == CONST_VMITEM_TYP_Priklady)
                lastPriklady = chapter.ID;
            else if (chapter.Typ == CONST_VMITEM_TYP_Test)
                lastTest = chapter.ID;
        }
        // A kind with no chapter keeps its -1.
        if (lastPriklady >= 0)
            FPrikladyGVItemID = Generate(lastPriklady);
        if (lastTest >= 0)
            FTestGVItemID = Generate(lastTest);
        break;
    }
    default:
        break;
    }
}

int32_t TfrmVyukaZkouseniVariaci2::Generate(int32_t aItemID)
{
    const TkoChapter *chapter = ChapterByID(aItemID);
    const bool test = chapter && chapter->Typ == CONST_VMITEM_TYP_Test;
    // Only a test is resumed; a written test is generated anew.
    if (test) {
        const int32_t resumed = ResumeAttempt(*chapter);
        // A refusal (an attempt running elsewhere or already held) is returned as well, and no new
        // variation is made for it.
        if (resumed != -1)
            return resumed;
    }
    // A test's attempt is stored with its person in the transaction that generates it.
    std::function<void(int32_t)> record;
    // Only a test records its person and lock; a written test stays anonymous.
    if (test)
        record = [this](int32_t aID) { RecordAttempt(aID); };
    const int32_t id = koVyukaGenerateOnScreenVariation(aItemID, record);
    // Every generated variation, a written test's too, gets a test state keyed by its ID; a failed
    // generation gets none.
    if (id >= 0) {
        TkoTestState state;
        state.GVItemID = id;
        state.ItemID = aItemID;
        m_tests.insert(id, state);
    }
    return id;
}

const TfrmVyukaZkouseniVariaci2::TkoChapter *TfrmVyukaZkouseniVariaci2::ChapterByID(int32_t aID) const
{
    // Gives null for an ID that is not one of this material's chapters.
    for (const TkoChapter &chapter : m_chapters)
        if (chapter.ID == aID)
            return &chapter;
    return nullptr;
}

// The attempt belongs to the person, class and computer from its start, so that it can be found again (and
// is never a nameless result) whatever ends it: this runs in the transaction that generates the attempt.
void TfrmVyukaZkouseniVariaci2::RecordAttempt(int32_t aGVItemID)
{
    const TkoVyukaModuleLinkInfo &info = koVyukaModuleLinkInfo;
    // The texts are cut to their column lengths. Time starts at the zero moment, meaning no time
    // spent yet.
    koAppServices->QueryExec(
        koVyuka,
        QStringLiteral("UPDATE sznGVItems SET FullName = ?, Zarazeni = ?, OsobaID = ?, ZarazeniID = ?, PCIdent = ?, "
                       "PCUser = ?, Time = ? WHERE ID = ?"),
        QVariantList{cut(info.OsobaFullName, 50), cut(info.ZarazeniOznaceni, 20), info.OsobaID, info.ZarazeniID,
                     cut(LocalComputerName(), 100), cut(LocalUserName(), 150), zeroTime(), aGVItemID});
    // The window holds the new attempt from its start, so no other program resumes it meanwhile.
    HoldAttempt(aGVItemID);
}

// Returns true when this window holds the attempt, whether now or already. Returns false when
// another window of this program or another program holds the lock.
bool TfrmVyukaZkouseniVariaci2::HoldAttempt(int32_t aGVItemID)
{
    if (m_held.contains(aGVItemID))
        return true;
    if (heldInThisProgram().contains(aGVItemID))
        return false;
    auto lock = std::make_shared<QLockFile>(koVyukaAttemptLockName(aGVItemID));
    // With a stale time of 0 the lock is not given up because of its age alone. A lock whose
    // holder is gone is taken over, as the lock name's comment describes.
    lock->setStaleLockTime(0);
    // tryLock does not wait here, so an attempt that is held elsewhere is refused at once.
    if (!lock->tryLock(0))
        return false;
    // Both records are kept: the program-wide set for the other windows, and the lock object,
    // which must stay alive to keep the lock.
    heldInThisProgram().insert(aGVItemID);
    m_held.insert(aGVItemID, lock);
    return true;
}

void TfrmVyukaZkouseniVariaci2::ReleaseAttempt(int32_t aGVItemID)
{
    const auto lock = m_held.take(aGVItemID);
    // Does nothing for an attempt this window does not hold.
    if (!lock)
        return;
    lock->unlock();
    heldInThisProgram().remove(aGVItemID);
}

// The person's unevaluated attempt of this chapter goes on where it was left: the same variation with the
// answers stored so far, its time limit counting the time already spent. An attempt that another program
// examines (here or on another computer) is not examined twice.
int32_t TfrmVyukaZkouseniVariaci2::ResumeAttempt(const TkoChapter &aChapter)
{
    const TkoVyukaModuleLinkInfo &info = koVyukaModuleLinkInfo;
    // Finds the newest of the person's unevaluated on-screen attempts of this chapter, matched by
    // both the ID and the name they were recorded with. Older matching attempts are left alone.
    const auto attempt = koAppServices->QueryOpen(
        koVyuka,
        QStringLiteral("SELECT ID, PCIdent, Time FROM sznGVItems WHERE ItemID = ? AND ForPrint = ? AND Vyhodnoceno = ? "
                       "AND OsobaID = ? AND FullName = ? ORDER BY ID DESC"),
        QVariantList{aChapter.ID, false, false, info.OsobaID, cut(info.OsobaFullName, 50)});
    if (attempt->IsEmpty())
        return -1;
    const int32_t id = fieldInt(*attempt, QStringLiteral("ID"));
    const QString computer = fieldText(*attempt, QStringLiteral("PCIdent"));
    // An attempt with no PCIdent is resumed here. One recorded on a different computer is refused
    // with a message naming that computer.
    if (!computer.isEmpty() && computer != cut(LocalComputerName(), 100)) {
        Message(QString::fromUtf8(_STR_Zk_PokusJinde).arg(computer), mtWarning, {mbOK});
        return CONST_GENERATE_Chyba;
    }
    // An attempt another window or program holds is refused. The message stands in for a second
    // examination.
    if (!HoldAttempt(id)) {
        Message(QString::fromUtf8(_STR_Zk_PokusBezi), mtWarning, {mbOK});
        return CONST_GENERATE_Chyba;
    }
    const QVariant time = fieldValue(*attempt, QStringLiteral("Time"));
    // The spent time is the stored Time's offset from the zero moment, never negative. A null Time
    // counts as none.
    const qint64 spent = time.isValid() ? std::max<qint64>(zeroTime().msecsTo(time.toDateTime()), 0) : 0;
    TkoTestState state;
    state.GVItemID = id;
    state.ItemID = aChapter.ID;
    state.Started = true;
    // StartMs is set back by the spent time, so the countdown continues. For example, 5 minutes
    // stored puts StartMs 300000 ms before now.
    state.StartMs = koVyukaClockMs() - spent;
    // The deadline follows the chapter's current limit from that shifted start. For example, a
    // 20-minute limit with 5 minutes spent leaves 15 minutes.
    if (aChapter.HasTimeLimit && aChapter.TimeLimit > 0)
        state.DeadlineMs = state.StartMs + qint64(aChapter.TimeLimit) * 60000;
    // On at the question after the last one the student left.
    const auto otazky = koAppServices->QueryOpen(
        koVyuka, QStringLiteral("SELECT Zobrazeno FROM sznGVZad WHERE GVItemID = ? ORDER BY ID"), QVariantList{id});
    // Index becomes the question after the last displayed one, clamped to the last question. With
    // 10 questions, the 4th displayed last gives 4 (the 5th), the 10th gives 9 (the 10th itself),
    // and an empty test gives 0.
    int index = 0;
    int count = 0;
    for (otazky->First(); !otazky->Eof(); otazky->Next(), ++count)
        if (fieldBool(*otazky, QStringLiteral("Zobrazeno")))
            index = count + 1;
    state.Index = std::min(index, std::max(count - 1, 0));
    m_tests.insert(id, state);
    return id;
}

const TfrmVyukaZkouseniVariaci2::TkoChapter *TfrmVyukaZkouseniVariaci2::CurrentChapter() const
{
    // Gives the chapter of the list's current row, or null when there is no row or the row lies
    // beyond the chapters.
    const int row = viewVMItems->currentRow();
    return row >= 0 && row < m_chapters.size() ? &m_chapters[row] : nullptr;
}

QList<int32_t> TfrmVyukaZkouseniVariaci2::ChapterIDs() const
{
    QList<int32_t> ids;
    for (const TkoChapter &chapter : m_chapters)
        ids << chapter.ID;
    return ids;
}

void TfrmVyukaZkouseniVariaci2::SelectChapter(int32_t aID)
{
    // Selecting a row fires currentRowChanged and so loads that chapter. An ID that is not in the
    // list changes nothing.
    for (int i = 0; i < m_chapters.size(); ++i)
        if (m_chapters[i].ID == aID)
            viewVMItems->setCurrentRow(i);
}

TkoOdpovediMode TfrmVyukaZkouseniVariaci2::TestMode() const
{
    // The mode of the shown answer sheet tells whether the test on screen is being examined or
    // only reviewed.
    return pnlVMItemTestOdpovedi->Mode();
}

// --- chapters --------------------------------------------------------------------------------------------------

void TfrmVyukaZkouseniVariaci2::fdcVMItemsLoadEditControls()
{
    // The leaving test is saved first, while the sheet still holds its answers. Only then is the
    // page replaced.
    LeaveShownTest();
    m_currentRow = viewVMItems->currentRow();
    const TkoChapter *chapter = CurrentChapter();
    if (!chapter)
        return;
    if (FVMListTyp == CONST_VMLIST_TYP_Ucebnice) {
        // A textbook generates its tests on demand; a test being examined is shown again, an evaluated one
        // makes way for a new one.
        FPrikladyGVItemID = -1;
        FTestGVItemID = -1;
        const int32_t test = m_textbookTests.value(chapter->ID, -1);
        if (test >= 0 && !m_tests.value(test).Evaluated)
            FTestGVItemID = test;
    }
    // Any chapter type other than these two shows as text.
    switch (chapter->Typ) {
    case CONST_VMITEM_TYP_Priklady:
        ShowAndLoadPriklady();
        break;
    case CONST_VMITEM_TYP_Test:
        ShowAndLoadTest(omZkouseni);
        break;
    default:
        ShowAndLoadText();
        break;
    }
}

// The answer of the question on screen is stored before its test leaves the screen, and the test remembers
// where the student was; its time goes on.
void TfrmVyukaZkouseniVariaci2::LeaveShownTest()
{
    // There is nothing to save unless the test page is shown with questions loaded in exam mode.
    if (pgctrlVMItems->currentWidget() != sheetVMItemTest || !m_otazky || TestMode() != omZkouseni)
        return;
    auto it = m_tests.find(FTestGVItemID);
    if (it == m_tests.end() || it->Evaluated)
        return;
    SaveOneOdpoved();
    // RecNo counts from 1 and Index from 0, so record 3 stores Index 2.
    it->Index = std::max(m_otazky->RecNo() - 1, 0);
    // Once the questions and answer rows are dropped, a later save finds nothing to write until
    // the test is shown again.
    m_otazky.reset();
    ForgetOdpovedi();
    pnlVMItemTestOdpovedi->Clear();
}

void TfrmVyukaZkouseniVariaci2::ForgetOdpovedi()
{
    // m_odpovedi only points into one of the two owned data sets, so it is cleared along with
    // them. m_odpovediZapsane lists questions written since the test's answer rows were read.
    m_odpovedi = nullptr;
    m_odpovediOtazky.reset();
    m_odpovediTestu.reset();
    m_odpovediZapsane.clear();
}

void TfrmVyukaZkouseniVariaci2::ShowAndLoadText()
{
    const TkoChapter *chapter = CurrentChapter();
    std::unique_ptr<DataSet> unit;
    // Without a unit, every memo is cleared and hidden.
    if (chapter && chapter->TemCelekID >= 0)
        unit = koAppServices->QueryOpen(koVyuka,
                                        QStringLiteral("SELECT ID, UcebniText, DPZapis, DPProStudenty, DPProUcitele "
                                                       "FROM sznTemCelky WHERE ID = ?"),
                                        QVariantList{chapter->TemCelekID});
    // A text shows only when the chapter allows it and its field has text. A hidden memo's content
    // is cleared as well.
    for (int i = 3; i >= 0; --i) {
        const bool shown = chapter && chapter->ShowText[i]
                           && loadMemo(dtVMItemText[i], unit.get(), QString::fromLatin1(textFields[i]), false);
        if (!shown)
            dtVMItemText[i]->InnerRichMemo()->clear();
        pnlVMItemText[i]->setVisible(shown);
        dtVMItemText[i]->setVisible(shown);
    }
    viewFiles->clear();
    const QList<int> files = chapter ? idList(chapter->ShowFiles) : QList<int>();
    // One placeholder per ID keeps the IDs as parameters; for example, IDs 4 and 9 give IN (?,?).
    if (!files.isEmpty()) {
        QStringList marks;
        QVariantList params;
        for (int id : files) {
            marks << QStringLiteral("?");
            params << id;
        }
        const auto rows = koAppServices->QueryOpen(
            koVyuka, QStringLiteral("SELECT ID, Nazev FROM sznTemFiles WHERE ID IN (%1) ORDER BY Nazev, ID").arg(marks.join(',')),
            params);
        for (rows->First(); !rows->Eof(); rows->Next()) {
            auto *item = new QListWidgetItem(fieldText(*rows, QStringLiteral("Nazev")), viewFiles);
            item->setData(Qt::UserRole, fieldInt(*rows, QStringLiteral("ID")));
        }
    }
    // The file list appears only when at least one of the listed files was found.
    viewFiles->setVisible(viewFiles->count() > 0);
    pnlVMItem->show();
    pgctrlVMItems->setCurrentWidget(sheetVMText);
}

// --- written test ----------------------------------------------------------------------------------------------

void TfrmVyukaZkouseniVariaci2::ShowAndLoadPriklady()
{
    // An ID of -1 means nothing has been generated, so the generate page takes its place.
    if (FPrikladyGVItemID == -1) {
        pnlVMItem->show();
        pgctrlVMItems->setCurrentWidget(sheetVMItemGenerate);
        return;
    }
    pgctrlVMItems->setCurrentWidget(sheetVMItemPriklady);
    // In a combined material, the end button leads to the test until that test has been evaluated,
    // or if no test was generated.
    if (FVMListTyp == CONST_VMLIST_TYP_PrikladyTest) {
        pnlVMItem->show();
        bool evaluated = m_tests.value(FTestGVItemID).Evaluated;
        // A test not known here as evaluated is also checked in the database, in case another
        // window evaluated it.
        if (FTestGVItemID >= 0 && !evaluated) {
            const auto test = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT Vyhodnoceno FROM sznGVItems WHERE ID = ?"),
                                                       QVariantList{FTestGVItemID});
            evaluated = !test->IsEmpty() && fieldBool(*test, QStringLiteral("Vyhodnoceno"));
        }
        btnMoveToTest->setText(QString::fromUtf8(evaluated || FTestGVItemID < 0 ? _STR_Zk_Konec : _STR_Zk_PrejitNaTest));
    } else {
        // Among the other kinds, only a textbook keeps the chapter list beside a written test.
        pnlVMItem->setVisible(FVMListTyp == CONST_VMLIST_TYP_Ucebnice);
        btnMoveToTest->setText(QString::fromUtf8(_STR_Zk_Konec));
    }
    m_priklady = koAppServices->QueryOpen(koVyuka,
                                          QStringLiteral("SELECT ID, OriginalID, Oznaceni, Zadani, Navod, Reseni, Vysledek "
                                                         "FROM sznGVZad WHERE GVItemID = ? ORDER BY ID"),
                                          QVariantList{FPrikladyGVItemID});
    m_priklady->First();
    LoadOnePriklad();
}

void TfrmVyukaZkouseniVariaci2::LoadOnePriklad()
{
    const TkoChapter *chapter = CurrentChapter();
    const bool rows = m_priklady && !m_priklady->IsEmpty();
    // RecNo counts from 1: stepping back is possible from the second example, and stepping forward
    // before the last.
    btnPrikladPrior->setEnabled(rows && m_priklady->RecNo() > 1);
    btnPrikladNext->setEnabled(rows && m_priklady->RecNo() < m_priklady->RecordCount());
    lblPrikladID->setText(rows ? fieldText(*m_priklady, QStringLiteral("OriginalID")) : QString());
    lblPrikladOznaceni->setText(rows ? fieldText(*m_priklady, QStringLiteral("Oznaceni")) : QString());
    for (int i = 3; i >= 0; --i) {
        const bool shown = rows && chapter && chapter->ShowText[i]
                           && loadMemo(dtVMItemPriklad[i], m_priklady.get(), QString::fromLatin1(prikladFields[i]), false);
        pnlVMItemPriklad[i]->setVisible(shown);
        dtVMItemPriklad[i]->setVisible(shown);
    }
}

void TfrmVyukaZkouseniVariaci2::btnMoveToTestClick()
{
    // The button's text, set by ShowAndLoadPriklady, tells which of its actions it stands for.
    if (btnMoveToTest->text() == QString::fromUtf8(_STR_Zk_PrejitNaTest)) {
        // Selecting the test's chapter loads the test through the list's signal.
        const int32_t itemID = m_tests.value(FTestGVItemID).ItemID;
        SelectChapter(itemID);
        return;
    }
    // In these kinds, ending closes the window. closeEvent still refuses while any test is being
    // examined.
    if (FVMListTyp == CONST_VMLIST_TYP_Priklady || FVMListTyp == CONST_VMLIST_TYP_PrikladyTest) {
        close();
        return;
    }
    // Otherwise, as in a textbook, the current chapter is loaded again.
    pnlVMItem->show();
    fdcVMItemsLoadEditControls();
}

void TfrmVyukaZkouseniVariaci2::koPanel9Click()
{
    const TkoChapter *chapter = CurrentChapter();
    if (!chapter)
        return;
    if (chapter->Typ == CONST_VMITEM_TYP_Priklady) {
        // A failed generation leaves the ID negative, and the page then shows that state.
        FPrikladyGVItemID = Generate(chapter->ID);
        ShowAndLoadPriklady();
    } else if (chapter->Typ == CONST_VMITEM_TYP_Test) {
        FTestGVItemID = Generate(chapter->ID);
        // A textbook remembers each chapter's test, so coming back to the chapter shows that test
        // until it is evaluated.
        if (FVMListTyp == CONST_VMLIST_TYP_Ucebnice && FTestGVItemID >= 0)
            m_textbookTests.insert(chapter->ID, FTestGVItemID);
        ShowAndLoadTest(omZkouseni);
    }
}

// --- test ------------------------------------------------------------------------------------------------------

void TfrmVyukaZkouseniVariaci2::ShowAndLoadTest(TkoOdpovediMode aMode)
{
    if (FTestGVItemID == -1) {
        pnlVMItem->show();
        pgctrlVMItems->setCurrentWidget(sheetVMItemGenerate);
        return;
    }
    pgctrlVMItems->setCurrentWidget(sheetVMItemTest);
    // Only a combined material and a textbook keep the chapter list beside a test.
    pnlVMItem->setVisible(FVMListTyp == CONST_VMLIST_TYP_PrikladyTest || FVMListTyp == CONST_VMLIST_TYP_Ucebnice);
    const auto item = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT Pocet, Vyhodnoceno FROM sznGVItems WHERE ID = ?"),
                                               QVariantList{FTestGVItemID});
    // FPocetOtazek is the stored question count, shown in each question's label as the total.
    FPocetOtazek = item->IsEmpty() ? 0 : fieldInt(*item, QStringLiteral("Pocet"));
    auto it = m_tests.find(FTestGVItemID);
    const bool evaluated = !item->IsEmpty() && fieldBool(*item, QStringLiteral("Vyhodnoceno"));
    // A test that is evaluated, whether in the database or here, or that this window does not
    // know, is only reviewed.
    if (evaluated || it == m_tests.end() || it->Evaluated)
        aMode = omProhlizeni;
    m_otazky = koAppServices->QueryOpen(
        koVyuka,
        QStringLiteral("SELECT ID, Typ, OriginalID, Oznaceni, Zadani, SpravnaOdpoved, BodovaniOtazek, BodyOdpSpravne, "
                       "BodyOdpChyba, ZadanaOdpoved, DosazenoBodu FROM sznGVZad WHERE GVItemID = ? ORDER BY ID"),
        QVariantList{FTestGVItemID});
    m_otazky->First();
    // Every answer row of the test in one statement, so that a step to another question reads nothing.
    ForgetOdpovedi();
    // The rows are ordered by question and then by row, so filtering on GVZadID in LoadOneOtazku
    // gives each question's rows in order.
    m_odpovediTestu = koAppServices->QueryOpen(
        koVyuka,
        QStringLiteral("SELECT o.* FROM sznGVOdp o INNER JOIN sznGVZad z ON z.ID = o.GVZadID WHERE z.GVItemID = ? "
                       "ORDER BY o.GVZadID, o.ID"),
        QVariantList{FTestGVItemID});
    pnlVMItemTestOdpovedi->SetMode(aMode);
    const TkoChapter *chapter = CurrentChapter();
    lblTimeLimitCaption->hide();
    lblTimeLimit->hide();
    FTimeLeft = 0;
    if (aMode == omZkouseni) {
        btnVyhodnotitVariaci->setText(QString::fromUtf8(_STR_Zk_Vyhodnotit));
        pnlTestInfo->hide();
        FEvaluating = false;
        // The clock starts at the first showing, not at generation. A resumed test is already
        // started with its shifted StartMs.
        if (!it->Started) {
            it->Started = true;
            it->StartMs = koVyukaClockMs();
            // A limit of 0 minutes or less sets no deadline.
            if (chapter && chapter->HasTimeLimit && chapter->TimeLimit > 0)
                it->DeadlineMs = it->StartMs + qint64(chapter->TimeLimit) * 60000;
        }
        if (chapter && chapter->HasTimeLimit) {
            lblTimeLimitCaption->show();
            lblTimeLimit->show();
        }
        // Moves to the remembered question, clamped to the last record. For example, Index 4 goes
        // to record 5, and an empty test goes to record 1.
        m_otazky->SetRecNo(std::min(it->Index + 1, std::max(m_otazky->RecordCount(), 1)));
        UpdateTimeLimit();
    } else {
        btnVyhodnotitVariaci->setText(QString::fromUtf8(_STR_Zk_Konec));
        ShowAndLoadVysledkyTest();
    }
    // A test whose time ran out and whose evaluation failed keeps its question disabled during the
    // exam.
    pnlOtazka->setEnabled(aMode != omZkouseni || !it->TimedOut);
    LoadOneOtazku();
    // The timer runs while any started, unevaluated test has a deadline.
    UpdateTimer();
}

void TfrmVyukaZkouseniVariaci2::LoadOneOtazku()
{
    // The answer sheet keeps its rows until the next question's rows are loaded into them.
    m_odpovedi = nullptr;
    m_odpovediOtazky.reset();
    const bool rows = m_otazky && !m_otazky->IsEmpty();
    // An empty test clears the sheet. Evaluating stays enabled for a generated test, so even an
    // empty one can be evaluated and ended.
    if (!rows) {
        pnlVMItemTestOdpovedi->Clear();
        dtVMItemTestZadani->InnerRichMemo()->clear();
        btnOtazkaPrior->setEnabled(false);
        btnOtazkaNext->setEnabled(false);
        lblOtazkaOznaceni->clear();
        lblOtazkaID->clear();
        btnVyhodnotitVariaci->setEnabled(FTestGVItemID >= 0);
        return;
    }
    btnVyhodnotitVariaci->setEnabled(true);
    const bool review = TestMode() == omProhlizeni;
    UpdateOtazkaButtons();
    lblOtazkaID->setText(fieldText(*m_otazky, QStringLiteral("OriginalID")));
    lblOtazkaOznaceni->setText(QString::fromUtf8(_STR_Zk_OtazkaZ).arg(fieldText(*m_otazky, QStringLiteral("Oznaceni"))).arg(FPocetOtazek));
    loadMemo(dtVMItemTestZadani, m_otazky.get(), QStringLiteral("Zadani"), false);
    const int32_t otazkaID = fieldInt(*m_otazky, QStringLiteral("ID"));
    // Until a question's answers are written, its rows come from the test's rows, read once and
    // filtered. After a write they are read anew, because the test's rows still hold the old
    // choices.
    if (m_odpovediTestu && !m_odpovediZapsane.contains(otazkaID)) {
        // The filter is switched off before it changes and on again afterwards, so the new
        // condition takes effect.
        m_odpovediTestu->SetFiltered(false);
        m_odpovediTestu->SetFilter(QStringLiteral("GVZadID = %1").arg(otazkaID));
        m_odpovediTestu->SetFiltered(true);
        m_odpovedi = m_odpovediTestu.get();
    } else {
        m_odpovediOtazky = koAppServices->QueryOpen(
            koVyuka, QStringLiteral("SELECT * FROM sznGVOdp WHERE GVZadID = ? ORDER BY ID"), QVariantList{otazkaID});
        m_odpovedi = m_odpovediOtazky.get();
    }
    pnlVMItemTestOdpovedi->SetTypOtazky(fieldInt(*m_otazky, QStringLiteral("Typ")));
    pnlVMItemTestOdpovedi->SkipContent = false;
    pnlVMItemTestOdpovedi->SetZooming(FZooming);
    pnlVMItemTestOdpovedi->LoadOdpovedi(*m_odpovedi);
    // The sheet's height after loading becomes its minimum, so the scroll area scrolls instead of
    // squeezing it.
    pnlVMItemTestOdpovedi->setMinimumHeight(pnlVMItemTestOdpovedi->height());
    // In review, the right column shows the correct answer, the given answer and the question's
    // points.
    if (review) {
        lblOdpSpr->setText(fieldText(*m_otazky, QStringLiteral("SpravnaOdpoved")));
        lblOdpZad->setText(fieldText(*m_otazky, QStringLiteral("ZadanaOdpoved")));
        lblOdpBody->setText(QString::number(fieldInt(*m_otazky, QStringLiteral("DosazenoBodu"))));
    }
    // During an exam the first answer gets the focus, so the keyboard works at once.
    if (!review && pnlVMItemTestOdpovedi->GetOdpovediCount() > 0)
        pnlVMItemTestOdpovedi->GetOdpovedi(0)->setFocus();
}

void TfrmVyukaZkouseniVariaci2::UpdateOtazkaButtons()
{
    const TkoChapter *chapter = CurrentChapter();
    const bool rows = m_otazky && !m_otazky->IsEmpty();
    const bool review = TestMode() == omProhlizeni;
    // A test whose time ran out allows no step during the exam; in review the lock does not apply.
    const bool locked = m_tests.value(FTestGVItemID).TimedOut && !review;
    // During an exam, stepping back needs the chapter's AllowMoving. In review, only the record
    // position limits it.
    btnOtazkaPrior->setEnabled(rows && !locked && m_otazky->RecNo() > 1 && (review || (chapter && chapter->AllowMoving)));
    btnOtazkaNext->setEnabled(rows && !locked && m_otazky->RecNo() < m_otazky->RecordCount());
}

void TfrmVyukaZkouseniVariaci2::ShowAndLoadVysledkyTest()
{
    // Shows the variation's stored totals. For a variation that is gone, the labels keep what they
    // had.
    const auto item = koAppServices->QueryOpen(
        koVyuka, QStringLiteral("SELECT Pocet, PocetZobrazenych, MaxBodu, PocetBodu FROM sznGVItems WHERE ID = ?"),
        QVariantList{FTestGVItemID});
    if (!item->IsEmpty()) {
        lblPocOt->setText(QString::number(fieldInt(*item, QStringLiteral("Pocet"))));
        lblPocZodp->setText(QString::number(fieldInt(*item, QStringLiteral("PocetZobrazenych"))));
        lblMaxBodu->setText(QString::number(fieldInt(*item, QStringLiteral("MaxBodu"))));
        lblDosazenoBodu->setText(QString::number(fieldInt(*item, QStringLiteral("PocetBodu"))));
    }
    pnlTestInfo->show();
}

void TfrmVyukaZkouseniVariaci2::btnOtazkaNextClick()
{
    Guarded([this] {
        if (!m_otazky || m_otazky->IsEmpty())
            return;
        // The step buttons are off while saving, so a second click cannot step twice. A failed
        // save turns them back on before the error is shown.
        btnOtazkaPrior->setEnabled(false);
        btnOtazkaNext->setEnabled(false);
        const bool exam = TestMode() == omZkouseni;
        if (exam) {
            TkoOtazkaInfo otazka;
            otazka.ID = fieldInt(*m_otazky, QStringLiteral("ID"));
            try {
                SaveOneOdpoved();
            } catch (...) {
                UpdateOtazkaButtons();
                throw;
            }
            const TkoChapter *chapter = CurrentChapter();
            // With ShowResults, the student sees the correct answer, the stored answer and its
            // points after each question, read back from the database.
            if (chapter && chapter->ShowResults) {
                const auto stored = koAppServices->QueryOpen(
                    koVyuka, QStringLiteral("SELECT ZadanaOdpoved, DosazenoBodu FROM sznGVZad WHERE ID = ?"),
                    QVariantList{otazka.ID});
                Message(QString::fromUtf8(_STR_Zk_SpravnaOdpovedMsg)
                            .arg(fieldText(*m_otazky, QStringLiteral("SpravnaOdpoved")),
                                 fieldText(*stored, QStringLiteral("ZadanaOdpoved")))
                            .arg(fieldInt(*stored, QStringLiteral("DosazenoBodu"))),
                        mtInformation, {mbOK});
            }
        }
        // The test may have been left or evaluated meanwhile.
        if (!m_otazky || TestMode() != (exam ? omZkouseni : omProhlizeni))
            return;
        // The next record is loaded only after the save, so a failure stays on the same question.
        m_otazky->Next();
        LoadOneOtazku();
    });
}

void TfrmVyukaZkouseniVariaci2::btnOtazkaPriorClick()
{
    Guarded([this] {
        if (!m_otazky || m_otazky->IsEmpty())
            return;
        btnOtazkaPrior->setEnabled(false);
        btnOtazkaNext->setEnabled(false);
        // A review saves nothing before stepping back.
        if (TestMode() == omZkouseni) {
            try {
                SaveOneOdpoved();
            } catch (...) {
                UpdateOtazkaButtons();
                throw;
            }
        }
        m_otazky->Prior();
        LoadOneOtazku();
    });
}

void TfrmVyukaZkouseniVariaci2::btnVyhodnotitVariaciClick()
{
    Guarded([this] {
        // During the exam the button evaluates; in review it serves as the end button.
        if (TestMode() == omZkouseni) {
            VyhodnotitCurrentVariaci();
            return;
        }
        // A test material closes the window. A combined material or textbook returns to its
        // chapter with the list shown. Any other kind closes.
        if (FVMListTyp == CONST_VMLIST_TYP_Test || FVMListTyp == CONST_VMLIST_TYP_PrikladyTest
            || FVMListTyp == CONST_VMLIST_TYP_Ucebnice) {
            pnlVMItem->show();
            if (FVMListTyp != CONST_VMLIST_TYP_Test) {
                fdcVMItemsLoadEditControls();
                return;
            }
        }
        close();
    });
}

// --- scoring ---------------------------------------------------------------------------------------------------

void TfrmVyukaZkouseniVariaci2::SaveOneOdpoved()
{
    // Saves only in exam mode with a question and its answer rows loaded. In any other case the
    // call does nothing.
    if (!m_otazky || m_otazky->IsEmpty() || !m_odpovedi || TestMode() != omZkouseni)
        return;
    TkoOtazkaInfo otazka;
    otazka.ID = fieldInt(*m_otazky, QStringLiteral("ID"));
    otazka.Typ = fieldInt(*m_otazky, QStringLiteral("Typ"));
    otazka.BodovaniOtazek = fieldInt(*m_otazky, QStringLiteral("BodovaniOtazek"));
    otazka.BodyOdpSpravne = fieldInt(*m_otazky, QStringLiteral("BodyOdpSpravne"));
    otazka.BodyOdpChyba = fieldInt(*m_otazky, QStringLiteral("BodyOdpChyba"));
    otazka.SpravnaOdpoved = fieldText(*m_otazky, QStringLiteral("SpravnaOdpoved"));
    // The question counts as displayed unless an evaluation is walking the questions. Vyhodnotit
    // saves the shown question before it sets FEvaluating, so that question still counts as
    // displayed.
    ScoreAndStore(otazka, *pnlVMItemTestOdpovedi, *m_odpovedi, !FEvaluating);
}

// The answer rows, the question's answer and points and the time spent are stored together or not at all, in one
// transaction (one commit, one sync of the log on the embedded engine). It starts with the first write: a save
// that changes nothing (the review, a save repeated before the clock moved) writes and commits nothing.
void TfrmVyukaZkouseniVariaci2::ScoreAndStore(const TkoOtazkaInfo &aOtazka, TkoOdpovedi &aSheet, DataSet &aRows,
                                              bool aZobrazeno, QString *aZadana, int *aBody)
{
    // The first Write sets m_writing, so it tells whether this save opened a transaction at all.
    m_writing = false;
    try {
        StoreScored(aOtazka, aSheet, aRows, aZobrazeno, aZadana, aBody);
        if (m_writing)
            koAppServices->TransactionCommit();
        m_writing = false;
    } catch (...) {
        // On failure the pending values are dropped, so nothing unwritten is taken for stored, and
        // the exception goes on to the caller.
        KeepStored(false);
        if (m_writing)
            koAppServices->TransactionRollback();
        m_writing = false;
        throw;
    }
    // Inside an evaluation the outer transaction decides.
    if (!m_inEvaluation)
        KeepStored(true);
}

void TfrmVyukaZkouseniVariaci2::Write(const QString &aSQL, const QVariantList &aParams)
{
    // The transaction opens just before the first statement of a save, so a save that writes
    // nothing commits nothing.
    if (!m_writing) {
        koAppServices->TransactionStart();
        m_writing = true;
    }
    koAppServices->QueryExec(koVyuka, aSQL, aParams);
}

void TfrmVyukaZkouseniVariaci2::KeepStored(bool aCommitted)
{
    // Committed pending values become the known stored values that later saves compare against.
    // Either way the pending values are cleared.
    if (aCommitted) {
        m_stored.insert(m_storedPending);
        m_storedRows.insert(m_storedRowsPending);
        // StoredSpentMs records the time now in the database, so the same time is not written
        // twice.
        for (auto it = m_spentPending.cbegin(); it != m_spentPending.cend(); ++it)
            if (auto test = m_tests.find(it.key()); test != m_tests.end())
                test->StoredSpentMs = it.value();
    }
    m_storedPending.clear();
    m_storedRowsPending.clear();
    m_spentPending.clear();
}

void TfrmVyukaZkouseniVariaci2::StoreScored(const TkoOtazkaInfo &aOtazka, TkoOdpovedi &aSheet, DataSet &aRows,
                                            bool aZobrazeno, QString *aZadana, int *aBody)
{
    const QList<TkoOdpovedZapis> zapisy = aSheet.GetZapisy();
    // The rows as stored when the question was loaded: a choice that did not change is not written again.
    QHash<int32_t, TkoOdpovedZapis> stored;
    // Rows are read as they are stored, and a null SerOdp becomes -1 so it can be compared with
    // the sheet's.
    for (aRows.First(); !aRows.Eof(); aRows.Next()) {
        TkoOdpovedZapis row;
        row.Volba = fieldBool(aRows, QStringLiteral("Volba"));
        row.PrirOdp = fieldText(aRows, QStringLiteral("PrirOdp"));
        row.SerOdp = fieldValue(aRows, QStringLiteral("SerOdp")).isValid() ? fieldInt(aRows, QStringLiteral("SerOdp")) : -1;
        row.DoplOdp = fieldText(aRows, QStringLiteral("DoplOdp"));
        stored.insert(fieldInt(aRows, QStringLiteral("ID")), row);
    }
    QHash<int32_t, TkoOdpovedZapis> byID;
    for (const TkoOdpovedZapis &zapis : zapisy) {
        byID.insert(zapis.ID, zapis);
        // A row already written by this window is judged by what was written, because the data set
        // may still hold older values.
        const TkoOdpovedZapis was = m_storedRows.value(zapis.ID, stored.value(zapis.ID));
        // Only the field of the question's type is compared, with the fill-in text cut as it would
        // be written. For example, a choice question compares Volba alone.
        const bool same = aOtazka.Typ == otSer    ? was.SerOdp == zapis.SerOdp
                          : aOtazka.Typ == otPrir ? was.PrirOdp == zapis.PrirOdp
                          : aOtazka.Typ == otDopl ? was.DoplOdp == cut(zapis.DoplOdp, CONST_DOPLODP_Delka)
                                                  : was.Volba == zapis.Volba;
        // A row the data set lacks is written even when it compares equal.
        if (same && stored.contains(zapis.ID))
            continue;
        // The rows read with the test no longer hold this question's choices.
        m_odpovediZapsane.insert(aOtazka.ID);
        TkoOdpovedZapis written = zapis;
        written.DoplOdp = cut(zapis.DoplOdp, CONST_DOPLODP_Delka);
        m_storedRowsPending.insert(zapis.ID, written);
        // Each type writes only its own field. An unknown type writes nothing but is still marked
        // as written.
        switch (aOtazka.Typ) {
        case otKlas:
        case otObr:
            Write(QStringLiteral("UPDATE sznGVOdp SET Volba = ? WHERE ID = ?"),
                                     QVariantList{zapis.Volba, zapis.ID});
            break;
        case otPrir:
            Write(QStringLiteral("UPDATE sznGVOdp SET PrirOdp = ? WHERE ID = ?"),
                                     QVariantList{zapis.PrirOdp, zapis.ID});
            break;
        case otSer:
            Write(QStringLiteral("UPDATE sznGVOdp SET SerOdp = ? WHERE ID = ?"),
                                     QVariantList{zapis.SerOdp, zapis.ID});
            break;
        case otDopl:
            Write(QStringLiteral("UPDATE sznGVOdp SET DoplOdp = ? WHERE ID = ?"),
                                     QVariantList{cut(zapis.DoplOdp, CONST_DOPLODP_Delka), zapis.ID});
            break;
        default:
            break;
        }
    }
    // The rows as they are stored now: the fixed fields from the data set, the choices from the sheet.
    QList<TkoScoringRow> rows;
    for (aRows.First(); !aRows.Eof(); aRows.Next()) {
        TkoScoringRow row;
        const int32_t id = fieldInt(aRows, QStringLiteral("ID"));
        row.Spravne = fieldBool(aRows, QStringLiteral("Spravne"));
        row.PrirOdpSpr = fieldText(aRows, QStringLiteral("PrirOdpSpr"));
        row.Odp1 = fieldText(aRows, QStringLiteral("Odp1"));
        const auto zapis = byID.constFind(id);
        // A row the sheet did not report keeps its stored choice and match for scoring.
        row.Volba = zapis != byID.constEnd() ? zapis->Volba : fieldBool(aRows, QStringLiteral("Volba"));
        row.PrirOdp = zapis != byID.constEnd() ? zapis->PrirOdp : fieldText(aRows, QStringLiteral("PrirOdp"));
        rows.append(row);
    }
    TkoScoringQuestion question;
    question.Typ = aOtazka.Typ;
    question.BodovaniOtazek = aOtazka.BodovaniOtazek;
    question.BodyOdpSpravne = aOtazka.BodyOdpSpravne;
    question.BodyOdpChyba = aOtazka.BodyOdpChyba;
    question.SpravnaOdpoved = aOtazka.SpravnaOdpoved;
    // The answer text is cut to the length of the fill-in column.
    const QString zadana = cut(aSheet.GetZadanaOdpoved(), CONST_DOPLODP_Delka);
    const auto known = m_stored.constFind(aOtazka.ID);
    const auto pending = m_storedPending.constFind(aOtazka.ID);
    // The question counts as displayed if it is displayed now, was displayed at the walk's
    // reading, or was displayed by an earlier save of this window, committed or pending.
    const bool displayed = aZobrazeno || aOtazka.Zobrazeno || (known != m_stored.constEnd() && known->Zobrazeno)
                           || (pending != m_storedPending.constEnd() && pending->Zobrazeno);
    // A question the student never saw scores its least points, whatever its blank sheet would score.
    const int body = displayed ? koBodyOtazky(question, zadana, rows) : koMinBodyOtazky(question, int(rows.size()));
    // A question already stored with this answer, these points and as displayed needs no write.
    const bool unchanged = known != m_stored.constEnd() && known->Zadana == zadana && known->Body == body
                           && (known->Zobrazeno || !aZobrazeno);
    // Zobrazeno is only ever written as true; a later save without display leaves it as it is.
    if (unchanged) {
    } else if (aZobrazeno)
        Write(
                                 QStringLiteral("UPDATE sznGVZad SET ZadanaOdpoved = ?, DosazenoBodu = ?, Zobrazeno = ? WHERE ID = ?"),
                                 QVariantList{zadana, body, true, aOtazka.ID});
    else
        Write(QStringLiteral("UPDATE sznGVZad SET ZadanaOdpoved = ?, DosazenoBodu = ? WHERE ID = ?"),
                                 QVariantList{zadana, body, aOtazka.ID});
    // The pending record keeps a displayed flag once set, so a question displayed before and
    // rescored by the walk stays displayed.
    if (!unchanged)
        m_storedPending.insert(aOtazka.ID, {zadana, body, aZobrazeno || (known != m_stored.constEnd() && known->Zobrazeno)});
    // The time spent so far goes with the answer, in its transaction, so that a resumed attempt counts it; a time
    // this window has stored already is not written again.
    const auto state = m_tests.constFind(FTestGVItemID);
    // Only a displayed save outside an evaluation stores the time; the evaluation stores the final
    // duration in StoreResult.
    if (aZobrazeno && !m_inEvaluation && state != m_tests.constEnd() && state->Started && !state->Evaluated) {
        const qint64 spent = std::max<qint64>(koVyukaClockMs() - state->StartMs, 0);
        if (spent != state->StoredSpentMs) {
            // The condition on Vyhodnoceno keeps an evaluated result's time from being overwritten
            // by a late save.
            Write(QStringLiteral("UPDATE sznGVItems SET Time = ? WHERE ID = ? AND Vyhodnoceno = ?"),
                  QVariantList{zeroTime().addMSecs(spent), FTestGVItemID, false});
            m_spentPending.insert(FTestGVItemID, spent);
        }
    }
    // The optional outputs give the caller the answer and points that were scored.
    if (aZadana)
        *aZadana = zadana;
    if (aBody)
        *aBody = body;
}

bool TfrmVyukaZkouseniVariaci2::VyhodnotitCurrentVariaci()
{
    return Vyhodnotit(FTestGVItemID);
}

bool TfrmVyukaZkouseniVariaci2::Vyhodnotit(int32_t aID)
{
    // Returns false for an unknown test, one already evaluated, or when an evaluation is already
    // running. Returns true once the result is committed.
    auto it = m_tests.find(aID);
    if (it == m_tests.end() || it->Evaluated || m_inEvaluation)
        return false;
    m_inEvaluation = true;
    // The window stays busy for the whole run, so a time-out arriving meanwhile waits.
    TkoBusy busy(this);
    // When this test is on screen in exam mode, its current question is saved with the sheet's
    // answers and the walk starts there.
    const bool shown = aID == FTestGVItemID && pgctrlVMItems->currentWidget() == sheetVMItemTest && m_otazky
                       && TestMode() == omZkouseni;
    // The walk starts at the question on screen, or at the remembered one for a test not shown. On
    // question 4 of 10 (from 3), records 4 to 10 are scored, and earlier questions keep what
    // earlier saves stored.
    const int from = shown ? std::max(m_otazky->RecNo() - 1, 0) : it->Index;
    // The end time is taken before any work, so the walk does not lengthen the duration. It also
    // decides whether a failure counts as a time-out.
    const qint64 endMs = koVyukaClockMs();
    // The question is hidden and the window disabled while the walk and the transaction run.
    pnlOtazka->hide();
    setEnabled(false);
    try {
        koAppServices->TransactionStart();
        try {
            if (shown)
                SaveOneOdpoved();
            FEvaluating = true;
            const auto otazky = koAppServices->QueryOpen(
                koVyuka,
                QStringLiteral("SELECT ID, Typ, SpravnaOdpoved, BodovaniOtazek, BodyOdpSpravne, BodyOdpChyba, Zobrazeno "
                               "FROM sznGVZad WHERE GVItemID = ? ORDER BY ID"),
                QVariantList{aID});
            otazky->First();
            otazky->MoveBy(from);
            // If the move cannot reach the start record, as with from 10 in a test of 10, RecNo
            // stays at or below from and the loop does not run.
            for (; !otazky->Eof() && otazky->RecNo() > from; otazky->Next()) {
                TkoOtazkaInfo otazka;
                otazka.ID = fieldInt(*otazky, QStringLiteral("ID"));
                otazka.Typ = fieldInt(*otazky, QStringLiteral("Typ"));
                otazka.BodovaniOtazek = fieldInt(*otazky, QStringLiteral("BodovaniOtazek"));
                otazka.BodyOdpSpravne = fieldInt(*otazky, QStringLiteral("BodyOdpSpravne"));
                otazka.BodyOdpChyba = fieldInt(*otazky, QStringLiteral("BodyOdpChyba"));
                otazka.SpravnaOdpoved = fieldText(*otazky, QStringLiteral("SpravnaOdpoved"));
                otazka.Zobrazeno = fieldBool(*otazky, QStringLiteral("Zobrazeno"));
                const auto rows = koAppServices->QueryOpen(
                    koVyuka,
                    QStringLiteral("SELECT ID, Oznaceni1, Oznaceni2, Spravne, Volba, PrirOdpSpr, PrirOdp, SerOdp, DoplOdp, "
                                   "Odp1 FROM sznGVOdp WHERE GVZadID = ? ORDER BY ID"),
                    QVariantList{otazka.ID});
                m_walkSheet->SetTypOtazky(otazka.Typ);
                m_walkSheet->LoadOdpovedi(*rows);
                // Walked questions are scored as not displayed now, so a question the student
                // never saw scores its least points.
                ScoreAndStore(otazka, *m_walkSheet, *rows, false);
            }
            m_walkSheet->Clear();
            FEvaluating = false;
            // The totals are stored after all questions' points, inside the same transaction.
            StoreResult(*it, endMs);
            koAppServices->TransactionCommit();
            // Only after the commit do the saved values count as stored.
            KeepStored(true);
        } catch (...) {
            FEvaluating = false;
            KeepStored(false);
            koAppServices->TransactionRollback();
            throw;
        }
    } catch (const std::exception &error) {
        setEnabled(true);
        m_inEvaluation = false;
        // Nothing of the evaluation was stored: the test goes on, and the student may evaluate it again; a test
        // whose time is up stays locked and is evaluated once the database answers.
        if (endMs >= it->DeadlineMs && it->DeadlineMs >= 0) {
            it->TimedOut = true;
            LockTimedOut();
        } else {
            pnlOtazka->show();
        }
        ShowFailure(error, _STR_Zk_VyhodnoceniSelhalo, it->TimedOut ? _STR_Zk_SpojeniPrerusenoLimit : nullptr);
        return false;
    }
    setEnabled(true);
    pnlOtazka->show();
    pnlOtazka->setEnabled(true);
    m_inEvaluation = false;
    // On success, the test is marked as evaluated here, which ends the exam for closeEvent and for
    // the timer.
    it->Evaluated = true;
    // The lock goes once the result is stored; an evaluated attempt is no longer resumed.
    ReleaseAttempt(aID);
    UpdateTimer();
    // The test is shown again in review only when it is on screen; a test evaluated in the
    // background by its time-out is not shown.
    if (aID == FTestGVItemID && pgctrlVMItems->currentWidget() == sheetVMItemTest)
        ShowAndLoadTest(omProhlizeni);
    return true;
}

void TfrmVyukaZkouseniVariaci2::StoreResult(const TkoTestState &aState, qint64 aEndMs)
{
    const auto item = koAppServices->QueryOpen(
        koVyuka, QStringLiteral("SELECT MinBodu, MaxBodu, Vyhodnoceno FROM sznGVItems WHERE ID = ?"),
        QVariantList{aState.GVItemID});
    // A variation that is gone, or was evaluated by another window, keeps what it has.
    if (item->IsEmpty() || fieldBool(*item, QStringLiteral("Vyhodnoceno")))
        return;
    // The totals are computed from the variation's scored questions, and the success rate from its
    // stored minimum and maximum points.
    const TkoVysledekTestu vysledek = koVysledekTestu(koVyukaScoredQuestions(aState.GVItemID));
    const int uspesnost = CalcUspesnost(fieldInt(*item, QStringLiteral("MinBodu")), fieldInt(*item, QStringLiteral("MaxBodu")),
                                        vysledek.PocetBodu);
    // The duration is the time elapsed on the monotonic clock, kept as a time of day from midnight.
    const qint64 elapsed = std::max<qint64>(aEndMs - aState.StartMs, 0);
    const QDateTime time = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(elapsed);
    const TkoVyukaModuleLinkInfo &info = koVyukaModuleLinkInfo;
    // The person, class and computer of this window are written again with the result.
    koAppServices->QueryExec(
        koVyuka,
        QStringLiteral("UPDATE sznGVItems SET FullName = ?, Vyhodnoceno = ?, Zarazeni = ?, PocetZobrazenych = ?, "
                       "PocetBodu = ?, OsobaID = ?, ZarazeniID = ?, PCIdent = ?, PCUser = ?, Uspesnost = ?, Time = ? "
                       "WHERE ID = ?"),
        QVariantList{cut(info.OsobaFullName, 50), true, cut(info.ZarazeniOznaceni, 20), vysledek.PocetZobrazenych,
                     vysledek.PocetBodu, info.OsobaID, info.ZarazeniID, cut(LocalComputerName(), 100),
                     cut(LocalUserName(), 150), uspesnost, time, aState.GVItemID});
}

// --- time limit ------------------------------------------------------------------------------------------------

void TfrmVyukaZkouseniVariaci2::UpdateTimeLimit()
{
    const TkoTestState state = m_tests.value(FTestGVItemID);
    FTimeLeft = 0;
    // Seconds left are rounded up, so a deadline 1 ms away shows 0:00:01 and 0 appears only once
    // the deadline is reached.
    if (state.DeadlineMs >= 0 && !state.Evaluated)
        FTimeLeft = int(std::max<qint64>((state.DeadlineMs - koVyukaClockMs() + 999) / 1000, 0));
    lblTimeLimit->setText(QTime(0, 0).addSecs(FTimeLeft).toString(QStringLiteral("H:mm:ss")));
}

void TfrmVyukaZkouseniVariaci2::UpdateTimer()
{
    bool running = false;
    // The timer keeps running while any test, shown or not, is started, unevaluated and has a
    // deadline.
    for (const TkoTestState &state : std::as_const(m_tests))
        running = running || (state.Started && !state.Evaluated && state.DeadlineMs >= 0);
    if (running && !tmrTimeLimit->isActive())
        tmrTimeLimit->start();
    else if (!running)
        tmrTimeLimit->stop();
}

void TfrmVyukaZkouseniVariaci2::tmrTimeLimitTimer()
{
    // The countdown refreshes only while the test page is shown, but the deadline check below runs
    // in any case.
    if (pgctrlVMItems->currentWidget() == sheetVMItemTest)
        UpdateTimeLimit();
    // A time-out inside a handler or a message waits until it is done.
    if (m_busy > 0 || m_inEvaluation) {
        m_timeoutPending = true;
        return;
    }
    // Time-outs run under Guarded, so a failure becomes a message instead of escaping the timer.
    Guarded([this] { HandleTimeouts(); });
}

void TfrmVyukaZkouseniVariaci2::HandleTimeouts()
{
    // The flag is cleared first, so a time-out arriving during the evaluations below is deferred
    // again by TkoBusy.
    m_timeoutPending = false;
    const qint64 now = koVyukaClockMs();
    QList<int32_t> due;
    for (const TkoTestState &state : std::as_const(m_tests))
        if (state.Started && !state.Evaluated && state.DeadlineMs >= 0 && now >= state.DeadlineMs)
            due << state.GVItemID;
    // Due tests are evaluated in ID order. Vyhodnotit shows each failure itself, and the remaining
    // tests go on.
    std::sort(due.begin(), due.end());
    for (int32_t id : due)
        Vyhodnotit(id);
    // The timer stops once no running test has a deadline left.
    UpdateTimer();
}

// --- display ---------------------------------------------------------------------------------------------------

void TfrmVyukaZkouseniVariaci2::SetCurrentZooming(int aZoom)
{
    // Keeps the zoom between 30 and 500 per cent and skips a value that is already set.
    if (aZoom == FZooming || aZoom < 30 || aZoom > 500)
        return;
    FZooming = aZoom;
    UpdateZooming();
}

// The texts take the zoom in place; the answer sheet keeps what the student chose.
void TfrmVyukaZkouseniVariaci2::UpdateZooming()
{
    const auto zoomMemo = [this](TkoRichMemo *aMemo) {
        QFont font = aMemo->InnerRichMemo()->font();
        // Text scales from 9 points; for example, 150 per cent gives 13.5 points.
        font.setPointSizeF(9.0 * FZooming / 100.0);
        aMemo->InnerRichMemo()->document()->setDefaultFont(font);
        aMemo->SetCorrectHeight();
    };
    for (TkoRichMemo *memo : dtVMItemText)
        zoomMemo(memo);
    for (TkoRichMemo *memo : dtVMItemPriklad)
        zoomMemo(memo);
    zoomMemo(dtVMItemTestZadani);
    pnlVMItemTestOdpovedi->SetZooming(FZooming);
    // The answer sheet scales and resizes in place, keeping what the student chose.
    pnlVMItemTestOdpovedi->ResizeAndSetCorrectHeight();
    mnuCurrentZoom->setText(QString::fromUtf8(_STR_Zk_Zoom).arg(FZooming));
}

void TfrmVyukaZkouseniVariaci2::StartFullScreen(bool aFull)
{
    // The flag keeps the shows caused by switching modes out of showEvent's first loading.
    m_changingWindowMode = true;
    if (aFull)
        showFullScreen();
    else
        showNormal();
    btnStartFullScreen->setVisible(!aFull);
    btnCloseFullScreen->setVisible(aFull);
    // The header hides in full screen to leave more room for the question.
    pnlHeader->setVisible(!aFull);
    m_changingWindowMode = false;
}

// --- closing and messages --------------------------------------------------------------------------------------

void TfrmVyukaZkouseniVariaci2::SaveBeforeTermination()
{
    // Only the question on screen is saved. A failure is only logged, because no message can be
    // shown while the program ends.
    try {
        SaveOneOdpoved();
    } catch (const std::exception &error) {
        qWarning("koVyuka: the answer on screen could not be saved before the program ended: %s", error.what());
    }
}

bool TfrmVyukaZkouseniVariaci2::IsExamining() const
{
    // True while any test of this window is started and not evaluated, whether it is shown or not.
    for (const TkoTestState &state : m_tests)
        if (state.Started && !state.Evaluated)
            return true;
    return false;
}

void TfrmVyukaZkouseniVariaci2::closeEvent(QCloseEvent *aEvent)
{
    // Closing is refused during an exam or an evaluation; each started test must be evaluated
    // first.
    if (IsExamining() || m_inEvaluation) {
        aEvent->ignore();
        Message(QString::fromUtf8(_STR_Zk_ZavritNelze), mtInformation, {mbOK});
        return;
    }
    tmrTimeLimit->stop();
    QDialog::closeEvent(aEvent);
}

void TfrmVyukaZkouseniVariaci2::reject()
{
    // Escape goes through reject rather than closeEvent, so it needs the same refusal.
    if (IsExamining() || m_inEvaluation) {
        Message(QString::fromUtf8(_STR_Zk_ZavritNelze), mtInformation, {mbOK});
        return;
    }
    tmrTimeLimit->stop();
    QDialog::reject();
}

TkoModalResult TfrmVyukaZkouseniVariaci2::Message(const QString &aText, TkoMsgDlgType aType, TkoMsgDlgButtons aButtons)
{
    // The window stays busy while the dialog waits, so a time-out during it is handled after it
    // closes.
    TkoBusy busy(this);
    return ShowMsgDlg(koApplicationTitle(), aText, aType, aButtons);
}

void TfrmVyukaZkouseniVariaci2::Guarded(const std::function<void()> &aWork)
{
    TkoBusy busy(this);
    // Only std::exception is caught and shown; TkoBusy's destructor still runs either way.
    try {
        aWork();
    } catch (const std::exception &error) {
        ShowFailure(error, _STR_Zk_Chyba);
    }
}

void TfrmVyukaZkouseniVariaci2::ShowFailure(const std::exception &aError, const char *aFormat, const char *aLostText)
{
    // A repeated loss of the connection is only logged, so an exam waiting for the database does
    // not pile up messages.
    if (const auto *lost = dynamic_cast<const koDBConnectionLost *>(&aError)) {
        if (lost->Repeated()) {
            qWarning("koVyuka: the examination waits for the database: %s", aError.what());
            return;
        }
        // The first loss shows aLostText, or the general connection text when none is given.
        Message(QString::fromUtf8(aLostText ? aLostText : _STR_Zk_SpojeniPreruseno), mtWarning, {mbOK});
        return;
    }
    Message(QString::fromUtf8(aFormat).arg(QString::fromUtf8(aError.what())), mtError, {mbOK});
}

void TfrmVyukaZkouseniVariaci2::LockTimedOut()
{
    // When the test on screen is being examined, its question shows disabled and its step buttons
    // are turned off.
    if (pgctrlVMItems->currentWidget() == sheetVMItemTest && TestMode() == omZkouseni) {
        pnlOtazka->show();
        pnlOtazka->setEnabled(false);
        UpdateOtazkaButtons();
    }
}
