/*
 * Decides whether SQL written outside the system's own code may run, in two ways that share the
 * refused function names and the case-folded refused table set built by the constructor. On
 * SQLite, allowsSqliteAction answers the engine one step at a time from the action code, its two
 * arguments and the database name. For text-checked engines, checkText splits the statement into
 * case-folded words with wordsOf, skipping texts and comments, then refuses a second statement, a
 * first word outside the kinds that read or change rows, or any word naming a refused table or
 * function.
 */
#include "SqlStatementGuard.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// Read-only pragmas that take a table or index name as their value.
bool isReadingPragma(const char *aName)
{
    // sqlite3_stricmp ignores ASCII case, so "TABLE_INFO" matches as well as "table_info".
    for (const char *name : {"table_info", "table_xinfo", "index_list", "index_info", "index_xinfo",
                             "foreign_key_list"})
        if (sqlite3_stricmp(aName, name) == 0)
            return true;
    return false;
}

// Functions that reach outside the database, read files or run SQL text of their own.
bool isRefusedFunction(const QString &aName)
{
    static const QSet<QString> refused = {
        QStringLiteral("load_extension"), QStringLiteral("set_config"), QStringLiteral("pg_read_file"),
        QStringLiteral("pg_read_binary_file"), QStringLiteral("pg_ls_dir"), QStringLiteral("pg_stat_file"),
        QStringLiteral("lo_import"), QStringLiteral("lo_export"), QStringLiteral("pg_terminate_backend"),
        QStringLiteral("pg_cancel_backend"), QStringLiteral("query_to_xml"), QStringLiteral("query_to_xmlschema"),
        QStringLiteral("query_to_xml_and_xmlschema"), QStringLiteral("cursor_to_xml"),
        QStringLiteral("database_to_xml"), QStringLiteral("schema_to_xml"), QStringLiteral("table_to_xml"),
        QStringLiteral("pg_reload_conf"), QStringLiteral("pg_rotate_logfile")};
    // The prefix test catches every name starting with dblink, such as dblink_exec; callers pass
    // case-folded names because the set holds lower case.
    return refused.contains(aName) || aName.startsWith(QLatin1String("dblink"));
}

