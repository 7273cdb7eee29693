#pragma once

#include "KolmarBaseExport.h"
#include "koCustomModule.h"

#include <QHash>

#include <memory>

class TkoGroupDefinitions;

// The main module of an installation: owns users, groups and the school's own data.
class KOLMARBASE_EXPORT TkoMainModule : public TkoCustomModule
{
    Q_OBJECT

public:
    TkoMainModule();
    ~TkoMainModule() override;

    static const TkoModuleClass &StaticModuleClass();
    TkoModuleKind Kind() const override { return TkoModuleKind::Main; }

    TkoGroupDefinitions *koGroupDefinitions() const { return m_groupDefinitions.get(); }
    const QImage &SplashLogo() const { return m_splashLogo; }
    void SetSplashLogo(const QImage &aValue);

    std::function<QString(TkoCustomModule *aSender)> OnGetInstalledVersion;
    std::function<bool(int32_t aUserID)> OnUserCanChangePassword;
    std::function<void(int32_t aUserID, QString &aFullName)> OnUserGetFullName;
    std::function<void(int32_t aUserID)> OnUserShowInfo;
    // Whether the logged-in user (no administrator) may manage the account through the account services: it
    // belongs to a record of a list whose whole right the user holds. -1 asks whether the user may make new
    // accounts at all.
    std::function<bool(int32_t aUserID)> OnUserMayManageAccount;
    // Rights that narrow another right of the module (a list shown with the own record only): function name
    // of the narrowing right -> function name of the right it narrows. A group holding the narrowing right is
    // weaker, not stronger, than one without it.
    QHash<QString, QString> NarrowingFunctions;

    // Empty text without a handler.
    QString TriggerGetInstalledVersion();
    // True without a handler.
    bool TriggerUserCanChangePassword(int32_t aUserID);
    // Leaves the full name as given without a handler.
    void TriggerUserGetFullName(int32_t aUserID, QString &aFullName);
    void TriggerUserShowInfo(int32_t aUserID);
    // False without a handler: only administrators manage accounts then.
    bool TriggerUserMayManageAccount(int32_t aUserID);

protected:
    bool ReadCustomProperty(const QString &aName, QIODevice &aContent) override;
    void WriteCustomProperties(QIODevice &aStream) override;

private:
    std::unique_ptr<TkoGroupDefinitions> m_groupDefinitions;
    QImage m_splashLogo;
};

// A service or feature module usable without a main module.
class KOLMARBASE_EXPORT TkoExtenderModule : public TkoCustomModule
{
    Q_OBJECT

public:
    TkoExtenderModule() = default;
    static const TkoModuleClass &StaticModuleClass();
    TkoModuleKind Kind() const override { return TkoModuleKind::Extender; }
};

// A module that needs the main module.
class KOLMARBASE_EXPORT TkoStandardModule : public TkoCustomModule
{
    Q_OBJECT

public:
    TkoStandardModule() = default;
    static const TkoModuleClass &StaticModuleClass();
    TkoModuleKind Kind() const override { return TkoModuleKind::Standard; }
    bool HasLinkToMainModule() const;
};
