/*
 * Holds the user groups a main module declares and the container that owns them.
 * TkoGroupDefinitions keeps its groups in a vector of unique_ptr and creates each one through
 * AddGroup, which gives it a generated name not yet in the list. The SDK 2.0 stream reader and the
 * JSON reader both go through AddGroup and then overwrite the new group's fields with the data
 * read. Every accepted edit, addition or deletion calls Changed.
 */
#include "koGroups.h"

#include "koDefinitionJson.h"
#include "koUtils.h"

void TkoGroup::SetGroupName(const QString &aValue)
{
    // The name is refused when it is unchanged, when the group may not change, or when it is not
    // an identifier.
    if (aValue == m_groupName || !GetCanChange() || !koIsValidIdent(aValue))
        return;
    m_groupName = aValue;
    // The caption follows the name only while it is empty, so a caption set earlier survives
    // renaming.
    if (m_caption.isEmpty())
        m_caption = aValue;
    Changed();
}

void TkoGroup::SetCaption(const QString &aValue)
{
    if (aValue == m_caption)
        return;
    m_caption = aValue;
    Changed();
}

void TkoGroup::SetDefaultAllowedFunctions(const QString &aValue)
{
    if (aValue == m_defaultAllowedFunctions)
        return;
    m_defaultAllowedFunctions = aValue;
    Changed();
}

void TkoGroup::ReadDataSDK_2_0(QIODevice &aStream)
{
    // The fields must be read in the same order WriteDataSDK_2_0 writes them: name, caption,
    // allowed functions.
    ReadFromStream(aStream, m_groupName);
    ReadFromStream(aStream, m_caption);
    ReadFromStream(aStream, m_defaultAllowedFunctions);
}

void TkoGroup::WriteDataSDK_2_0(QIODevice &aStream)
{
    WriteToStream(aStream, m_groupName);
    WriteToStream(aStream, m_caption);
    WriteToStream(aStream, m_defaultAllowedFunctions);
}

void TkoGroup::ReadJsonFields(TkoJsonObject &aObject)
{
    // A missing name gives an empty string here, and not a generated one.
    m_groupName = aObject.Ident(QStringLiteral("name"), QString());
    // The caption defaults to the name just read, so this line must stay after the name line.
    m_caption = aObject.String(QStringLiteral("caption"), m_groupName);
    m_defaultAllowedFunctions = aObject.StringList(QStringLiteral("defaultAllowedFunctions"));
}

TkoGroupDefinitions::TkoGroupDefinitions(TkoCustomModule *aOwner)
    : TkoCustomDefinitions(aOwner)
{
}

TkoGroupDefinitions::~TkoGroupDefinitions() = default;

QString TkoGroupDefinitions::GenerateGroupName() const
{
    // Each candidate is checked against the names already in the list, so the result never
    // duplicates an existing group name.
    return koGenerateName(QStringLiteral("koGroup"), [this](const QString &aName) { return IndexOfGroup(aName) >= 0; });
}

TkoGroup *TkoGroupDefinitions::AddGroup()
{
    // The new group belongs to the same module as these definitions.
    auto group = std::make_unique<TkoGroup>(GetOwner());
    group->SetGroupName(GenerateGroupName());
    m_groups.push_back(std::move(group));
    Changed();
    // The returned pointer stays valid while the group is in the list, because the vector holds
    // unique_ptrs and moving them does not move the groups.
    return m_groups.back().get();
}

void TkoGroupDefinitions::DeleteGroup(int aIndex)
{
    // An index out of range or a group that may not change is ignored without any signal.
    if (aIndex < 0 || aIndex >= GetGroupCount() || !m_groups[aIndex]->GetCanChange())
        return;
    m_groups.erase(m_groups.begin() + aIndex);
    Changed();
}

int TkoGroupDefinitions::IndexOfGroup(const QString &aGroupName) const
{
    for (int i = 0; i < GetGroupCount(); ++i) {
        // The names are compared exactly and the first match wins.
        if (m_groups[i]->GroupName() == aGroupName)
            return i;
    }
    return -1;
}

void TkoGroupDefinitions::BuildInternalDefinitions(QIODevice &aStream)
{
    // Groups read from the stream are added after any already present, and each one first gets a
    // generated name that ReadData then replaces.
    for (int32_t i = 0, count = koReadCount(aStream); i < count; ++i)
        AddGroup()->ReadData(aStream);
}

void TkoGroupDefinitions::BuildInternalStream(QIODevice &aStream)
{
    // The count is written as int32 before the groups, which is the form koReadCount reads back.
    WriteToStream(aStream, int32_t(m_groups.size()));
    for (const auto &group : m_groups)
        group->WriteData(aStream);
}

void TkoGroupDefinitions::ReadJson(const QJsonArray &aGroups)
{
    for (int i = 0; i < aGroups.size(); ++i) {
        // The path, e.g. "groups[3]" for the fourth element, labels errors reported for that
        // object.
        const QString path = QStringLiteral("groups[%1]").arg(i);
        TkoJsonObject object(koJsonArrayObject(aGroups, i, path), path);
        AddGroup()->ReadJson(object);
    }
}
