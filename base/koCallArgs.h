#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>

class QObject;
struct QMetaObject;

// The tag of one value in the argument list of a module call.
enum class TkoArgKind {
    Integer,     // 32-bit signed integer
    Boolean,
    Char,        // one single-byte character
    Extended,    // floating point; date-times travel in this form
    ShortString, // counted string of at most 255 bytes
    CString,     // NUL-terminated string
    String,
    Object,      // object reference, owned by the caller
    Class,       // class reference
    Other        // pointer, wide string, currency, variant, 64-bit integer, ...: no extractor accepts it
};

// One tagged value of a module call's argument list. The list is owned by the caller; objects in it stay
// the caller's.
class TkoArg
{
public:
    static TkoArg integer(int32_t value) { TkoArg a(TkoArgKind::Integer); a.m_integer = value; return a; }
    static TkoArg boolean(bool value) { TkoArg a(TkoArgKind::Boolean); a.m_integer = value ? 1 : 0; return a; }
    // A single-byte character; the text holds it decoded (the caller gives it as a one-character string).
    static TkoArg character(const QString &value) { TkoArg a(TkoArgKind::Char); a.m_text = value.left(1); return a; }
    static TkoArg extended(double value) { TkoArg a(TkoArgKind::Extended); a.m_extended = value; return a; }
    static TkoArg shortString(const QString &value) { TkoArg a(TkoArgKind::ShortString); a.m_text = value.left(255); return a; }
    static TkoArg cString(const QString &value) { TkoArg a(TkoArgKind::CString); a.m_text = value; return a; }
    static TkoArg string(const QString &value) { TkoArg a(TkoArgKind::String); a.m_text = value; return a; }
    static TkoArg object(QObject *value) { TkoArg a(TkoArgKind::Object); a.m_object = value; return a; }
    static TkoArg classRef(const QMetaObject *value) { TkoArg a(TkoArgKind::Class); a.m_class = value; return a; }
    static TkoArg other(const QVariant &value) { TkoArg a(TkoArgKind::Other); a.m_other = value; return a; }

    TkoArgKind kind() const { return m_kind; }
    int32_t asInteger() const { return m_integer; }
    bool asBoolean() const { return m_integer != 0; }
    double asExtended() const { return m_extended; }
    // The text of a Char, ShortString, CString or String item.
    const QString &asText() const { return m_text; }
    QObject *asObject() const { return m_object; }
    const QMetaObject *asClass() const { return m_class; }
    const QVariant &asOther() const { return m_other; }

private:
    explicit TkoArg(TkoArgKind kind) : m_kind(kind) {}

    TkoArgKind m_kind;
    int32_t m_integer = 0;
    double m_extended = 0.0;
    QString m_text;
    QObject *m_object = nullptr;
    const QMetaObject *m_class = nullptr;
    QVariant m_other;
};

// The ordered, zero-based argument list of a module call.
using TkoArgs = QList<TkoArg>;
