/*
 * Builds a module manager over fresh test databases, wired with a login that answers with the
 * administrator's name and password, and with a dispatcher and presenter that append every message
 * to one recorded list instead of showing it. The constructor swaps in the recording presenter
 * first and makes the manager koAppServices. The destructor releases the manager, then clears
 * koAppServices and restores the earlier presenter. installPackages, module and rows all go
 * through that manager.
 */
#include "koModuleTestKit.h"

#include <koApplicationServices.h>

#include <QDir>

namespace {

// Records each message as "caption | text" and answers every dialog with OK.
class RecordingPresenter : public TkoMessagePresenter
{
public:
    explicit RecordingPresenter(QStringList &aShown) : m_shown(aShown) {}
    void ShowMessage(const QString &aCaption, const QString &aText) override
    {
        m_shown.append(aCaption + QStringLiteral(" | ") + aText);
    }
    TkoModalResult ShowMessageDialog(const QString &aCaption, const QString &aText, TkoMsgDlgType,
                                     TkoMsgDlgButtons) override
    {
        m_shown.append(aCaption + QStringLiteral(" | ") + aText);
        return mrOk;
    }

private:
    QStringList &m_shown;
};

} // namespace

TkoModuleTestKit::TkoModuleTestKit(TestEngine aEngine, const QString &aPrefix, const QString &aModulesFolder)
    : m_db(aEngine, aPrefix)
{
    // The presenter is swapped before the readiness check, so the destructor's restore is balanced
    // even when the databases failed.
    m_previousPresenter = koSetMessagePresenter(std::make_unique<RecordingPresenter>(m_shown));
    // When the databases are not ready, m_manager stays empty; manager() and module() then have
    // nothing to use, while installPackages checks ready() first.
    if (!m_db.ready())
        return;
    m_login.SetDatabaseServer(&m_db.server());
    m_login.EnsureSystemTables();
    m_login.CreateFirstAdministrator(QStringLiteral("tajne1"));
    m_login.OnUserGetLoginAndPass = [](const QString &, QString &aUserName, QString &aUserPass, bool &) {
        aUserName = QStringLiteral("admin");
        aUserPass = QStringLiteral("tajne1");
    };
    m_dispatcher.OnShowMsgEvent = [this](TkoMessageDispatcher *, const QString &aCaption, const QString &aText) {
        m_shown.append(aCaption + QStringLiteral(" | ") + aText);
    };
    m_dispatcher.OnShowMsgDlgEvent = [this](TkoMessageDispatcher *, const QString &aCaption, const QString &aText,
                                            TkoMsgDlgType, TkoMsgDlgButtons) {
        m_shown.append(aCaption + QStringLiteral(" | ") + aText);
        return mrOk;
    };
    m_manager = std::make_unique<TkoModuleManager>();
    m_manager->SetDatabaseServer(&m_db.server());
    m_manager->SetLoginAndRights(&m_login);
    m_manager->SetMessageDispatcher(&m_dispatcher);
    m_manager->SetModulesFolder(aModulesFolder.isEmpty() ? programModulesFolder() : aModulesFolder);
    koAppServices = m_manager.get();
}

TkoModuleTestKit::~TkoModuleTestKit()
{
    // Unloading needs koAppServices: the packages unregister through it.
    m_manager.reset();
    koAppServices = nullptr;
    koSetMessagePresenter(std::move(m_previousPresenter));
}

QString TkoModuleTestKit::installPackages(const QStringList &aPackages)
{
    if (!ready())
        return problem();
    for (const QString &package : aPackages)
        if (!m_manager->InstallModule(package))
            return package + QStringLiteral(": ") + m_shown.join(QLatin1Char('\n'));
    return {};
}

TkoCustomModule *TkoModuleTestKit::module(const QString &aName) const
{
    return m_manager->koModuleCollection().GetModuleByName(aName);
}

QString TkoModuleTestKit::programModulesFolder()
{
    return QDir(QStringLiteral(KOLMAR_BIN_DIR_PATH)).filePath(QStringLiteral("Modules"));
}

QList<QVariantMap> TkoModuleTestKit::rows(const QString &aSQL, const QVariantList &aParams) const
{
    const auto query = koAppServices->QueryOpen(nullptr, aSQL, aParams);
    QList<QVariantMap> result;
    // Walks from First to Eof. When two fields share a name after lower-casing, the later field
    // overwrites the earlier one in the row map.
    for (query->First(); !query->Eof(); query->Next()) {
        QVariantMap row;
        for (int i = 0; i < query->FieldCount(); ++i)
            row.insert(query->Fields(i)->FieldName().toLower(), query->Fields(i)->Value());
        result << row;
    }
    return result;
}
