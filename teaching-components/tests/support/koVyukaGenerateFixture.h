#pragma once

#include "koVyukaDbTest.h"

#include <koConnectionServices.h>
#include <koSqlRecordSink.h>
#include <koStatementCount.h>
#include <koVyukaGenerateBank.h>
#include <koVyukaGenerateVariationsGenerator.h>

#include <QVariantMap>

#include <memory>

// A generator on a fresh teaching database of the test's engine (SQLite and PostgreSQL), seeded, writing
// through the shipped record sink with its statements counted; content is built through `bank`.
class GeneratorTest : public koVyukaDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The rows of a SELECT, keyed by lower-case column name (memo and picture values as bytes).
    QList<QVariantMap> rows(const QString &aSQL, const QVariantList &aParams = {});
    int countOf(const QString &aTable);
    // The generated questions of a generated chapter in ID order, each with its answer rows in ID order
    // under the key "odp" (a QVariantList of QVariantMap).
    QList<QVariantMap> zadani(int32_t aGVItemID);
    QVariantMap gvItem(int32_t aGVItemID);
    // The OriginalID of each generated question of a chapter, in order.
    QList<int32_t> originalIDs(int32_t aGVItemID);

    TkoStatementCount count;
    std::unique_ptr<TkoSqlRecordSink> dataSink; // builds content, not counted; also the generator's output
    std::unique_ptr<TkoVyukaBank> bank;
    std::unique_ptr<TkoCountingRecordSink> sink; // the generator's output: counts and passes on to dataSink
    std::unique_ptr<TkoConnectionServices> services;
    TkoVariationsGenerator generator;
};

// Memo bytes as text.
QString koText(const QVariant &aValue);
