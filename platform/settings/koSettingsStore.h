#pragma once

#include "koSettingsExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

// The per-user settings store that stands in for the registry's current-user hive. Keys are written as
// registry paths ("Software\Orvenik\NexusDB\1.xx\Config"); each key holds named values. By default the store
// is the user's own QSettings store; tests (and a portable set-up) point every store at one file with
// SetDefaultFileName, or give a file to the constructor.
class KOSETTINGS_EXPORT TkoSettingsStore
{
public:
    // The user's store, or the file set with SetDefaultFileName.
    TkoSettingsStore();
    // A store kept in the given file (ini format of QSettings).
    explicit TkoSettingsStore(const QString &fileName);
    ~TkoSettingsStore();

    TkoSettingsStore(const TkoSettingsStore &) = delete;
    TkoSettingsStore &operator=(const TkoSettingsStore &) = delete;

    // Every store made afterwards with the default constructor uses this file; empty restores the user's store.
    static void SetDefaultFileName(const QString &fileName);
    static QString DefaultFileName();

    QString ReadString(const QString &key, const QString &name, const QString &defaultValue = QString()) const;
    int ReadInteger(const QString &key, const QString &name, int defaultValue) const;
    bool ReadBool(const QString &key, const QString &name, bool defaultValue) const;
    QByteArray ReadBinary(const QString &key, const QString &name) const;

    void WriteString(const QString &key, const QString &name, const QString &value);
    void WriteInteger(const QString &key, const QString &name, int value);
    void WriteBool(const QString &key, const QString &name, bool value);
    void WriteBinary(const QString &key, const QString &name, const QByteArray &value);

    bool KeyExists(const QString &key) const;
    bool ValueExists(const QString &key, const QString &name) const;
    QStringList ValueNames(const QString &key) const;
    QStringList SubKeys(const QString &key) const;
    // Removes the key with its values and sub-keys.
    void DeleteKey(const QString &key);
    void DeleteValue(const QString &key, const QString &name);

    // Writes pending changes to the backing store.
    void Flush();

private:
    QString path(const QString &key, const QString &name = QString()) const;

    std::unique_ptr<QSettings> m_settings;
};
