#pragma once

#include "koSqlExport.h"

#include <QSet>
#include <QString>
#include <QStringList>

// What a statement written outside the system's own code (SQL text a module hands to the services) may touch:
// no other database (ATTACH, DETACH, a table of an attached database), no change of the connection's settings
// (a pragma with a value, other than the read-only ones that name a table), no table of the refused ones and
// no function that reaches outside the database, and no trigger is made that would run later outside the guard. On SQLite the engine asks the guard while it prepares the
// statement (the authorizer); on PostgreSQL the text is read before it is sent: one statement of the kinds
// that read and change rows, no refused table or function named in it.
class KOSQL_EXPORT SqlStatementGuard
{
public:
    // Table names refused in any case of letters.
    explicit SqlStatementGuard(const QStringList &aRefusedTables = {});

    bool refusesTable(const QString &aTable) const;
    // The engine's question about one step of a statement (SQLite's authorizer codes and arguments): true
    // when the step is allowed.
    bool allowsSqliteAction(int aAction, const char *aArg1, const char *aArg2, const char *aDatabase) const;
    // Reads the statement's text: empty when it is allowed, else what is refused (for the message).
    QString checkText(const QString &aSql) const;
    // Guards that refuse the same give the same answers.
    bool operator==(const SqlStatementGuard &aOther) const { return m_refusedTables == aOther.m_refusedTables; }

private:
    QSet<QString> m_refusedTables;
};
