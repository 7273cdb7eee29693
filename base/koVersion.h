#pragma once

#include "KolmarBaseExport.h"

#include <QString>

#include <cstdint>

class QIODevice;

enum TkoVersionCompareResult { vcrSame = 0, vcrNewer = 1, vcrOlder = 2 };

// A version number Major.Minor. The setters only ever raise a number, so a version made in code never
// holds a negative part; reading a stored version takes the numbers as they stand.
class KOLMARBASE_EXPORT TkoVersion
{
public:
    constexpr TkoVersion(int32_t aMajor = 0, int32_t aMinor = 0)
        : m_major(aMajor > 0 ? aMajor : 0)
        , m_minor(aMinor > 0 ? aMinor : 0)
    {
    }

    int32_t Major() const { return m_major; }
    int32_t Minor() const { return m_minor; }
    void SetMajor(int32_t aValue);
    void SetMinor(int32_t aValue);
    // Stores both numbers as given, bypassing the raise-only rule (used when a stored version is read).
    void SetStored(int32_t aMajor, int32_t aMinor);

    QString AsString() const;
    // How this version stands to the other one: vcrNewer means this version is the newer one.
    TkoVersionCompareResult CompareWith(int32_t aMajor, int32_t aMinor) const;
    TkoVersionCompareResult CompareWith(const TkoVersion &aOther) const;
    bool IsNewerAs(const TkoVersion &aOther) const { return CompareWith(aOther) == vcrNewer; }
    bool IsOlderAs(const TkoVersion &aOther) const { return CompareWith(aOther) == vcrOlder; }
    bool IsSameAs(const TkoVersion &aOther) const { return CompareWith(aOther) == vcrSame; }

    // Major then Minor as two Int32.
    void ReadData(QIODevice &aStream);
    void WriteData(QIODevice &aStream) const;

private:
    int32_t m_major;
    int32_t m_minor;
};

// The version of the module-definition format this system reads and writes: 2.0.
extern KOLMARBASE_EXPORT const TkoVersion koSDKVersion;
