#pragma once

#include "KolmarBaseExport.h"
#include "koModuleClass.h"
#include "koVersion.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;
class TkoEventBase;
class TkoFunctionDefinitions;
class TkoModuleLinks;
class TkoPersistent;
class TkoTableDefinitions;

enum TkoModuleState { msUpdate = 0x1, msLoad = 0x2, msReadOnly = 0x4, msReading = 0x8 };

// A design tool attached to a module; told of every effective change of the module's items.
class TkoCustomModuleForm
{
public:
    virtual ~TkoCustomModuleForm() = default;
    virtual void ItemChanged(TkoPersistent *aItem) = 0;
};

// The module object of a module package. Its objectName() is the module name by which everything else
// addresses it. Derived classes set the name, captions and author texts in their constructors; the
// definition (tables, functions, links, groups) comes from the compiled definition resource, read in the
// second creation phase (CreateWithApplication), when the derived class's handlers are known.
class KOLMARBASE_EXPORT TkoCustomModule : public QObject
{
    Q_OBJECT

public:
    ~TkoCustomModule() override;

    // Two-phase creation: the class's factory constructs the object, then the definition is read from the
    // resource ":/koModules/<ClassName>" and every stored handler name is bound through the class's
    // handler table. Raises koException when the definition is missing or damaged.
    static std::unique_ptr<TkoCustomModule> CreateWithApplication(const TkoModuleClass &aClass,
                                                                  QObject *aApplication = nullptr);

    // None for a module made directly (design tools, the definition compiler): its handler names stay unbound.
    const TkoModuleClass *ModuleClass() const { return m_moduleClass; }
    QObject *HostApplication() const { return m_hostApplication; }
    virtual TkoModuleKind Kind() const = 0;

    // The property section of the definition: reads it into this module / writes it from this module.
    void ReadDefinition(const QByteArray &aSection);
    QByteArray WriteDefinition();
    // Stored handler names that did not resolve in the module class while the definition was read.
    const QStringList &UnresolvedHandlers() const { return m_unresolvedHandlers; }
    // Every event of every definition item (for checks of handler names).
    QList<TkoEventBase *> DefinitionEvents() const;
    void BindHandler(TkoEventBase &aEvent, const QString &aMethodName);

    const TkoVersion &CreatedInSDKVersion() const { return m_createdInSDKVersion; }
    const TkoVersion &Version() const { return m_version; }
    void SetStoredCreatedInSDKVersion(const TkoVersion &aVersion) { m_createdInSDKVersion = aVersion; }
    void SetStoredVersion(const TkoVersion &aVersion) { m_version = aVersion; }

    TkoTableDefinitions *koTableDefinitions() const { return m_tableDefinitions.get(); }
    TkoFunctionDefinitions *koFunctionDefinitions() const { return m_functionDefinitions.get(); }
    TkoModuleLinks *koModuleLinks() const { return m_moduleLinks.get(); }

    int States() const { return m_state; }
    bool HasState(TkoModuleState aState) const { return (m_state & aState) != 0; }
    void AddState(TkoModuleState aState) { m_state |= aState; }
    void RemoveState(TkoModuleState aState) { m_state &= ~int(aState); }
    bool GetCanChange() const { return !HasState(msReadOnly); }

    void AttachEditor(std::unique_ptr<TkoCustomModuleForm> aEditor) { m_editor = std::move(aEditor); }
    void UpdateModuleEditor(TkoPersistent *aItem);

