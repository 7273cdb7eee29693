/*
 * Translates the engine, system and Qt phrases that end up in error messages into Czech, and logs
 * the untouched text whenever something changed; koException passes every message through this
 * before keeping it and its UTF-8 copy.
 */
#include "koException.h"
#include "koSystemText.h"

#include <QtDebug>


QString koCzechSystemText(const QString &aText)
{
    // The words of the system, the engines and Qt that reach messages most often, with what they mean.
    static const struct
    {
        const char *english;
        const char *czech;
    } meanings[] = {
        {"database disk image is malformed", "soubor databáze je poškozený"},
        {"database or disk is full", "disk je plný"},
        {"No space left on device", "na disku není volné místo"},
        {"Permission denied", "přístup odepřen"},
        {"Remote host closed connection", "druhá strana ukončila spojení"},
        {"Connection closed", "spojení bylo ukončeno"},
        {"Connection refused", "spojení bylo odmítnuto"},
        {"Read-only file system", "systém souborů je jen pro čtení"},
        {"attempt to write a readonly database", "do databáze nelze zapisovat"},
        {"disk I/O error", "chyba čtení nebo zápisu na disku"},
        {"Input/output error", "chyba čtení nebo zápisu na disku"},
        {"No such file or directory", "soubor nebo složka neexistuje"},
        {"database is locked", "databázi právě používá jiný program"},
        {"unable to open database file", "soubor databáze nelze otevřít"},
    };
    // Each phrase is replaced wherever it occurs, ignoring case, so "Error: Permission denied"
    // becomes "Error: přístup odepřen" and the rest of the text stays as it was.
    QString text = aText;
    for (const auto &meaning : meanings)
        text.replace(QLatin1String(meaning.english), QString::fromUtf8(meaning.czech), Qt::CaseInsensitive);
    if (text != aText)
        qWarning().noquote() << "System text shown in Czech; the original:" << aText;
    return text;
}

koException::koException(const QString &aMessage)
    : m_message(koCzechSystemText(aMessage))
    , m_utf8(m_message.toUtf8())
{
}
