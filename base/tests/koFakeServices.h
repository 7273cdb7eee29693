/*
 * Stands in for the application services in tests. TkoFakeServices keeps the registered module
 * classes in order and logs registrations, messages, dialogs and data-set calls as tagged strings
 * in Events, so a test can compare the exact sequence of calls. TkoServicesScope installs such an
 * object as the global koAppServices and sets the global back to null when the scope ends.
 */
#pragma once

#include <koNullServices.h>
#include <koModuleClass.h>

#include <QStringList>

// Application services for tests: records module-class registrations and messages, does nothing else.
class TkoFakeServices : public TkoNullServices
{
public:
    QList<const TkoModuleClass *> Registered;
    QStringList Events; // "register:<class>", "unregister:<class>", "msg:<caption>:<text>"
    // Returned by every ShowMsgDlg call until a test changes it.
    TkoModalResult NextResult = mrOk;

    const TkoModuleClass *Find(const QString &aClassName) const
    {
        // Linear search in registration order; if a class name was registered twice, the earlier
        // entry wins.
        for (const TkoModuleClass *cls : Registered) {
            if (cls->ClassName == aClassName)
                return cls;
        }
        return nullptr;
    }

    void UnregisterModuleClass(const TkoModuleClass &aModuleClass) override
    {
        // Matches by address rather than by class name and drops every entry with that address.
        Registered.removeAll(&aModuleClass);
        Events.append(QStringLiteral("unregister:") + aModuleClass.ClassName);
    }
    void RegisterModuleClass(const TkoModuleClass &aModuleClass) override
    {
        // Only the address is stored, so the module class must outlive this fake or be
        // unregistered before it goes away.
        Registered.append(&aModuleClass);
        Events.append(QStringLiteral("register:") + aModuleClass.ClassName);
    }
    // Counts registered entries, duplicates included.
    int32_t GetModuleCount() override { return int32_t(Registered.size()); }
    void ShowMsg(const QString &aCaption, const QString &aText) override
    {
        // Both placeholders are filled in one arg call, so a caption that contains "%2" is not
        // substituted again.
        Events.append(QStringLiteral("msg:%1:%2").arg(aCaption, aText));
    }
    TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType, TkoMsgDlgButtons) override
    {
        Events.append(QStringLiteral("dlg:%1:%2").arg(aCaption, aText));
        return NextResult;
    }
    // The data set is ignored; only the index name goes into the log.
    void ChangeDataSetIndex(DataSet *, const QString &aIndexName) override { Events.append(QStringLiteral("index:") + aIndexName); }
    void SetMasterDataSourceRelation(DataSet *, DataSource *, const QString &aIndexName, const QString &aMasterFields) override
    {
        Events.append(QStringLiteral("master:%1:%2").arg(aIndexName, aMasterFields));
    }
};

// Sets koAppServices for the lifetime of a test and clears it afterwards.
class TkoServicesScope
{
public:
    explicit TkoServicesScope(TkoApplicationServices *aServices) { koAppServices = aServices; }
    ~TkoServicesScope() { koAppServices = nullptr; }
};
