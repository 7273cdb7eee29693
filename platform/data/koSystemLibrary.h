#pragma once

#include "koDataExport.h"

#include <QString>

// A system library opened at its first use instead of being linked, so that what it needs in turn is loaded only
// by the work that needs it; it stays loaded for the process, and so do the functions taken from it by name.
class KODATA_EXPORT TkoSystemLibrary
{
public:
    explicit TkoSystemLibrary(const char *aFileName);

    // The path of aFileName in the folder of the library (or program) whose code aCode is: the system's own
    // libraries loaded at first use lie beside the one that loads them. The bare name when that can't be told.
    static QString BesideCodeOf(const void *aCode, const QString &aFileName);

    // The function named, or null when the library could not be opened or lacks it (Failed() then tells).
    void *Function(const char *aName);
    bool Failed() const { return m_failed; }
    // The dynamic loader's reason for the first failure.
    const QString &Reason() const { return m_reason; }

private:
    void Fail();

    void *m_handle = nullptr;
    bool m_failed = false;
    QString m_reason;
};
