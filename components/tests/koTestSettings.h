#pragma once

#include "koCompExport.h"

#include <koSettingsStore.h>

#include <QSettings>
#include <QTemporaryDir>

// Points every settings store of a test at a file of its own, so that nothing reaches the user's settings,
// and reads that file back as a person would look into the registry ("Software/Orvenik/...").
class KOCOMP_EXPORT TkoTestSettings
{
public:
    TkoTestSettings() { TkoSettingsStore::SetDefaultFileName(FileName()); }
    ~TkoTestSettings() { TkoSettingsStore::SetDefaultFileName(QString()); }
    TkoTestSettings(const TkoTestSettings &) = delete;
    TkoTestSettings &operator=(const TkoTestSettings &) = delete;

    QString FileName() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    // A value by its registry path with "/" between the parts, e.g. "Software/Orvenik/Kolmar/koAdmin/2.20/frm/FormState".
    QVariant Value(const QString &aPath) const { return QSettings(FileName(), QSettings::IniFormat).value(aPath); }
    QStringList Keys() const { return QSettings(FileName(), QSettings::IniFormat).allKeys(); }

private:
    QTemporaryDir m_dir;
};