    // Published texts and pictures.
    const QString &ModuleCaption() const { return m_moduleCaption; }
    void SetModuleCaption(const QString &aValue) { SetText(m_moduleCaption, aValue); }
    const QString &ModuleDescription() const { return m_moduleDescription; }
    void SetModuleDescription(const QString &aValue) { SetText(m_moduleDescription, aValue); }
    const QString &AutorCompany() const { return m_autorCompany; }
    void SetAutorCompany(const QString &aValue) { SetText(m_autorCompany, aValue); }
    const QString &AutorAddress() const { return m_autorAddress; }
    void SetAutorAddress(const QString &aValue) { SetText(m_autorAddress, aValue); }
    const QString &AutorPhone() const { return m_autorPhone; }
    void SetAutorPhone(const QString &aValue) { SetText(m_autorPhone, aValue); }
    const QString &AutorFax() const { return m_autorFax; }
    void SetAutorFax(const QString &aValue) { SetText(m_autorFax, aValue); }
    const QString &AutorEMail() const { return m_autorEMail; }
    void SetAutorEMail(const QString &aValue) { SetText(m_autorEMail, aValue); }
    const QString &AutorWeb() const { return m_autorWeb; }
    void SetAutorWeb(const QString &aValue) { SetText(m_autorWeb, aValue); }
    const QString &AutorDescription() const { return m_autorDescription; }
    void SetAutorDescription(const QString &aValue) { SetText(m_autorDescription, aValue); }
    const QImage &AutorLogo() const { return m_autorLogo; }
    void SetAutorLogo(const QImage &aValue);
    const QString &IntfDir() const { return m_intfDir; }
    // Taken only while the definition is being read.
    void SetIntfDir(const QString &aValue);
    const QString &IntfUses() const { return m_intfUses; }
    void SetIntfUses(const QString &aValue) { SetText(m_intfUses, aValue); }
    const QString &IntfCustomInterface() const { return m_intfCustomInterface; }
    void SetIntfCustomInterface(const QString &aValue) { SetText(m_intfCustomInterface, aValue); }
    const QString &IntfCustomImplementation() const { return m_intfCustomImplementation; }
    void SetIntfCustomImplementation(const QString &aValue) { SetText(m_intfCustomImplementation, aValue); }

    // Published events; the triggers do nothing while an event is unassigned.
    std::function<void(TkoCustomModule *aSender)> AfterSuccessfullyInstalled;
    std::function<void(int32_t aUserID)> OnUserLogin;
    std::function<void(int32_t aUserID)> OnUserLogout;
    std::function<void(TkoCustomModule *aSender)> OnShowModuleInfo;
    std::function<void(TkoCustomModule *aSender)> OnToBeDestroyed;

    void TriggerAfterSuccessfullyInstalled();
    void TriggerUserLogin(int32_t aUserID);
    void TriggerUserLogout(int32_t aUserID);
    void ShowModuleInfo();
    void TriggerToBeDestroyed();

protected:
    TkoCustomModule();

    // A derived kind reads its own properties: true when it knew the name.
    virtual bool ReadCustomProperty(const QString &aName, QIODevice &aContent);
    virtual void WriteCustomProperties(QIODevice &aStream);
    static void WriteProperty(QIODevice &aStream, const QString &aName, const QByteArray &aContent);
    void SetText(QString &aField, const QString &aValue);

private:
    void ReadProperty(const QString &aName, const QByteArray &aContent);
    void ReadFormatVersion(const QByteArray &aContent);
    void LoadDefinitionResource();

    const TkoModuleClass *m_moduleClass = nullptr;
    QPointer<QObject> m_hostApplication;
    TkoVersion m_createdInSDKVersion{2, 0};
    TkoVersion m_version{1, 0};
    std::unique_ptr<TkoTableDefinitions> m_tableDefinitions;
    std::unique_ptr<TkoFunctionDefinitions> m_functionDefinitions;
    std::unique_ptr<TkoModuleLinks> m_moduleLinks;
    int m_state = 0;
    std::unique_ptr<TkoCustomModuleForm> m_editor;
    QStringList m_unresolvedHandlers;
    QStringList m_propertiesRead;

    QString m_moduleCaption;
    QString m_moduleDescription;
    QString m_autorCompany;
    QString m_autorAddress;
    QString m_autorPhone;
    QString m_autorFax;
    QString m_autorEMail;
    QString m_autorWeb;
    QString m_autorDescription;
    QImage m_autorLogo;
    QString m_intfDir;
    QString m_intfUses = QStringLiteral("koModuleIntf, KolmarIntf;");
    QString m_intfCustomInterface;
    QString m_intfCustomImplementation;
};

// msReading is present exactly while a definition is being read, also when reading fails.
class TkoReadingGuard
{
public:
    explicit TkoReadingGuard(TkoCustomModule &aModule) : m_module(aModule) { m_module.AddState(msReading); }
    ~TkoReadingGuard() { m_module.RemoveState(msReading); }
    TkoReadingGuard(const TkoReadingGuard &) = delete;
    TkoReadingGuard &operator=(const TkoReadingGuard &) = delete;

private:
    TkoCustomModule &m_module;
};
