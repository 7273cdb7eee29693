#pragma once

#include <koCallArgs.h>
#include <koModuleKinds.h>

#include <QVariant>

#include <memory>

class DataSet;

// Named values of other modules in the Data database: integers, strings, booleans and streams, addressed by
// the calling module's Name and a key the caller chooses, so two modules may use one key without meeting.
// Keys and module names are compared exactly (letter case and blanks count), in the lookup and in the unique
// index alike, on every engine; a key is at most 100 characters. A call without a caller module saves nothing
// and loads the preset.
class TkoValueStore : public TkoExtenderModule
{
    Q_OBJECT

public:
    TkoValueStore();
    static const TkoModuleClass &StaticModuleClass();

    static constexpr int KeySize = 100;

    void koValueStoreSaveStreamExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koValueStoreSaveBooleanExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koValueStoreSaveIntegerExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koValueStoreSaveStringExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koValueStoreLoadIntegerExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, int32_t &aResult);
    void koValueStoreLoadStringExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, QString &aResult);
    void koValueStoreLoadBooleanExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, bool &aResult);
    // The stored bytes as a QByteArray; unassigned when nothing is stored under the key.
    void koValueStoreLoadStreamExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, QVariant &aResult);

private:
    enum class Kind { Integers, Strings, Booleans, Blobs };
    static QString TableName(Kind aKind);
    void Save(TkoCustomModule *aCaller, Kind aKind, const QString &aKey, const QVariant &aValue);
    // The stored Data of the caller's key; invalid when there is none.
    QVariant Load(TkoCustomModule *aCaller, Kind aKind, const TkoArgs &aParams);
};
