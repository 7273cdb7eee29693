/*
 * Maps registry-style keys and value names onto one owned QSettings object. Backslash paths become
 * slash-separated groups, and a value name becomes the last path element. A default-constructed
 * store uses the native per-user settings unless SetDefaultFileName has already set an ini file
 * name, so that name must be set before the stores that should use it are made. Writes go through
 * QSettings, which stores them on its own schedule; Flush forces that.
 */
#include "koSettingsStore.h"

#include <QSettings>

namespace {

// One per process: the layer is a shared library, so every library that makes stores sees this one setting.
QString &defaultFileName()
{
    // Empty until SetDefaultFileName is called; an empty name selects the native store.
    static QString fileName;
    return fileName;
}

// Registry paths use backslashes; QSettings groups use slashes.
QString normalizedKey(const QString &key)
{
    // For example '\A\B\' becomes 'A/B': dropping leading and trailing separators makes the path
    // name a group relative to the root.
    QString result = key;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (result.startsWith(QLatin1Char('/')))
        result.remove(0, 1);
    while (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

} // namespace

TkoSettingsStore::TkoSettingsStore()
{
    // Chosen once, at construction: setting a different default file name later does not move a
    // store that already exists.
    if (defaultFileName().isEmpty())
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 QStringLiteral("Orvenik"), QStringLiteral("Kolmar"));
    else
        m_settings = std::make_unique<QSettings>(defaultFileName(), QSettings::IniFormat);
}

TkoSettingsStore::TkoSettingsStore(const QString &fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
}

TkoSettingsStore::~TkoSettingsStore() = default;

void TkoSettingsStore::SetDefaultFileName(const QString &fileName)
{
    defaultFileName() = fileName;
}

QString TkoSettingsStore::DefaultFileName()
{
    return defaultFileName();
}

QString TkoSettingsStore::path(const QString &key, const QString &name) const
{
    const QString group = normalizedKey(key);
    if (name.isEmpty())
        return group;
    // Key 'A\B' with name 'n' gives 'A/B/n'. An empty name addresses the key path itself, and an
    // empty key leaves the name alone at the root.
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

QString TkoSettingsStore::ReadString(const QString &key, const QString &name, const QString &defaultValue) const
{
    return m_settings->value(path(key, name), defaultValue).toString();
}

int TkoSettingsStore::ReadInteger(const QString &key, const QString &name, int defaultValue) const
{
    bool ok = false;
    // A missing value gives an invalid QVariant whose conversion fails, as does text that is not a
    // whole number; both yield the default.
    const int value = m_settings->value(path(key, name)).toInt(&ok);
    return ok ? value : defaultValue;
}

bool TkoSettingsStore::ReadBool(const QString &key, const QString &name, bool defaultValue) const
{
    const QVariant value = m_settings->value(path(key, name));
    // Only a missing value falls back to the default. A stored value is converted by QVariant, so
    // text such as 'false', '0' or an empty string reads as false.
    return value.isValid() ? value.toBool() : defaultValue;
}

QByteArray TkoSettingsStore::ReadBinary(const QString &key, const QString &name) const
{
    return m_settings->value(path(key, name)).toByteArray();
}

void TkoSettingsStore::WriteString(const QString &key, const QString &name, const QString &value)
{
    m_settings->setValue(path(key, name), value);
}

void TkoSettingsStore::WriteInteger(const QString &key, const QString &name, int value)
{
    m_settings->setValue(path(key, name), value);
}

void TkoSettingsStore::WriteBool(const QString &key, const QString &name, bool value)
{
    m_settings->setValue(path(key, name), value);
}

void TkoSettingsStore::WriteBinary(const QString &key, const QString &name, const QByteArray &value)
{
    m_settings->setValue(path(key, name), value);
}

bool TkoSettingsStore::KeyExists(const QString &key) const
{
    const QString group = normalizedKey(key);
    if (group.isEmpty())
        return true;
    // The last path element is looked up among the child groups of its parent, so 'A/B' opens
    // group A and checks it for B. An empty key is the root and always counts as existing.
    const qsizetype slash = group.lastIndexOf(QLatin1Char('/'));
    // The beginGroup and endGroup calls must pair, or later paths would resolve inside this group.
    m_settings->beginGroup(slash < 0 ? QString() : group.left(slash));
    const bool exists = m_settings->childGroups().contains(group.mid(slash + 1));
    m_settings->endGroup();
    return exists;
}

bool TkoSettingsStore::ValueExists(const QString &key, const QString &name) const
{
    return m_settings->contains(path(key, name));
}

// Names of the values directly under the key; values of its subkeys are not included.
QStringList TkoSettingsStore::ValueNames(const QString &key) const
{
    m_settings->beginGroup(normalizedKey(key));
    const QStringList names = m_settings->childKeys();
    m_settings->endGroup();
    return names;
}

QStringList TkoSettingsStore::SubKeys(const QString &key) const
{
    m_settings->beginGroup(normalizedKey(key));
    const QStringList keys = m_settings->childGroups();
    m_settings->endGroup();
    return keys;
}

// Removes the group with all its values and subkeys. With an empty key, QSettings removes every
// key at the root.
void TkoSettingsStore::DeleteKey(const QString &key)
{
    m_settings->remove(normalizedKey(key));
}

void TkoSettingsStore::DeleteValue(const QString &key, const QString &name)
{
    m_settings->remove(path(key, name));
}

// Writes pending changes to storage and picks up changes made there by others.
void TkoSettingsStore::Flush()
{
    m_settings->sync();
}
