#pragma once

#include "KolmarBaseExport.h"
#include "koPersistent.h"

#include <QJsonArray>

#include <memory>
#include <vector>

// A module's dependency on another module; the link's class tells the kind of module linked to.
class KOLMARBASE_EXPORT TkoCustomLink : public TkoVersionPersistent
{
public:
    using TkoVersionPersistent::TkoVersionPersistent;

    virtual QString ClassName() const = 0;
    // True when aClassName is the class name of the module kind this link points to.
    virtual bool ReparseCustomIntf(const QString &aClassName) const = 0;

    const QString &LinkName() const { return m_linkName; }
    void SetLinkName(const QString &aValue);
    // Only from the stream or LoadModuleIntf.
    const QString &ModuleName() const { return m_moduleName; }
    // The lowest version of the linked module that satisfies the link.
    int32_t ModuleVersionMajor() const { return m_moduleVersionMajor; }
    int32_t ModuleVersionMinor() const { return m_moduleVersionMinor; }
    bool Required() const { return m_required; }
    virtual void SetRequired(bool aValue);

    // Fills the link from the description file a linked module's build leaves: first line
    // "<anything>;<module name>;<major>;<minor>;<module kind class name>". An empty file name or a file that
    // does not fit clears the link; a missing file leaves it unchanged.
    void LoadModuleIntf(const QString &aFileName);

protected:
    void ReadDataSDK_2_0(QIODevice &aStream) override;
    void WriteDataSDK_2_0(QIODevice &aStream) override;
    void ReadJsonFields(TkoJsonObject &aObject) override;
    void ClearModule();
    bool m_required = false;

private:
    friend class TkoModuleLinks;
    QString m_linkName;
    QString m_moduleName;
    int32_t m_moduleVersionMajor = 0;
    int32_t m_moduleVersionMinor = 0;
};

class KOLMARBASE_EXPORT TkoExtenderLink : public TkoCustomLink
{
public:
    using TkoCustomLink::TkoCustomLink;
    static QString StaticClassName() { return QStringLiteral("TkoExtenderLink"); }
    QString ClassName() const override { return StaticClassName(); }
    bool ReparseCustomIntf(const QString &aClassName) const override;
};

// A link to the main module is always required.
class KOLMARBASE_EXPORT TkoMainLink : public TkoCustomLink
{
public:
    explicit TkoMainLink(TkoCustomModule *aOwner);
    static QString StaticClassName() { return QStringLiteral("TkoMainLink"); }
    QString ClassName() const override { return StaticClassName(); }
    bool ReparseCustomIntf(const QString &aClassName) const override;
    void SetRequired(bool aValue) override;
};

class KOLMARBASE_EXPORT TkoStandardLink : public TkoCustomLink
{
public:
    using TkoCustomLink::TkoCustomLink;
    static QString StaticClassName() { return QStringLiteral("TkoStandardLink"); }
    QString ClassName() const override { return StaticClassName(); }
    bool ReparseCustomIntf(const QString &aClassName) const override;
};

class KOLMARBASE_EXPORT TkoModuleLinks : public TkoCustomDefinitions
{
public:
    explicit TkoModuleLinks(TkoCustomModule *aOwner);
    ~TkoModuleLinks() override;

    int GetLinkCount() const { return int(m_links.size()); }
    TkoCustomLink *GetLinks(int aIndex) const { return m_links.at(aIndex).get(); }
    QString GenerateLinkName(const QString &aClassName) const;
    // A link of a registered link class; none for an unknown class.
    TkoCustomLink *AddLink(const QString &aClassName);
    void DeleteLink(int aIndex);
    int IndexOfLink(const QString &aLinkName) const;
    bool HasLinkToMainModule() const;

    void ReadJson(const QJsonArray &aLinks);

protected:
    void BuildInternalDefinitions(QIODevice &aStream) override;
    void BuildInternalStream(QIODevice &aStream) override;

private:
    std::vector<std::unique_ptr<TkoCustomLink>> m_links;
};