// The words of a statement outside its texts and comments, lower case; quoted identifiers without their
// quotes. `semicolons` counts the statement ends followed by anything but blanks.
QStringList wordsOf(const QString &aSql, bool &aMore)
{
    QStringList words;
    aMore = false;
    const qsizetype n = aSql.size();
    qsizetype i = 0;
    bool ended = false;
    while (i < n) {
        const QChar c = aSql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // The check comes before the comment tests, so even a comment after a semicolon sets
        // aMore: "select 1;  " gives false, "select 1; -- x" gives true.
        if (ended) {
            aMore = true;
            break;
        }
        if (c == u'-' && i + 1 < n && aSql.at(i + 1) == u'-') {
            while (i < n && aSql.at(i) != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && aSql.at(i + 1) == u'*') {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (aSql.at(i) == u'/' && i + 1 < n && aSql.at(i + 1) == u'*') {
                    ++depth;
                    i += 2;
                } else if (aSql.at(i) == u'*' && i + 1 < n && aSql.at(i + 1) == u'/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            continue;
        }
        if (c == u'\'') {
            // A text; a backslash may escape a quote (E'...'), which only makes it end later.
            ++i;
            while (i < n) {
                // A backslash always skips the next character and a doubled quote stays inside, so
                // 'it''s' and 'it\'s' each stay one text; the ++i after the loop steps past the
                // closing quote.
                if (aSql.at(i) == u'\\' && i + 1 < n) {
                    i += 2;
                    continue;
                }
                if (aSql.at(i) == u'\'') {
                    if (i + 1 < n && aSql.at(i + 1) == u'\'') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            continue;
        }
        // "$$ body $$" uses the tag "$$"; a parameter such as "$1" has no second dollar, so it is
        // skipped without giving a word; an unclosed tag swallows the rest.
        if (c == u'$') {
            // A dollar-quoted text: $tag$ ... $tag$.
            qsizetype j = i + 1;
            while (j < n && (aSql.at(j).isLetterOrNumber() || aSql.at(j) == u'_'))
                ++j;
            if (j < n && aSql.at(j) == u'$') {
                const QString tag = aSql.mid(i, j - i + 1);
                const qsizetype end = aSql.indexOf(tag, j + 1);
                i = end < 0 ? n : end + tag.size();
                continue;
            }
            i = j;
            continue;
        }
        // The quoted name becomes a word like a bare one, so "Users" or [users] is checked against
        // the refused tables.
        if (c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            const qsizetype end = aSql.indexOf(close, i + 1);
            words << aSql.mid(i + 1, (end < 0 ? n : end) - i - 1).toCaseFolded();
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c.isLetter() || c == u'_') {
            qsizetype j = i + 1;
            while (j < n && (aSql.at(j).isLetterOrNumber() || aSql.at(j) == u'_' || aSql.at(j) == u'$'))
                ++j;
            words << aSql.mid(i, j - i).toCaseFolded();
            i = j;
            continue;
        }
        // Any other character, digits and operators included, is stepped over without a word.
        if (c == u';')
            ended = true;
        ++i;
    }
    return words;
}

} // namespace

// Folding here and in refusesTable makes the lookup ignore case.
SqlStatementGuard::SqlStatementGuard(const QStringList &aRefusedTables)
{
    for (const QString &table : aRefusedTables)
        m_refusedTables.insert(table.toCaseFolded());
}

bool SqlStatementGuard::refusesTable(const QString &aTable) const
{
    return m_refusedTables.contains(aTable.toCaseFolded());
}

// In SQLite's authorizer the table name is aArg1 for row and table steps but aArg2 for index,
// trigger and ALTER TABLE steps, where aArg1 holds the index, trigger or database name.
bool SqlStatementGuard::allowsSqliteAction(int aAction, const char *aArg1, const char *aArg2,
                                           const char *aDatabase) const
{
    // Only this database's own tables and the connection's temporary ones.
    if (aDatabase && sqlite3_stricmp(aDatabase, "main") != 0 && sqlite3_stricmp(aDatabase, "temp") != 0)
        return false;
    const auto refused = [this](const char *aTable) {
        return aTable && refusesTable(QString::fromUtf8(aTable));
    };
    switch (aAction) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return false;
    case SQLITE_PRAGMA:
        return !aArg2 || isReadingPragma(aArg1);
    case SQLITE_FUNCTION:
        // For a function step aArg2 carries the function's name.
        return !aArg2 || !isRefusedFunction(QString::fromUtf8(aArg2).toCaseFolded());
    case SQLITE_READ:
    case SQLITE_UPDATE:
    case SQLITE_INSERT:
    case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_ANALYZE:
        return !refused(aArg1);
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_ALTER_TABLE:
        return !refused(aArg2);
    // A trigger would run later with the statements of the system's own code, outside any guard.
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return false;
    // Every other action code, such as SQLITE_SELECT or SQLITE_TRANSACTION, passes.
    default:
        return true;
    }
}

QString SqlStatementGuard::checkText(const QString &aSql) const
{
    bool more = false;
    const QStringList words = wordsOf(aSql, more);
    // "select 1; select 2" is refused here, before any word is looked at.
    if (more)
        return QStringLiteral("více příkazů najednou");
    static const QSet<QString> kinds = {QStringLiteral("select"), QStringLiteral("insert"), QStringLiteral("update"),
                                        QStringLiteral("delete"), QStringLiteral("with"), QStringLiteral("values")};
    // "drop table t" gives "příkaz DROP"; empty text gives an empty word after "příkaz".
    if (words.isEmpty() || !kinds.contains(words.first()))
        return QStringLiteral("příkaz %1").arg(words.value(0).toUpper());
    // Every word is compared, so a column or alias spelled like a refused table refuses the
    // statement too, while the same name inside a quoted text does not.
    for (const QString &word : words) {
        if (m_refusedTables.contains(word))
            return QStringLiteral("tabulka %1").arg(word);
        if (isRefusedFunction(word))
            return QStringLiteral("funkce %1").arg(word);
    }
    return {};
}
