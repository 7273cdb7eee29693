/*
 * Wraps one JSON object of a definition file so each key is read through a typed getter. Each
 * getter marks the key as used and raises koException, naming the object's path and the key, when
 * the value has the wrong type or form. A missing key gives the caller's default; for Array and
 * StringList it gives an empty value. Callers read every key they know and then call Finish, which
 * rejects any key left unread. koJsonArrayObject turns one array element into an object or raises
 * with the element's index.
 */
#include "koDefinitionJson.h"

#include "koCp1250.h"
#include "koException.h"
#include "koPersistent.h"
#include "koResStrBase.h"

#include <QStringList>

TkoJsonObject::TkoJsonObject(const QJsonObject &aObject, const QString &aPath)
    : m_object(aObject)
    , m_path(aPath)
{
}

QJsonValue TkoJsonObject::Take(const QString &aKey)
{
    // The key counts as used even when it is absent or its value is later rejected, so Finish
    // reports only keys that no getter asked for.
    m_used.insert(aKey);
    return m_object.value(aKey);
}

void TkoJsonObject::WrongType(const QString &aKey) const
{
    throw koException(QString::fromUtf8(_STR_DefFileWrongType).arg(m_path, aKey));
}

void TkoJsonObject::BadValue(const QString &aKey, const QString &aValue) const
{
    throw koException(QString::fromUtf8(_STR_DefFileBadValue).arg(m_path, aKey, aValue));
}

QString TkoJsonObject::String(const QString &aKey, const QString &aDefault)
{
    const QJsonValue value = Take(aKey);
    if (value.isUndefined())
        return aDefault;
    if (!value.isString())
        WrongType(aKey);
    // The definition stores text in code page 1250: a character it lacks would be stored as "?".
    const QString text = value.toString();
    if (koFromCp1250(koToCp1250(text)) != text)
        throw koException(QString::fromUtf8(_STR_DefFileNotCp1250).arg(m_path, aKey, text));
    return text;
}

QString TkoJsonObject::Ident(const QString &aKey, const QString &aDefault, bool aAllowEmpty)
{
    const QString value = String(aKey, aDefault);
    // Only with aAllowEmpty does an empty value return early; otherwise an empty or missing value
    // goes through koIsValidIdent like any other.
    if (value.isEmpty() && aAllowEmpty)
        return value;
    if (!koIsValidIdent(value))
        BadValue(aKey, value);
    return value;
}

int32_t TkoJsonObject::Integer(const QString &aKey, int32_t aDefault)
{
    const QJsonValue value = Take(aKey);
    if (value.isUndefined())
        return aDefault;
    // A non-number gives the 0.5 default, which the isDouble test rejects. A fraction such as 2.5
    // fails because int32_t(2.5) is 2, so only whole numbers within Int32 pass.
    const double number = value.toDouble(0.5);
    // The range test comes first: converting a number outside Int32 to int32_t is undefined.
    if (!value.isDouble() || number < INT32_MIN || number > INT32_MAX || number != double(int32_t(number)))
        WrongType(aKey);
    return int32_t(number);
}

bool TkoJsonObject::Boolean(const QString &aKey, bool aDefault)
{
    const QJsonValue value = Take(aKey);
    if (value.isUndefined())
        return aDefault;
    if (!value.isBool())
        WrongType(aKey);
    return value.toBool();
}

TkoVersion TkoJsonObject::Version(const QString &aKey, const TkoVersion &aDefault)
{
    const QJsonValue value = Take(aKey);
    if (value.isUndefined())
        return aDefault;
    if (!value.isString())
        WrongType(aKey);
    // Needs exactly two dot-separated non-negative integers: "2.0" gives 2 and 0, while "1",
    // "1.2.3", "1.x" and "-1.0" raise BadValue. parts.value gives an empty string for a missing
    // part, and its toInt fails.
    const QStringList parts = value.toString().split(u'.');
    bool okMajor = false;
    bool okMinor = false;
    const int major = parts.value(0).toInt(&okMajor);
    const int minor = parts.value(1).toInt(&okMinor);
    if (parts.size() != 2 || !okMajor || !okMinor || major < 0 || minor < 0)
        BadValue(aKey, value.toString());
    TkoVersion version;
    version.SetStored(major, minor);
    return version;
}

QJsonArray TkoJsonObject::Array(const QString &aKey)
{
    const QJsonValue value = Take(aKey);
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        WrongType(aKey);
    return value.toArray();
}

QString TkoJsonObject::StringList(const QString &aKey)
{
    const QJsonValue value = Take(aKey);
    if (value.isUndefined())
        return {};
    // A single string passes through unchanged and may already hold ";". An array ["Fn1", "Fn2"]
    // becomes "Fn1;Fn2", and any non-string item raises.
    if (value.isString())
        return value.toString();
    if (!value.isArray())
        WrongType(aKey);
    QStringList items;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            WrongType(aKey);
        items.append(item.toString());
    }
    return items.join(u';');
}

void TkoJsonObject::Finish() const
{
    // Runs after all getters, so the order in which keys are read does not matter; the first
    // unread key met during iteration is reported.
    for (auto it = m_object.begin(); it != m_object.end(); ++it) {
        if (!m_used.contains(it.key()))
            throw koException(QString::fromUtf8(_STR_DefFileUnknownKey).arg(m_path, it.key()));
    }
}

QJsonObject koJsonArrayObject(const QJsonArray &aArray, int aIndex, const QString &aPath)
{
    const QJsonValue value = aArray.at(aIndex);
    // The index stands where a key name would go in the message, so the element's path and its
    // position are both shown.
    if (!value.isObject())
        throw koException(QString::fromUtf8(_STR_DefFileWrongType).arg(aPath, QString::number(aIndex)));
    return value.toObject();
}
