/*
 * Converts between TkoColor values, their text forms and QColor. One function-local table lists
 * every named colour with its constant name and its Czech caption. The text and caption
 * conversions search that table in order and fall back to hexadecimal. koColorToQColor resolves
 * the special values and system colours through the application's palette.
 */
#include "koColorText.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// Sets the top byte to FF and puts the index in the low bits: systemColor(15) is 0xFF00000F, the
// value of clBtnFace.
constexpr TkoColor systemColor(int aIndex)
{
    return TkoColor(0xFF000000u | uint32_t(aIndex));
}

} // namespace

const QList<TkoColorName> &koColorNames()
{
    // Built once, on the first call. The searches below return the first match in this order.
    static const QList<TkoColorName> names = {
        {clBlack, "clBlack", "Černá"},
        {0x000080, "clMaroon", "Kaštanová"},
        {0x008000, "clGreen", "Zelená"},
        {0x008080, "clOlive", "Olivová"},
        {0x800000, "clNavy", "Námořnická modř"},
        {0x800080, "clPurple", "Fialová"},
        {0x808000, "clTeal", "Modrozelená"},
        {0x808080, "clGray", "Šedá"},
        {0xC0C0C0, "clSilver", "Stříbrná"},
        {clRed, "clRed", "Červená"},
        {0x00FF00, "clLime", "Limetková"},
        {0x00FFFF, "clYellow", "Žlutá"},
        {0xFF0000, "clBlue", "Modrá"},
        {0xFF00FF, "clFuchsia", "Purpurová"},
        {0xFFFF00, "clAqua", "Azurová"},
        {clWhite, "clWhite", "Bílá"},
        {0xC0DCC0, "clMoneyGreen", "Mentolová"},
        {0xF0CAA6, "clSkyBlue", "Blankytná"},
        {0xF0FBFF, "clCream", "Krémová"},
        {0xA4A0A0, "clMedGray", "Středně šedá"},
        {clNone, "clNone", "Žádná"},
        {clDefault, "clDefault", "Výchozí"},
        {systemColor(0), "clScrollBar", "Posuvník"},
        {systemColor(1), "clBackground", "Pozadí plochy"},
        {systemColor(2), "clActiveCaption", "Titulek aktivního okna"},
        {systemColor(3), "clInactiveCaption", "Titulek neaktivního okna"},
        {systemColor(4), "clMenu", "Nabídka"},
        {systemColor(5), "clWindow", "Okno"},
        {systemColor(6), "clWindowFrame", "Rám okna"},
        {systemColor(7), "clMenuText", "Text nabídky"},
        {systemColor(8), "clWindowText", "Text okna"},
        {systemColor(9), "clCaptionText", "Text titulku"},
        {systemColor(10), "clActiveBorder", "Okraj aktivního okna"},
        {systemColor(11), "clInactiveBorder", "Okraj neaktivního okna"},
        {systemColor(12), "clAppWorkSpace", "Pracovní plocha aplikace"},
        {systemColor(13), "clHighlight", "Výběr"},
        {systemColor(14), "clHighlightText", "Text výběru"},
        {systemColor(15), "clBtnFace", "Povrch tlačítka"},
        {systemColor(16), "clBtnShadow", "Stín tlačítka"},
        {systemColor(17), "clGrayText", "Nedostupný text"},
        {systemColor(18), "clBtnText", "Text tlačítka"},
        {systemColor(19), "clInactiveCaptionText", "Text titulku neaktivního okna"},
        {systemColor(20), "clBtnHighlight", "Zvýraznění tlačítka"},
        {systemColor(21), "cl3DDkShadow", "Tmavý stín 3D"},
        {systemColor(22), "cl3DLight", "Světlo 3D"},
        {systemColor(23), "clInfoText", "Text tipu"},
        {systemColor(24), "clInfoBk", "Pozadí tipu"},
        {systemColor(26), "clHotLight", "Odkaz"},
        {systemColor(27), "clGradientActiveCaption", "Přechod titulku aktivního okna"},
        {systemColor(28), "clGradientInactiveCaption", "Přechod titulku neaktivního okna"},
        {systemColor(29), "clMenuHighlight", "Výběr v nabídce"},
        {systemColor(30), "clMenuBar", "Pruh nabídky"},
    };
    return names;
}

QString koColorToString(TkoColor aColor)
{
    for (const TkoColorName &name : koColorNames()) {
        if (name.color == aColor)
            return QString::fromLatin1(name.name);
    }
    // Any unnamed value is printed as eight digits of its unsigned form, e.g. 0x00123456 gives
    // "$00123456" and 0xFF000019 gives "$FF000019".
    return QStringLiteral("$%1").arg(uint32_t(aColor), 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<TkoColor> koStringToColor(const QString &aText)
{
    // Surrounding blanks are ignored and names match in any case, so " clred " gives clRed.
    const QString text = aText.trimmed();
    for (const TkoColorName &name : koColorNames()) {
        if (text.compare(QLatin1String(name.name), Qt::CaseInsensitive) == 0)
            return name.color;
    }
    bool ok = false;
    if (text.startsWith(u'$')) {
        const QString digits = text.mid(1);
        // A bare "$" is rejected, and so are more than eight digits, which could not fit 32 bits.
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        // The unsigned value is reinterpreted as signed, so "$FF00000F" gives clBtnFace.
        const uint32_t value = digits.toUInt(&ok, 16);
        return ok ? std::optional<TkoColor>(TkoColor(value)) : std::nullopt;
    }
    // Decimal text is read as signed: "255" gives clRed, and "-16777201" gives 0xFF00000F.
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<TkoColor>(value) : std::nullopt;
}

QColor koColorToQColor(TkoColor aColor)
{
    const uint32_t value = uint32_t(aColor);
    // The special values are tested before the system-colour bit pattern.
    if (aColor == clNone)
        return QColor(Qt::transparent);
    const QPalette palette = QGuiApplication::palette();
    if (aColor == clDefault)
        return palette.color(QPalette::Base);
    // A top byte of FF marks a system colour. Its low byte picks the palette role, with several
    // indices sharing a role, e.g. 0xFF000008 gives Text. Any index not listed falls to Window.
    if ((value & 0xFF000000u) == 0xFF000000u) {
        switch (value & 0xFF) {
        case 5: return palette.color(QPalette::Base);
        case 7: case 8: return palette.color(QPalette::Text);
        case 13: case 29: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 15: case 4: case 30: case 0: return palette.color(QPalette::Button);
        case 16: return palette.color(QPalette::Dark);
        case 17: return palette.color(QPalette::Disabled, QPalette::Text);
        case 18: return palette.color(QPalette::ButtonText);
        case 20: return palette.color(QPalette::Light);
        case 21: return palette.color(QPalette::Shadow);
        case 22: return palette.color(QPalette::Midlight);
        case 23: return palette.color(QPalette::ToolTipText);
        case 24: return palette.color(QPalette::ToolTipBase);
        case 26: return palette.color(QPalette::Link);
        default: return palette.color(QPalette::Window);
        }
    }
    // Otherwise the low byte is red, the next is green and the third is blue: 0x0000FF gives
    // QColor(255, 0, 0). The top byte is not used.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QString koColorCaption(TkoColor aColor)
{
    // The same first-match search as the name lookup, returning the caption instead.
    for (const TkoColorName &name : koColorNames()) {
        if (name.color == aColor)
            return QString::fromUtf8(name.caption);
    }
    return koColorToString(aColor);
}
