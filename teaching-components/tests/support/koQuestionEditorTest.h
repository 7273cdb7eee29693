#pragma once

#include <koModuleTestKit.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class DataSet;
class DataSource;
class TkoOtazka;
class TkoScrollBar;

// The question editors on the teaching module's real tables, installed through the module manager on a fresh
// database of one engine (SQLite and PostgreSQL): the questions table and the answers table of each kind as the
// host form binds them (answers a detail of the question in ID order), and a window that holds one editor
// with its scroll bar, shown offscreen.
class QuestionEditorTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new editor of kind aTyp bound to the tables, placed in the window and shown.
    TkoOtazka *makeEditor(int aTyp, int aWidth = 640, int aHeight = 560);
    int insert(const QString &aTable, const QVariantMap &aValues);
    QList<QVariantMap> rows(const QString &aSQL, const QVariantList &aParams = {});
    int countOf(const QString &aTable);

    // Types text into a control key by key, as a person would (accented letters included).
    static void type(QWidget *aWidget, const QString &aText);
    // Types text into whatever has the focus now, as the keyboard does; false when nothing has it.
    static bool typeHere(const QString &aText);
    // The plain text of a stored rich text (compressed RTF) or of a plain memo.
    static QString plainOf(const QVariant &aStored);
    // A picture file of that size and colour in the test folder; its path.
    QString pictureFile(const QString &aName, int aWidth, int aHeight, const QColor &aColor);
    // Renders the window into <test folder>/screenshots/<aName>.png.
    void screenshot(const QString &aName);

    std::unique_ptr<TkoModuleTestKit> m_kit;
    TkoCustomModule *m_vyuka = nullptr;
    std::unique_ptr<DataSet> m_otazky;
    std::unique_ptr<DataSource> m_srcOtazky;
    std::unique_ptr<DataSet> m_odpovedi[5];
    std::unique_ptr<DataSource> m_srcOdpovedi[5];
    std::unique_ptr<QWidget> m_window;
    QTemporaryDir m_dir;
};
