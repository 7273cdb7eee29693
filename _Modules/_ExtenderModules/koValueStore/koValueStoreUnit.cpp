/*
 * Keeps values of other modules in four tables, one for each kind of value. The Execute handlers
 * are registered by name in StaticModuleClass. Each one unpacks the call's arguments and passes
 * them to Save or Load. Save looks up the row for the pair of caller name and key with findRow,
 * then inserts a row or updates that row by its ID. Load hands back the row's Data, or an invalid
 * value when there is no row. Each Load handler first sets its preset and then converts the Data.
 * Strings are written as UTF-8 bytes and decoded again on the way out.
 */
#include "koValueStoreUnit.h"

#include "koValueStoreIntfUnit.h"
#include "koValueStoreResUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koModulePackage.h>
#include <koOpenArrayUtils.h>

#include <QIODevice>

TkoValueStore::TkoValueStore()
{
    // The object name is how this module is addressed by name, for example as the target module of
    // a call.
    setObjectName(QStringLiteral("koValueStore"));
    SetModuleCaption(QString::fromUtf8(_STR_VS_ModuleCaption));
    SetModuleDescription(QString::fromUtf8(_STR_VS_ModuleDescription));
}

const TkoModuleClass &TkoValueStore::StaticModuleClass()
{
    // Built once, on first use; every handler name maps to the member function of the same name,
    // and the class derives from the extender module class.
    static const TkoModuleClass cls{
        QStringLiteral("TkoValueStore"), TkoModuleKind::Extender,
        [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoValueStore>()); },
        TkoHandlerTable()
            .Add(QStringLiteral("koValueStoreSaveStreamExecute"), &TkoValueStore::koValueStoreSaveStreamExecute)
            .Add(QStringLiteral("koValueStoreSaveBooleanExecute"), &TkoValueStore::koValueStoreSaveBooleanExecute)
            .Add(QStringLiteral("koValueStoreSaveIntegerExecute"), &TkoValueStore::koValueStoreSaveIntegerExecute)
            .Add(QStringLiteral("koValueStoreSaveStringExecute"), &TkoValueStore::koValueStoreSaveStringExecute)
            .Add(QStringLiteral("koValueStoreLoadIntegerExecute"), &TkoValueStore::koValueStoreLoadIntegerExecute)
            .Add(QStringLiteral("koValueStoreLoadStringExecute"), &TkoValueStore::koValueStoreLoadStringExecute)
            .Add(QStringLiteral("koValueStoreLoadBooleanExecute"), &TkoValueStore::koValueStoreLoadBooleanExecute)
            .Add(QStringLiteral("koValueStoreLoadStreamExecute"), &TkoValueStore::koValueStoreLoadStreamExecute),
        &TkoExtenderModule::StaticModuleClass()};
    return cls;
}

QString TkoValueStore::TableName(Kind aKind)
{
    switch (aKind) {
    case Kind::Integers:
        return QStringLiteral("vsSznIntegers");
    case Kind::Strings:
        return QStringLiteral("vsSznStrings");
    case Kind::Booleans:
        return QStringLiteral("vsSznBooleans");
    case Kind::Blobs:
        return QStringLiteral("vsSznBlobs");
    }
    // Reached only for a value outside the four enumerators; the result is then an empty table
    // name.
    return {};
}

namespace {

std::unique_ptr<DataSet> findRow(TkoCustomModule *aStore, const QString &aTable, const QString &aModule,
                                 const QString &aKey)
{
    // Module and key go in as bound parameters. The table name is pasted into the text, and every
    // caller takes it from TableName.
    return koAppServices->QueryOpen(aStore,
                                    QStringLiteral("SELECT ID, Data FROM %1 WHERE Module = ? AND Key = ?").arg(aTable),
                                    QVariantList{aModule, aKey});
}

// The value as its table stores it: texts (memo) as UTF-8 bytes, streams as bytes, the rest as they are.
QVariant storedForm(const QVariant &aValue)
{
    // A QString becomes its UTF-8 bytes; booleans, integers and byte arrays pass through
    // unchanged.
    if (aValue.typeId() == QMetaType::QString)
        return aValue.toString().toUtf8();
    return aValue;
}

} // namespace

// One row of the caller's key is read and written by its ID: the table itself is never read whole, so a save
// costs the same with twenty values stored as with twenty thousand.
void TkoValueStore::Save(TkoCustomModule *aCaller, Kind aKind, const QString &aKey, const QVariant &aValue)
{
    // Without a caller or application services nothing is stored, and no error is raised.
    if (!aCaller || !koAppServices)
        return;
    // Longer keys would be cut or refused differently by each engine; one rule for all instead.
    if (aKey.size() > KeySize)
        throw koException(QString::fromUtf8(_STR_VS_KeyTooLong).arg(aKey.left(40) + QStringLiteral("…")).arg(KeySize));
    const QString table = TableName(aKind);
    // The Module column holds as many characters as a key.
    const QString module = aCaller->objectName().left(KeySize);
    const std::unique_ptr<DataSet> found = findRow(this, table, module, aKey);
    // No row yet for this caller and key, so one is inserted; an existing row is overwritten
    // instead of being duplicated.
    if (found->IsEmpty()) {
        koAppServices->QueryExec(this, QStringLiteral("INSERT INTO %1 (Module, Key, Data) VALUES (?, ?, ?)").arg(table),
                                 QVariantList{module, aKey, storedForm(aValue)});
        return;
    }
    // The update goes by the ID found above, not by module and key again.
    const QVariant id = found->FieldByName(QStringLiteral("ID"))->Value();
    koAppServices->QueryExec(this, QStringLiteral("UPDATE %1 SET Data = ? WHERE ID = ?").arg(table),
                             QVariantList{storedForm(aValue), id});
}

