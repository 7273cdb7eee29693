#pragma once

#include <QByteArray>

#include <cstdint>

// Builds expected bytes by hand, independent of the code under test.
class TestBytes
{
public:
    TestBytes &u8(int aValue) { m_bytes.append(char(aValue)); return *this; }
    TestBytes &i32(int32_t aValue)
    {
        const auto v = static_cast<uint32_t>(aValue);
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.append(char((v >> shift) & 0xFF));
        return *this;
    }
    TestBytes &raw(const QByteArray &aBytes) { m_bytes.append(aBytes); return *this; }
    // Int32 length + bytes (the bytes given already encoded).
    TestBytes &str(const QByteArray &aBytes) { i32(int32_t(aBytes.size())); return raw(aBytes); }
    TestBytes &header(int32_t aMajor = 1, int32_t aMinor = 0) { return i32(aMajor).i32(aMinor).i32(1).i32(0); }
    // A binary property: name length, name, value type 10, Int32 size, content.
    TestBytes &property(const QByteArray &aName, const QByteArray &aContent)
    {
        u8(int(aName.size())).raw(aName).u8(10).i32(int32_t(aContent.size()));
        return raw(aContent);
    }
    const QByteArray &bytes() const { return m_bytes; }
    operator QByteArray() const { return m_bytes; }

private:
    QByteArray m_bytes;
};
