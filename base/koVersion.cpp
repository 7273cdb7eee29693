/*
 * Holds a Major.Minor pair whose setters only raise it, compares it one part at a time and streams
 * it as two Int32 values.
 */
#include "koVersion.h"

#include "koResStrBase.h"
#include "koUtils.h"

const TkoVersion koSDKVersion(2, 0);

void TkoVersion::SetMajor(int32_t aValue)
{
    // A value that is not above the current one is ignored, so SetMajor(1) on 2.0 leaves 2.0.
    if (aValue > m_major)
        m_major = aValue;
}

void TkoVersion::SetMinor(int32_t aValue)
{
    if (aValue > m_minor)
        m_minor = aValue;
}

void TkoVersion::SetStored(int32_t aMajor, int32_t aMinor)
{
    m_major = aMajor;
    m_minor = aMinor;
}

QString TkoVersion::AsString() const
{
    return QString::asprintf(_STR_Version, int(m_major), int(m_minor));
}

TkoVersionCompareResult TkoVersion::CompareWith(int32_t aMajor, int32_t aMinor) const
{
    // Major decides first: 2.0 compared with 1.9 gives vcrNewer because 1 < 2; only equal majors
    // go on to compare minors.
    if (aMajor == m_major) {
        if (aMinor == m_minor)
            return vcrSame;
        return aMinor < m_minor ? vcrNewer : vcrOlder;
    }
    return aMajor < m_major ? vcrNewer : vcrOlder;
}

TkoVersionCompareResult TkoVersion::CompareWith(const TkoVersion &aOther) const
{
    return CompareWith(aOther.m_major, aOther.m_minor);
}

void TkoVersion::ReadData(QIODevice &aStream)
{
    int32_t major = 0;
    int32_t minor = 0;
    ReadFromStream(aStream, major);
    ReadFromStream(aStream, minor);
    // SetStored keeps the read numbers exactly, including lower or negative ones that SetMajor and
    // SetMinor would drop.
    SetStored(major, minor);
}

void TkoVersion::WriteData(QIODevice &aStream) const
{
    WriteToStream(aStream, m_major);
    WriteToStream(aStream, m_minor);
}
