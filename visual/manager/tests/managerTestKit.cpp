/*
 * Builds a module-manager environment for tests over fresh databases, and records what the manager
 * shows instead of displaying it. The constructor installs a recording presenter and points
 * KOLMAR_TEST_EVENT_LOG at a temporary log file. If the databases are ready, it then prepares the
 * login tables and the first administrator, answers login prompts from a queue, records every
 * dispatcher message into m_shown, and installs the manager as koAppServices. The destructor
 * undoes these steps in reverse order. The remaining methods read back what the plug-ins logged
 * and what the manager stored.
 */
#include "managerTestKit.h"

#include <koApplicationServices.h>
#include <koDatabaseServer.h>

#include <SqlConnection.h>

#include <QFile>
#include <QSqlQuery>

ManagerTestKit::ManagerTestKit(TestEngine aEngine, const QString &aPrefix)
    : m_db(aEngine, aPrefix)
{
    // The presenter is swapped before the readiness check, so the destructor's restore always has
    // something to put back.
    m_previousPresenter = koSetMessagePresenter(std::make_unique<RecordingPresenter>(m_shown));
    // The variable is set before any package loads, since tstLog reads it anew for every line.
    qputenv("KOLMAR_TEST_EVENT_LOG", QFile::encodeName(m_logDir.filePath(QStringLiteral("events.log"))));
    // Without ready databases, m_manager stays null, so manager(), recordPackage and installedRows
    // must not be used.
    if (!m_db.ready())
        return;
    m_login.SetDatabaseServer(&m_db.server());
    m_login.EnsureSystemTables();
    m_login.CreateFirstAdministrator(QStringLiteral("tajne1"));
    // Each prompt takes the oldest queued pair; an empty queue cancels the login.
    m_login.OnUserGetLoginAndPass = [this](const QString &, QString &aUserName, QString &aUserPass, bool &aCancelled) {
        if (m_logins.isEmpty()) {
            aCancelled = true;
            return;
        }
        const auto answer = m_logins.takeFirst();
        aUserName = answer.first;
        aUserPass = answer.second;
    };
    m_dispatcher.OnShowMsgEvent = [this](TkoMessageDispatcher *, const QString &aCaption, const QString &aText) {
        m_shown.append({QStringLiteral("msg"), aCaption, aText, mtCustom, {}});
    };
    m_dispatcher.OnShowMsgDlgEvent = [this](TkoMessageDispatcher *, const QString &aCaption, const QString &aText,
                                            TkoMsgDlgType aType, TkoMsgDlgButtons aButtons) {
        m_shown.append({QStringLiteral("dlg"), aCaption, aText, aType, aButtons});
        // Every dialog is answered mrOk.
        return mrOk;
    };
    m_manager = std::make_unique<TkoModuleManager>();
    m_manager->SetDatabaseServer(&m_db.server());
    m_manager->SetLoginAndRights(&m_login);
    m_manager->SetMessageDispatcher(&m_dispatcher);
    m_manager->SetModulesFolder(QStringLiteral(KOLMAR_MANAGER_TEST_MODULES));
    koAppServices = m_manager.get();
}

ManagerTestKit::~ManagerTestKit()
{
    // Unloading needs koAppServices: the packages unregister through it.
    m_manager.reset();
    // Cleared only after the manager is gone, so nothing keeps a pointer to the destroyed manager.
    koAppServices = nullptr;
    koSetMessagePresenter(std::move(m_previousPresenter));
    qunsetenv("KOLMAR_TEST_EVENT_LOG");
}

QStringList ManagerTestKit::shownTexts() const
{
    QStringList texts;
    for (const ShownMessage &message : m_shown)
        texts.append(message.Text);
    return texts;
}

void ManagerTestKit::queueLogin(const QString &aUserName, const QString &aPassword)
{
    m_logins.append({aUserName, aPassword});
}

QStringList ManagerTestKit::events() const
{
    QFile file(m_logDir.filePath(QStringLiteral("events.log")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList ManagerTestKit::events(const QString &aEvent) const
{
    QStringList lines;
    for (const QString &line : events()) {
        // Log lines have the form "name:event:...", so the second section is the event name; for
        // example, "tstMain:logout:1" matches "logout".
        if (line.section(QLatin1Char(':'), 1, 1) == aEvent)
            lines.append(line);
    }
    return lines;
}

void ManagerTestKit::clearEvents()
{
    QFile::remove(m_logDir.filePath(QStringLiteral("events.log")));
}

void ManagerTestKit::recordPackage(const QString &aModuleName, const QString &aFileName)
{
    // The size is read from the file in the modules folder, so the row carries the package's true
    // size.
    const qint64 size = TkoModuleManager::GetFileSize(m_manager->BuildFullModuleFileName(aFileName));
    m_manager->AddModuleIntoSzn(aModuleName, aFileName, size);
}

QStringList ManagerTestKit::installedRows()
{
    QStringList rows;
    QSqlQuery query = m_db.server().Connection(true).select(
        QStringLiteral("SELECT ID, File FROM %1 ORDER BY AutoID").arg(m_manager->SznModuluTableName));
    while (query.next())
        rows.append(query.value(0).toString() + QLatin1Char('/') + query.value(1).toString());
    return rows;
}
