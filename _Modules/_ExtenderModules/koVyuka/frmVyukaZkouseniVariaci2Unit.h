#pragma once

#include "koVyukaIntfUnit.h"

#include <koMsgDlg.h>
#include <koVyukaCompConst.h>
#include <koVyukaCompOdpovedi.h>

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class DataSet;
class QLabel;
class QListWidget;
class QLockFile;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class TkoOdpovedi;
class TkoRichMemo;

// The clock of the examinations' time limits and durations: milliseconds on a monotonic clock (never going
// back, unaffected by changes of the time of day). Tests put their own clock in; an empty one restores it.
KOVYUKA_INTF qint64 koVyukaClockMs();
KOVYUKA_INTF void koVyukaSetClock(std::function<qint64()> aClock);

// Generates the on-screen variation of one chapter; the new sznGVItems ID, or -999 when it failed (the reason
// was shown, after everything was rolled back). aRecord, when given, stores what belongs to the new variation
// from its start (a test's person) in the generation's transaction: both are committed together or not at all.
// The one place the examination window reaches the generator.
KOVYUKA_INTF int32_t koVyukaGenerateOnScreenVariation(int32_t aItemID,
                                                      const std::function<void(int32_t)> &aRecord = {});

// What the program does once every open examination has saved its answer on SIGTERM or SIGHUP (the system
// ending the program, a logout): by default the signal ends the program as it would have; tests put their own
// action in.
KOVYUKA_INTF void koVyukaSetTerminationAction(std::function<void()> aAction);

// The Data database as this computer reaches it (engine, server, port and name or file).
KOVYUKA_INTF QString koVyukaDatabaseIdentity();
// The file whose lock (QLockFile) marks the attempt aGVItemID as examined by a live program on this computer.
KOVYUKA_INTF QString koVyukaAttemptLockName(int32_t aGVItemID);

// A teaching material worked through on screen: text chapters are read, a written test is shown question by
// question, and a test is taken with automatic scoring, an optional time limit and a review afterwards.
//
// Every generated test of the window has its own state: one start and one deadline taken when it is first
// shown in examination mode, so leaving the chapter and coming back neither restarts nor stops its time; a
// test whose time runs out while another chapter is shown is evaluated from its stored answers. An evaluation
// runs in one transaction exactly once and never inside another handler or message: a time-out that comes
// meanwhile waits until the handler or message is done. The window cannot be closed while any of its tests
// is being examined.
class KOVYUKA_INTF TfrmVyukaZkouseniVariaci2 : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmVyukaZkouseniVariaci2(QWidget *aParent = nullptr);
    ~TfrmVyukaZkouseniVariaci2() override;

    int32_t FVMListID = -1;
    int FVMListTyp = 0;
    int FZooming = 100;
    int32_t FPrikladyGVItemID = -1;
    int32_t FTestGVItemID = -1;
    int FTimeLeft = 0;
    bool FEvaluating = false;
    int FPocetOtazek = 0;

    // Header and user strip.
    QLabel *lblHeader;
    QLabel *lblOsobaFullName;
    QLabel *lblZarazeniColName;
    QLabel *lblZarazeniOznaceni;
    QWidget *pnlUser;
    QWidget *pnlHeader;
    // Content list.
    QWidget *pnlVMItem;
    QListWidget *viewVMItems;
    // Pages.
    QStackedWidget *pgctrlVMItems;
    QWidget *sheetVMText;
    QWidget *sheetVMItemPriklady;
    QWidget *sheetVMItemTest;
    QWidget *sheetVMItemGenerate;
    TkoRichMemo *dtVMItemText[4];
    QLabel *pnlVMItemText[4];
    QListWidget *viewFiles;
    TkoRichMemo *dtVMItemPriklad[4];
    QLabel *pnlVMItemPriklad[4];
    QLabel *lblPrikladOznaceni;
    QLabel *lblPrikladID;
    QPushButton *btnPrikladPrior;
    QPushButton *btnPrikladNext;
    QPushButton *btnMoveToTest;
    QWidget *pnlOtazka;
    TkoRichMemo *dtVMItemTestZadani;
    TkoOdpovedi *pnlVMItemTestOdpovedi;
    QLabel *lblOtazkaOznaceni;
    QLabel *lblOtazkaID;
    QPushButton *btnOtazkaPrior;
    QPushButton *btnOtazkaNext;
    QPushButton *btnVyhodnotitVariaci;
    QLabel *lblTimeLimitCaption;
    QLabel *lblTimeLimit;
    QWidget *pnlTestInfo;
    QLabel *lblPocOt;
    QLabel *lblPocZodp;
    QLabel *lblMaxBodu;
    QLabel *lblDosazenoBodu;
    QLabel *lblOdpSpr;
    QLabel *lblOdpZad;
    QLabel *lblOdpBody;
    QPushButton *koPanel9;
    // Zoom and full screen.
    QPushButton *btnZvetsit;
    QPushButton *btnZmensit;
    QToolButton *mnuCurrentZoom;
    QPushButton *btnStartFullScreen;
    QPushButton *btnCloseFullScreen;
    QTimer *tmrTimeLimit;

    // Saves the answer sheet of the current question and stores its given answer and points.
    void SaveOneOdpoved();
    // Evaluates the test on screen; false when it was not evaluated (already evaluated, failed, busy).
    bool VyhodnotitCurrentVariaci();
    // One tick of the countdown (the timer calls it every second).
    void tmrTimeLimitTimer();
    // Accepts a zoom within 30..500 that differs from the current one.
    void SetCurrentZooming(int aZoom);
    // Whether a test of the window has been started and not evaluated.
    bool IsExamining() const;
    // Saves the answer on screen before the program is ended by the system (errors only go to the log).
    void SaveBeforeTermination();
    // The chapters' IDs in the content list's order; selecting one shows it.
    QList<int32_t> ChapterIDs() const;
    void SelectChapter(int32_t aID);
    // The answer sheet's mode (examination or review).
    TkoOdpovediMode TestMode() const;

    void btnOtazkaNextClick();
    void btnOtazkaPriorClick();
    void btnVyhodnotitVariaciClick();

