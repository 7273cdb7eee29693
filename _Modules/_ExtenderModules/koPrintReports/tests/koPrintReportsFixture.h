#pragma once

// The print reports module installed through the module manager on one engine, with a calling module, report
// forms holding reports over a table of the Data database, and helpers that act on modal windows as a person
// would.

#include <koModuleTestKit.h>
#include <koPrintReportsIntfUnit.h>

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <koCustomModule.h>

#include <functional>
#include <memory>

class QDialog;
class TkoCustomModule;
class TkoReport;

// A report form: an object named like a form of the calling module that owns its reports.
class TtstReportForm : public QObject
{
    Q_OBJECT

public:
    // The reports of the form: "repZaci" (a list of the pupils of tstZaci, one line each) when aWithReport.
    Q_INVOKABLE explicit TtstReportForm(QObject *aParent = nullptr);
    TtstReportForm(const QString &aName, bool aWithReport, QObject *aParent = nullptr);
    ~TtstReportForm() override;
    TkoReport *Report() const;

    static int Living;
};

// A form class without any report (a collection of such forms prints nothing).
class TtstEmptyReportForm : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TtstEmptyReportForm(QObject *aParent = nullptr);
    ~TtstEmptyReportForm() override;
    static int Living;
};

// The template of the pupils' list: a title "Seznam žáků", a detail line per row of tstZaci (Jmeno), and
// aPages pages of it when the table holds enough rows.
QByteArray tstPupilsTemplate(const QString &aDocumentName);

class PrintReportsTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills tstZaci with aCount pupils "Žák 1", "Žák 2", ...
    void FillPupils(int aCount);
    // The copies stored: "OriginalReportName | NewReportCaption" by ID.
    QStringList StoredCopies();
    QByteArray StoredTemplate(int aID);
    int CopyCount();
    // Answers the next questions of the message dialog (Yes, No, ...) in order; others get OK.
    void AnswerQuestions(QList<TkoModalResult> aAnswers);

    QTemporaryDir m_dir;
    std::unique_ptr<TkoModuleTestKit> m_kit;
    std::unique_ptr<TkoCustomModule> m_caller;
    QList<TkoModalResult> m_answers;
};

// Runs aAct on the report window as soon as it is up (aReportWindow), or on the first other modal dialog; a
// dialog still open ten seconds later is closed so that no test waits for a person, and the report window is
// closed after aAct.
void whenShown(bool aReportWindow, std::function<void(QDialog *)> aAct);
// Ends every wait of whenShown that has not found its window yet.
void stopWaitingForWindows();
// Presses a key in the window as a person at it would: the window is the active one first (a progress bar
// that came and went leaves no window active on the offscreen platform).
void press(QWidget *aWindow, Qt::Key aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
// Types a text key by key, letters with diacritics too.
void typeText(QWidget *aWidget, const QString &aText);
// The texts of every page of a PDF file, one string per page; empty when it cannot be read.
QStringList pdfTexts(const QString &aFileName, bool *aEncrypted = nullptr);
