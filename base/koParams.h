#pragma once

#include "KolmarBaseExport.h"
#include "koPersistent.h"

#include <QJsonArray>

#include <memory>
#include <vector>

class TkoCustomFunction;
class TkoParams;

// A declared parameter of a module function.
class KOLMARBASE_EXPORT TkoParam : public TkoVersionPersistent
{
public:
    TkoParam(TkoCustomModule *aOwner, TkoParams *aParams) : TkoVersionPersistent(aOwner), m_params(aParams) {}

    // That of its parameter list.
    bool GetCanChange() const override;

    const QString &Name() const { return m_name; }
    void SetName(const QString &aValue);
    // A type name such as "integer" or "string".
    const QString &ParamType() const { return m_paramType; }
    void SetParamType(const QString &aValue);
    const QString &Description() const { return m_description; }
    void SetDescription(const QString &aValue);

protected:
    void ReadDataSDK_2_0(QIODevice &aStream) override;
    void WriteDataSDK_2_0(QIODevice &aStream) override;
    void ReadJsonFields(TkoJsonObject &aObject) override;

private:
    friend class TkoParams;
    TkoParams *m_params;
    QString m_name;
    QString m_paramType = QStringLiteral("integer");
    QString m_description;
};

// The ordered parameters of one function.
class KOLMARBASE_EXPORT TkoParams : public TkoVersionPersistent
{
public:
    TkoParams(TkoCustomModule *aOwner, TkoCustomFunction *aFunction);
    ~TkoParams() override;

    // That of the function that owns the list.
    bool GetCanChange() const override;
    TkoCustomFunction *Function() const { return m_function; }

    int Count() const { return int(m_items.size()); }
    TkoParam *Items(int aIndex) const { return m_items.at(aIndex).get(); }
    // Only when the list may change or the module is reading its definition; none otherwise.
    TkoParam *Add();
    void Delete(int aIndex);
    void Move(int aFrom, int aTo);
    int IndexOf(const QString &aName) const;
    // "aCaption: string; aMaxValue: integer"
    QString AsString() const;
    // "aCaption, aMaxValue"
    QString AsNoTypeString() const;

    // The "params" array of a function in the readable definition file.
    void ReadJsonArray(const QJsonArray &aArray, const QString &aPath);

protected:
    void ReadDataSDK_2_0(QIODevice &aStream) override;
    void WriteDataSDK_2_0(QIODevice &aStream) override;
    void ReadJsonFields(TkoJsonObject &aObject) override;

private:
    TkoCustomFunction *m_function;
    std::vector<std::unique_ptr<TkoParam>> m_items;
};
