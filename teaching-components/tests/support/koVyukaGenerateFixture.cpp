/*
 * Extends the engine fixture with a seeded generator on the main connection. A plain record sink
 * builds content through the bank without counting. A counting sink wrapping it, a counted query
 * event and connection services give the generator a counted path. Helpers read rows back with
 * lower-case keys, including a chapter's generated questions with their answers.
 */
#include "koVyukaGenerateFixture.h"

#include <koRandom.h>
#include <koVyukaGenerateSql.h>

#include <QSqlQuery>
#include <QSqlRecord>

void GeneratorTest::SetUp()
{
    koVyukaDbTest::SetUp();
    // When the base SetUp skipped or failed, conn may be null, so nothing that uses it is built.
    if (IsSkipped() || HasFatalFailure())
        return;
    dataSink = std::make_unique<TkoSqlRecordSink>(*conn);
    bank = std::make_unique<TkoVyukaBank>(*dataSink);
    sink = std::make_unique<TkoCountingRecordSink>(*dataSink, &count);
    services = std::make_unique<TkoConnectionServices>(*conn, &count);
    generator.SetOutput(sink.get());
    generator.SetExecuteSQLQuery(koCountedQueryEvent(koSqlQueryEvent(*conn), &count));
    // A fixed seed makes the generated variations the same on every run.
    koRandomSeed(20261214);
}

void GeneratorTest::TearDown()
{
    // Released in reverse order of creation: the services first, restoring koAppServices, then the
    // sinks, the bank and the plain sink, and the connection last in the base.
    services.reset();
    sink.reset();
    bank.reset();
    dataSink.reset();
    koVyukaDbTest::TearDown();
}

QList<QVariantMap> GeneratorTest::rows(const QString &aSQL, const QVariantList &aParams)
{
    QSqlQuery query = conn->select(aSQL, aParams);
    QList<QVariantMap> result;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantMap row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i).toLower(), record.value(i));
        result << row;
    }
    return result;
}

int GeneratorTest::countOf(const QString &aTable)
{
    return int(conn->recordCount(aTable));
}

QList<QVariantMap> GeneratorTest::zadani(int32_t aGVItemID)
{
    QList<QVariantMap> result = rows(QStringLiteral("SELECT * FROM sznGVZad WHERE GVItemID = ? ORDER BY ID"), {aGVItemID});
    for (QVariantMap &zad : result) {
        QVariantList odp;
        // One query per question fetches its answers, read by the question's lower-case "id".
        for (const QVariantMap &row :
             rows(QStringLiteral("SELECT * FROM sznGVOdp WHERE GVZadID = ? ORDER BY ID"), {zad.value("id")}))
            odp << row;
        zad.insert(QStringLiteral("odp"), odp);
    }
    return result;
}

QVariantMap GeneratorTest::gvItem(int32_t aGVItemID)
{
    const QList<QVariantMap> found = rows(QStringLiteral("SELECT * FROM sznGVItems WHERE ID = ?"), {aGVItemID});
    // value(0) gives an empty map when no chapter has that ID.
    return found.value(0);
}

QList<int32_t> GeneratorTest::originalIDs(int32_t aGVItemID)
{
    QList<int32_t> ids;
    for (const QVariantMap &row :
         rows(QStringLiteral("SELECT OriginalID FROM sznGVZad WHERE GVItemID = ? ORDER BY ID"), {aGVItemID}))
        ids << row.value("originalid").toInt();
    return ids;
}

QString koText(const QVariant &aValue)
{
    // Byte values are decoded as UTF-8; anything else goes through toString.
    return aValue.typeId() == QMetaType::QByteArray ? QString::fromUtf8(aValue.toByteArray()) : aValue.toString();
}
