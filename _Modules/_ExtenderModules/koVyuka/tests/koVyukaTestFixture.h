#pragma once

#include <koModuleTestKit.h>

#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <memory>

// The teaching module installed through the module manager with the service modules it uses (value store,
// progress), on a fresh database of one engine.
class VyukaTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override;
    // Installs the three packages; false (with the messages) when one fails.
    ::testing::AssertionResult InstallAll();

    TkoCustomModule *vyuka() const;
    // A new row of a teaching table through the module's table; its ID.
    int insert(const QString &aTable, const QVariantMap &aValues);
    int count(const QString &aTable);
    // Row counts of all 21 tables.
    QMap<QString, int> counts();
    // Deletes every row of every teaching table.
    void clearAll();
    QVariant value(const QString &aTable, int aID, const QString &aField);
    // Makes the engine refuse every delete from the table.
    void refuseDeletes(const QString &aTable);

    std::unique_ptr<TkoModuleTestKit> m_kit;
};

// The 21 tables of the teaching module.
const QStringList &vyukaTables();
// The memo value as text (memos travel as bytes).
QString memoText(const QVariant &aValue);
