#include "koModuleKinds.h"

#include "koGroups.h"
#include "koLinks.h"

#include <QBuffer>

// The main module owns its group definitions and is their owner module.
TkoMainModule::TkoMainModule()
    : m_groupDefinitions(std::make_unique<TkoGroupDefinitions>(this))
{
}

// The destructor is defined here, where TkoGroupDefinitions is a complete type, as its unique_ptr
// requires.
TkoMainModule::~TkoMainModule() = default;

const TkoModuleClass &TkoMainModule::StaticModuleClass()
{
    // The descriptor is a function-local static built on the first call, with no published
    // handlers and no parent.
    static const TkoModuleClass cls{QStringLiteral("TkoMainModule"), TkoModuleKind::Main,
                                    [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoMainModule>()); },
                                    TkoHandlerTable(), nullptr};
    return cls;
}

void TkoMainModule::SetSplashLogo(const QImage &aValue)
{
    if (aValue == m_splashLogo)
        return;
    m_splashLogo = aValue;
    // A logo change refreshes through UpdateModuleEditor and does not call Changed.
    UpdateModuleEditor(nullptr);
}

QString TkoMainModule::TriggerGetInstalledVersion()
{
    return OnGetInstalledVersion ? OnGetInstalledVersion(this) : QString();
}

bool TkoMainModule::TriggerUserCanChangePassword(int32_t aUserID)
{
    return OnUserCanChangePassword ? OnUserCanChangePassword(aUserID) : true;
}

bool TkoMainModule::TriggerUserMayManageAccount(int32_t aUserID)
{
    return OnUserMayManageAccount ? OnUserMayManageAccount(aUserID) : false;
}

void TkoMainModule::TriggerUserGetFullName(int32_t aUserID, QString &aFullName)
{
    if (OnUserGetFullName)
        OnUserGetFullName(aUserID, aFullName);
}

void TkoMainModule::TriggerUserShowInfo(int32_t aUserID)
{
    if (OnUserShowInfo)
        OnUserShowInfo(aUserID);
}

bool TkoMainModule::ReadCustomProperty(const QString &aName, QIODevice &aContent)
{
    // Only the "koGroupDefinitions" property is handled here, and every other name goes to the
    // base class.
    if (aName != QLatin1String("koGroupDefinitions"))
        return TkoCustomModule::ReadCustomProperty(aName, aContent);
    m_groupDefinitions->ReadData(aContent);
    return true;
}

void TkoMainModule::WriteCustomProperties(QIODevice &aStream)
{
    // The base properties are written first. The groups are then serialized into a buffer and
    // stored as one named property, which ReadCustomProperty reads back.
    TkoCustomModule::WriteCustomProperties(aStream);
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    m_groupDefinitions->WriteData(content);
    WriteProperty(aStream, QStringLiteral("koGroupDefinitions"), content.data());
}

const TkoModuleClass &TkoExtenderModule::StaticModuleClass()
{
    static const TkoModuleClass cls{QStringLiteral("TkoExtenderModule"), TkoModuleKind::Extender,
                                    [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoExtenderModule>()); },
                                    TkoHandlerTable(), nullptr};
    return cls;
}

const TkoModuleClass &TkoStandardModule::StaticModuleClass()
{
    // Like the other kinds' descriptors, it has no handlers and no parent.
    static const TkoModuleClass cls{QStringLiteral("TkoStandardModule"), TkoModuleKind::Standard,
                                    [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoStandardModule>()); },
                                    TkoHandlerTable(), nullptr};
    return cls;
}

bool TkoStandardModule::HasLinkToMainModule() const
{
    // Delegates to the module's link list, which looks for a TkoMainLink by class name.
    return koModuleLinks()->HasLinkToMainModule();
}
