/*
 * Reads the instruction text of RTF fields. HyperlinkTarget splits a HYPERLINK instruction into
 * arguments, honouring quotes, and picks the target and any bookmark. MacroButtonText gives the
 * text that follows a MACROBUTTON's macro name. Both return an empty string for any other
 * instruction.
 */
#include "koRtfFieldInstruction.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

QString TkoRtfFieldInstruction::HyperlinkTarget(const QString &aInstruction)
{
    // HYPERLINK "target" [\l "bookmark"] [\o "tip"] [\t "frame"] ...
    const QString text = aInstruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool inArgument = false;
    // Scanning starts after the nine letters of HYPERLINK. Inside quotes, a doubled backslash
    // stands for one backslash and a quote ends the quoting. Outside quotes, white space ends an
    // argument, and a quote opens or continues one, so a"b c" is the single argument ab c.
    for (qsizetype i = 9; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\\')) {
                current += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            inArgument = true;
            continue;
        }
        if (c.isSpace()) {
            // An empty pair of quotes still sets inArgument, so it is kept as an empty argument.
            if (inArgument)
                arguments.append(std::exchange(current, QString()));
            inArgument = false;
            continue;
        }
        current += c;
        inArgument = true;
    }
    if (inArgument)
        arguments.append(current);

    QString target;
    QString bookmark;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.startsWith(QLatin1Char('\\')) && argument.size() == 2) {
            if (argument.at(1) == QLatin1Char('l') && i + 1 < arguments.size())
                bookmark = arguments.at(i + 1);
            if (argument.at(1) != QLatin1Char('m') && argument.at(1) != QLatin1Char('n'))
                ++i; // the switch's own argument
            continue;
        }
        // The first argument that is not a switch becomes the target. An empty one leaves target
        // empty, so the next free argument takes its place.
        if (target.isEmpty())
            target = argument;
    }
    if (!bookmark.isEmpty())
        target += QLatin1Char('#') + bookmark;
    return target;
}

QString TkoRtfFieldInstruction::MacroButtonText(const QString &aInstruction)
{
    const QString text = aInstruction.trimmed();
    static const QLatin1String word("MACROBUTTON");
    // The word must stand alone. MACROBUTTONS fails this test, while MACROBUTTON with nothing
    // after it passes and gives an empty result below.
    if (!text.startsWith(word, Qt::CaseInsensitive) || (text.size() > word.size() && !text.at(word.size()).isSpace()))
        return {};
    // The macro's name is one word; everything after it, as written, is what the button shows.
    const QString rest = text.mid(word.size()).trimmed();
    const qsizetype space = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
    // Example: "MACROBUTTON NoMacro Click here" gives rest "NoMacro Click here", and the first
    // white space after NoMacro leaves "Click here". A name with no text after it gives an empty
    // string.
    return space < 0 ? QString() : rest.mid(space + 1).trimmed();
}
