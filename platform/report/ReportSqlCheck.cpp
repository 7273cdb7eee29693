/*
 * Scans the statement once from left to right, with an index that each branch moves on. White
 * space is passed, quoted text is skipped whole by skipQuoted, and each run of word characters is
 * upper-cased and looked up in forbiddenWords. The first word must be SELECT or WITH, a ';' allows
 * only white space after it, and the first problem found ends the scan with its message.
 */
#include "ReportSqlCheck.h"

#include "koReportResStr.h"

#include <QSet>

namespace {

// Words that change data or structure, run other statements, or reach files, other servers or the
// server's state. Matched without regard to case, outside literals and quoted identifiers.
const QSet<QString> &forbiddenWords()
{
    // Built once, on the first call, and shared by every later call; the entries are upper case
    // because each word is upper-cased before the lookup.
    static const QSet<QString> words = {
        "INSERT", "UPDATE", "DELETE", "MERGE", "REPLACE", "UPSERT", "CREATE", "DROP", "ALTER", "TRUNCATE",
        "GRANT", "REVOKE", "INTO", "PRAGMA", "ATTACH", "DETACH", "VACUUM", "REINDEX", "ANALYZE", "COPY", "CALL",
        "DO", "EXECUTE", "LOCK", "LISTEN", "NOTIFY", "SET", "RESET", "BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT",
        "RELEASE", "LOAD_EXTENSION", "READFILE", "WRITEFILE", "LO_IMPORT", "LO_EXPORT", "LO_UNLINK", "LO_FROM_BYTEA",
        "LO_PUT", "PG_READ_FILE", "PG_READ_BINARY_FILE", "PG_LS_DIR", "PG_STAT_FILE", "PG_TERMINATE_BACKEND",
        "PG_CANCEL_BACKEND", "PG_RELOAD_CONF", "PG_SLEEP", "PG_SLEEP_FOR", "PG_SLEEP_UNTIL", "SET_CONFIG", "NEXTVAL", "SETVAL", "DBLINK",
        "DBLINK_EXEC", "QUERY_TO_XML", "PG_ADVISORY_LOCK",
    };
    return words;
}

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c)
{
    // '$' inside a word keeps a name such as a$b as one word, so its tail is never looked up on
    // its own.
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Skips a literal or quoted identifier that starts at `i`; returns the index after it, or -1 when unclosed.
qsizetype skipQuoted(const QString &sql, qsizetype i)
{
    // Square brackets close with ']' and every other opener closes with itself. A doubled quote is
    // stepped over, so 'it''s' is read up to its last quote, while inside brackets the first ']'
    // ends the name.
    const QChar close = sql[i] == u'[' ? QChar(u']') : sql[i];
    for (qsizetype j = i + 1; j < sql.size(); ++j) {
        if (sql[j] != close)
            continue;
        if (close != u']' && j + 1 < sql.size() && sql[j + 1] == close) {
            ++j; // doubled quote inside
            continue;
        }
        return j + 1;
    }
    return -1;
}

} // namespace

QString reportSqlProblem(const QString &sql)
{
    QString firstWord;
    bool ended = false; // a ";" was seen; only white space may follow
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // In "SELECT 1; SELECT 2" the second SELECT is met with ended set, so the text counts as
        // several statements; "SELECT 1;  " passes.
        if (ended)
            return QString::fromUtf8(_STR_ViewSeveral);
        if (c == u';') {
            ended = true;
            ++i;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            i = skipQuoted(sql, i);
            if (i < 0)
                return QString::fromUtf8(_STR_ViewUnclosed);
            continue;
        }
        // Comments are refused outright, not skipped.
        if ((c == u'-' && sql.mid(i, 2) == u"--") || (c == u'/' && sql.mid(i, 2) == u"/*"))
            return QString::fromUtf8(_STR_ViewComment);
        // A '$' followed by another '$', a letter or '_' is taken as the start of dollar-quoted
        // text and refused, with "$" given as the word.
        if (c == u'$' && i + 1 < sql.size() && (sql[i + 1] == u'$' || isWordStart(sql[i + 1])))
            return QString::fromUtf8(_STR_ViewForbiddenWord).arg(QStringLiteral("$"));
        if (!isWordStart(c)) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && isWordChar(sql[end]))
            ++end;
        const QString word = sql.mid(i, end - i).toUpper();
        i = end;
        // Only the first word decides what kind of statement this is; every later word of a WITH
        // statement is still checked.
        if (firstWord.isEmpty()) {
            firstWord = word;
            if (word != u"SELECT" && word != u"WITH")
                return QString::fromUtf8(_STR_ViewNoSelect);
        }
        if (forbiddenWords().contains(word))
            return QString::fromUtf8(_STR_ViewForbiddenWord).arg(word);
    }
    // Text made only of white space, semicolons or quoted parts has no first word and is reported
    // as empty.
    if (firstWord.isEmpty())
        return QString::fromUtf8(_STR_ViewEmpty);
    return {};
}
