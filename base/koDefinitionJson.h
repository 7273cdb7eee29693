#pragma once

#include "koVersion.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <cstdint>

// One object of a readable module-definition file, with typed getters that raise koException with the
// object's path in the message, and a check that no unknown key is left (a typo must not pass silently).
class TkoJsonObject
{
public:
    TkoJsonObject(const QJsonObject &aObject, const QString &aPath);

    const QString &Path() const { return m_path; }
    bool Has(const QString &aKey) const { return m_object.contains(aKey); }
    QString String(const QString &aKey, const QString &aDefault = QString());
    // A valid identifier (or empty when allowed).
    QString Ident(const QString &aKey, const QString &aDefault, bool aAllowEmpty = false);
    int32_t Integer(const QString &aKey, int32_t aDefault);
    bool Boolean(const QString &aKey, bool aDefault);
    // "1.35" gives 1, 35.
    TkoVersion Version(const QString &aKey, const TkoVersion &aDefault);
    QJsonArray Array(const QString &aKey);
    // A string, or an array of strings joined with ";".
    QString StringList(const QString &aKey);
    // Raises koException for a key no getter asked for.
    void Finish() const;

    [[noreturn]] void BadValue(const QString &aKey, const QString &aValue) const;

private:
    QJsonValue Take(const QString &aKey);
    [[noreturn]] void WrongType(const QString &aKey) const;

    QJsonObject m_object;
    QString m_path;
    QSet<QString> m_used;
};

// The objects of an array key, each with its path ("tables[2]").
QJsonObject koJsonArrayObject(const QJsonArray &aArray, int aIndex, const QString &aPath);