protected:
    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;
    void reject() override;

private:
    // A chapter of the material (sznVMItems).
    struct TkoChapter
    {
        int32_t ID = -1;
        int Typ = 0;
        QString Nazev;
        int32_t TemCelekID = -1;
        bool ShowText[4] = {false, false, false, false};
        QString ShowFiles;
        bool HasTimeLimit = false;
        int TimeLimit = 0;
        bool ShowResults = false;
        bool AllowMoving = false;
    };
    // One generated test of the window.
    struct TkoTestState
    {
        int32_t GVItemID = -1;
        int32_t ItemID = -1;
        bool Started = false;
        bool Evaluated = false;
        qint64 StartMs = 0;
        qint64 DeadlineMs = -1; // -1 without a time limit
        bool TimedOut = false;  // the deadline passed before the test could be evaluated
        int Index = 0;          // the question the student is at, from 0
        qint64 StoredSpentMs = -1; // the time spent as this window last stored it (-1: not yet)
    };
    class TkoBusy;
    // What this window stored of a question, so that an unchanged question is not written again.
    struct TkoStoredOtazka
    {
        QString Zadana;
        int Body = 0;
        bool Zobrazeno = false;
    };
    // The scoring fields of a generated question.
    struct TkoOtazkaInfo
    {
        int32_t ID = -1;
        int Typ = -1;
        int BodovaniOtazek = 0;
        int BodyOdpSpravne = 0;
        int BodyOdpChyba = 0;
        QString SpravnaOdpoved;
        bool Zobrazeno = false; // stored as displayed before this scoring
    };

    void CreateControls();
    QWidget *CreateTextPage();
    QWidget *CreatePrikladyPage();
    QWidget *CreateTestPage();
    void FormShow();
    void LoadChapters();
    void GenerateForMaterial();
    int32_t Generate(int32_t aItemID);
    // A test chapter's attempt: the person's unevaluated attempt of this chapter resumed (its ID), -1 when there is
    // none, CONST_GENERATE_Chyba when the person is examined in it elsewhere (they were told).
    int32_t ResumeAttempt(const TkoChapter &aChapter);
    // Records the new attempt with its person, class and computer, and holds it for this window.
    void RecordAttempt(int32_t aGVItemID);
    bool HoldAttempt(int32_t aGVItemID);
    void ReleaseAttempt(int32_t aGVItemID);
    const TkoChapter *ChapterByID(int32_t aID) const;
    const TkoChapter *CurrentChapter() const;

    void fdcVMItemsLoadEditControls();
    void LeaveShownTest();
    void ShowAndLoadText();
    void ShowAndLoadPriklady();
    void LoadOnePriklad();
    void ShowAndLoadTest(TkoOdpovediMode aMode);
    void LoadOneOtazku();
    void ShowAndLoadVysledkyTest();
    void koPanel9Click();
    void btnMoveToTestClick();
    void UpdateTimeLimit();
    void UpdateTimer();
    void HandleTimeouts();
    void UpdateZooming();
    void StartFullScreen(bool aFull);

    // Scores the sheet over aRows of question aOtazka and stores the rows, the given answer and the points.
    void ScoreAndStore(const TkoOtazkaInfo &aOtazka, TkoOdpovedi &aSheet, DataSet &aRows, bool aZobrazeno,
                       QString *aZadana = nullptr, int *aBody = nullptr);
    void KeepStored(bool aCommitted);
    void StoreScored(const TkoOtazkaInfo &aOtazka, TkoOdpovedi &aSheet, DataSet &aRows, bool aZobrazeno,
                     QString *aZadana, int *aBody);
    // Evaluates the test aID once: the shown question saved, every question from the test's current one on
    // scored, the result stored, all in one transaction.
    bool Vyhodnotit(int32_t aID);
    void StoreResult(const TkoTestState &aState, qint64 aEndMs);
    TkoModalResult Message(const QString &aText, TkoMsgDlgType aType, TkoMsgDlgButtons aButtons);
    // Runs a handler: errors become one message, and time-outs that came meanwhile are handled afterwards.
    void Guarded(const std::function<void()> &aWork);
    // Tells the person of a failure: a lost database connection once per outage in words of its own (the
    // rest of the outage only goes to the log), any other error as aFormat with its text.
    void ShowFailure(const std::exception &aError, const char *aFormat, const char *aLostText = nullptr);
    // The navigation buttons as the question on screen allows them.
    void UpdateOtazkaButtons();
    // A test whose time ran out but could not be evaluated yet: nothing of it can be changed any more.
    void LockTimedOut();

    QList<TkoChapter> m_chapters;
    std::unique_ptr<DataSet> m_priklady;
    std::unique_ptr<DataSet> m_otazky;
    DataSet *m_odpovedi = nullptr; // the answer rows of the question shown
    // The answer rows of the whole test, read once when the test is shown and filtered to the question shown; a
    // question whose rows were written since is read again alone (m_odpovediOtazky).
    std::unique_ptr<DataSet> m_odpovediTestu;
    std::unique_ptr<DataSet> m_odpovediOtazky;
    QSet<int32_t> m_odpovediZapsane;
    void ForgetOdpovedi();
    QHash<int32_t, TkoTestState> m_tests;
    // The attempts this window examines, held against a second examination of them (by sznGVItems.ID).
    QHash<int32_t, std::shared_ptr<QLockFile>> m_held;
    // Tests of a textbook's chapters while they are examined, so that coming back shows the same test.
    QHash<int32_t, int32_t> m_textbookTests;
    QHash<int32_t, TkoStoredOtazka> m_stored;
    // Stored in the transaction in progress; kept once it is committed.
    QHash<int32_t, TkoStoredOtazka> m_storedPending;
    // The same for the answer rows (by sznGVOdp.ID).
    QHash<int32_t, TkoOdpovedZapis> m_storedRows;
    QHash<int32_t, TkoOdpovedZapis> m_storedRowsPending;
    // The same for the time spent (by sznGVItems.ID).
    QHash<int32_t, qint64> m_spentPending;
    TkoOdpovedi *m_walkSheet;
    QScrollArea *m_testScroll;
    int m_busy = 0;
    bool m_timeoutPending = false;
    bool m_inEvaluation = false;
    bool m_writing = false; // ScoreAndStore has started its transaction
    // A statement of ScoreAndStore, in its transaction (started with the first one).
    void Write(const QString &aSQL, const QVariantList &aParams);
    bool m_changingWindowMode = false;
    bool m_shown = false;
    int m_currentRow = -1;
};