QVariant TkoValueStore::Load(TkoCustomModule *aCaller, Kind aKind, const TkoArgs &aParams)
{
    QString key;
    // An oversized or missing key loads nothing, and unlike Save it raises no exception; the
    // caller gets the preset.
    if (!aCaller || !koAppServices || !ExtractString(aParams, 0, key) || key.size() > KeySize)
        return {};
    const std::unique_ptr<DataSet> found = findRow(this, TableName(aKind), aCaller->objectName().left(KeySize), key);
    if (found->IsEmpty())
        return {};
    const QVariant data = found->FieldByName(QStringLiteral("Data"))->Value();
    // A NULL Data still means the key was saved: give the kind's empty value rather than the preset.
    return data.isValid() ? data : QVariant(QByteArray());
}

void TkoValueStore::koValueStoreSaveStreamExecute(TkoCustomModule *aCaller, const TkoArgs &aParams)
{
    QString key;
    QIODevice *stream = nullptr;
    // A missing key argument, a missing stream argument or a null stream each leave the store
    // untouched.
    if (!ExtractString(aParams, 0, key) || !ExtractStream(aParams, 1, stream) || !stream)
        return;
    // The whole content, wherever the caller left the stream's position.
    if (!stream->isSequential())
        stream->seek(0);
    Save(aCaller, Kind::Blobs, key, stream->readAll());
}

void TkoValueStore::koValueStoreSaveBooleanExecute(TkoCustomModule *aCaller, const TkoArgs &aParams)
{
    QString key;
    bool value = false;
    // The value is saved only when both the key and the value extract; a partial argument list is
    // ignored.
    if (ExtractString(aParams, 0, key) && ExtractBoolean(aParams, 1, value))
        Save(aCaller, Kind::Booleans, key, value);
}

void TkoValueStore::koValueStoreSaveIntegerExecute(TkoCustomModule *aCaller, const TkoArgs &aParams)
{
    QString key;
    int32_t value = 0;
    if (ExtractString(aParams, 0, key) && ExtractInteger(aParams, 1, value))
        Save(aCaller, Kind::Integers, key, value);
}

void TkoValueStore::koValueStoreSaveStringExecute(TkoCustomModule *aCaller, const TkoArgs &aParams)
{
    QString key;
    QString value;
    if (ExtractString(aParams, 0, key) && ExtractString(aParams, 1, value))
        Save(aCaller, Kind::Strings, key, value);
}

void TkoValueStore::koValueStoreLoadIntegerExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, int32_t &aResult)
{
    // -1 is what the caller receives when nothing is stored under the key.
    aResult = -1;
    const QVariant data = Load(aCaller, Kind::Integers, aParams);
    if (data.isValid())
        aResult = data.toInt();
}

void TkoValueStore::koValueStoreLoadStringExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, QString &aResult)
{
    aResult.clear();
    const QVariant data = Load(aCaller, Kind::Strings, aParams);
    // Memo text is stored as UTF-8 bytes; a query hands them out as they are.
    if (data.typeId() == QMetaType::QByteArray)
        aResult = QString::fromUtf8(data.toByteArray());
    else if (data.isValid())
        aResult = data.toString();
}

void TkoValueStore::koValueStoreLoadBooleanExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, bool &aResult)
{
    aResult = false;
    const QVariant data = Load(aCaller, Kind::Booleans, aParams);
    // An engine that returns the flag as text: "1", or anything starting with 't' such as "true",
    // reads as true; "0" or "false" read as false.
    if (data.typeId() == QMetaType::QString)
        aResult = data.toString() == QLatin1String("1") || data.toString().startsWith(QLatin1Char('t'));
    else if (data.isValid())
        aResult = data.toBool();
}

void TkoValueStore::koValueStoreLoadStreamExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, QVariant &aResult)
{
    // Left unassigned when Load finds nothing, which lets the caller tell "no value" apart from
    // stored empty bytes.
    aResult = QVariant();
    const QVariant data = Load(aCaller, Kind::Blobs, aParams);
    if (data.isValid())
        aResult = data.toByteArray();
}

// Exports the module class so the module manager can install this package.
KOLMAR_MODULE_PACKAGE(TkoValueStore::StaticModuleClass())
