/*
 * Declares TkoGroup, a persistent group item with a name, a caption and a text of default allowed
 * functions, and TkoGroupDefinitions, which owns the groups and reads and writes them. The
 * definitions find groups by name and create them with generated unique names. The protected read
 * and write methods are the stream and JSON hooks of the persistence base classes.
 */
#pragma once

#include "KolmarBaseExport.h"
#include "koPersistent.h"

#include <QJsonArray>

#include <memory>
#include <vector>

// A user group declared by the main module.
class KOLMARBASE_EXPORT TkoGroup : public TkoVersionPersistent
{
public:
    using TkoVersionPersistent::TkoVersionPersistent;

    const QString &GroupName() const { return m_groupName; }
    // Refused when frozen or not an identifier; an empty caption takes the new name too.
    void SetGroupName(const QString &aValue);
    const QString &Caption() const { return m_caption; }
    // Any text is accepted, including an empty one, and the group's frozen state is not checked.
    void SetCaption(const QString &aValue);
    // Names of the main module's functions joined by semicolons.
    const QString &DefaultAllowedFunctions() const { return m_defaultAllowedFunctions; }
    void SetDefaultAllowedFunctions(const QString &aValue);

protected:
    void ReadDataSDK_2_0(QIODevice &aStream) override;
    void WriteDataSDK_2_0(QIODevice &aStream) override;
    void ReadJsonFields(TkoJsonObject &aObject) override;

private:
    friend class TkoGroupDefinitions;
    QString m_groupName;
    QString m_caption;
    QString m_defaultAllowedFunctions;
};

class KOLMARBASE_EXPORT TkoGroupDefinitions : public TkoCustomDefinitions
{
public:
    explicit TkoGroupDefinitions(TkoCustomModule *aOwner);
    ~TkoGroupDefinitions() override;

    int GetGroupCount() const { return int(m_groups.size()); }
    // at() throws std::out_of_range for a bad index, while DeleteGroup ignores one.
    TkoGroup *GetGroups(int aIndex) const { return m_groups.at(aIndex).get(); }
    QString GenerateGroupName() const;
    TkoGroup *AddGroup();
    void DeleteGroup(int aIndex);
    int IndexOfGroup(const QString &aGroupName) const;

    void ReadJson(const QJsonArray &aGroups);

protected:
    void BuildInternalDefinitions(QIODevice &aStream) override;
    void BuildInternalStream(QIODevice &aStream) override;

private:
    // Owning pointers keep each group at a fixed address, so the pointers handed out by AddGroup
    // and GetGroups survive later additions.
    std::vector<std::unique_ptr<TkoGroup>> m_groups;
};
