/*
 * Keeps the ordered parameter declarations of one module function and reads them from the binary
 * definition stream or from the readable JSON file. Whether a name, a type or the list itself may
 * change is decided by GetCanChange, which a parameter takes from its list and the list from its
 * function; accepted changes are reported to the module's editor through Changed. Add is also
 * allowed while the module is reading its definition. The read methods bypass the setters: they
 * build items directly and assign their fields, so they report no change.
 */
#include "koParams.h"

#include "koDefinitionJson.h"
#include "koFunctions.h"
#include "koUtils.h"

#include <QStringList>

bool TkoParam::GetCanChange() const
{
    // Delegates to the owning list, which in turn asks its function, so every parameter of a
    // function is frozen or editable together.
    return m_params->GetCanChange();
}

void TkoParam::SetName(const QString &aValue)
{
    // An invalid identifier, such as an empty string or one that starts with a digit, is dropped
    // silently, as is any value while the list is frozen.
    if (aValue == m_name || !GetCanChange() || !koIsValidIdent(aValue))
        return;
    m_name = aValue;
    Changed();
}

void TkoParam::SetParamType(const QString &aValue)
{
    if (aValue == m_paramType || !GetCanChange() || !koIsValidIdent(aValue))
        return;
    m_paramType = aValue;
    Changed();
}

void TkoParam::SetDescription(const QString &aValue)
{
    // The description carries no can-change guard, so it stays editable even in a frozen version.
    if (aValue == m_description)
        return;
    m_description = aValue;
    Changed();
}

void TkoParam::ReadDataSDK_2_0(QIODevice &aStream)
{
    // The field order here (description, name, type) is the stream format, and WriteDataSDK_2_0
    // must keep it the same.
    ReadFromStream(aStream, m_description);
    ReadFromStream(aStream, m_name);
    ReadFromStream(aStream, m_paramType);
}

void TkoParam::WriteDataSDK_2_0(QIODevice &aStream)
{
    WriteToStream(aStream, m_description);
    WriteToStream(aStream, m_name);
    WriteToStream(aStream, m_paramType);
}

void TkoParam::ReadJsonFields(TkoJsonObject &aObject)
{
    m_name = aObject.Ident(QStringLiteral("name"), QString());
    // A missing "type" key falls back to "integer", the same as the member's initial value.
    m_paramType = aObject.Ident(QStringLiteral("type"), QStringLiteral("integer"));
    m_description = aObject.String(QStringLiteral("description"));
}

TkoParams::TkoParams(TkoCustomModule *aOwner, TkoCustomFunction *aFunction)
    : TkoVersionPersistent(aOwner)
    , m_function(aFunction)
{
}

TkoParams::~TkoParams() = default;

bool TkoParams::GetCanChange() const
{
    // Without a function to ask, this would have no rule for freezing; a list is always built with
    // the function that owns it.
    return m_function->GetCanChange();
}

TkoParam *TkoParams::Add()
{
    // While the module is reading its definition, parameters may be added even to a frozen list.
    if (!GetCanChange() && !IsReading())
        return nullptr;
    auto param = std::make_unique<TkoParam>(GetOwner(), this);
    // Takes the first "koParamN" that is not yet in the list: with koParam1 and koParam3 present,
    // the new one is koParam2.
    param->m_name = koGenerateName(QStringLiteral("koParam"), [this](const QString &aName) { return IndexOf(aName) >= 0; });
    m_items.push_back(std::move(param));
    Changed();
    return m_items.back().get();
}

void TkoParams::Delete(int aIndex)
{
    // Out-of-range indexes and frozen parameters are ignored without an error.
    if (aIndex < 0 || aIndex >= Count() || !m_items[aIndex]->GetCanChange())
        return;
    m_items.erase(m_items.begin() + aIndex);
    Changed();
}

void TkoParams::Move(int aFrom, int aTo)
{
    if (!GetCanChange() || aFrom < 0 || aFrom >= Count() || aTo < 0 || aTo >= Count() || aFrom == aTo)
        return;
    // The item is removed before it is reinserted, so aTo counts positions in the shortened list:
    // [a, b, c] with Move(0, 2) gives [b, c] and then [b, c, a].
    auto item = std::move(m_items[aFrom]);
    m_items.erase(m_items.begin() + aFrom);
    m_items.insert(m_items.begin() + aTo, std::move(item));
    Changed();
}

int TkoParams::IndexOf(const QString &aName) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[i]->Name() == aName)
            return i;
    }
    return -1;
}

QString TkoParams::AsString() const
{
    QStringList parts;
    // Gives, for example, "aCaption: string; aMaxValue: integer"; an empty list gives an empty
    // string.
    for (const auto &param : m_items)
        parts.append(param->Name() + QStringLiteral(": ") + param->ParamType());
    return parts.join(QStringLiteral("; "));
}

QString TkoParams::AsNoTypeString() const
{
    QStringList parts;
    for (const auto &param : m_items)
        parts.append(param->Name());
    return parts.join(QStringLiteral(", "));
}

void TkoParams::ReadDataSDK_2_0(QIODevice &aStream)
{
    // Replaces the whole list; items are built directly rather than through Add, so reading
    // neither checks GetCanChange nor calls Changed.
    m_items.clear();
    for (int32_t i = 0, count = koReadCount(aStream); i < count; ++i) {
        auto param = std::make_unique<TkoParam>(GetOwner(), this);
        param->ReadData(aStream);
        m_items.push_back(std::move(param));
    }
}

void TkoParams::WriteDataSDK_2_0(QIODevice &aStream)
{
    // The count comes before the items, which is the layout that ReadDataSDK_2_0 reads back
    // through koReadCount.
    WriteToStream(aStream, int32_t(m_items.size()));
    for (const auto &param : m_items)
        param->WriteData(aStream);
}

// The list has no keys of its own in the JSON file; its items come through ReadJsonArray.
void TkoParams::ReadJsonFields(TkoJsonObject &)
{
}

void TkoParams::ReadJsonArray(const QJsonArray &aArray, const QString &aPath)
{
    m_items.clear();
    for (int i = 0; i < aArray.size(); ++i) {
        // Error paths name the item, for example "X.params[2]" for the third parameter when aPath
        // is "X".
        const QString path = QStringLiteral("%1.params[%2]").arg(aPath).arg(i);
        TkoJsonObject object(koJsonArrayObject(aArray, i, path), path);
        auto param = std::make_unique<TkoParam>(GetOwner(), this);
        param->ReadJson(object);
        m_items.push_back(std::move(param));
    }
}
