/*
 * Keeps named cell styles in a map and builds font styles on demand, named after their font
 * attributes.
 */
#include "koGridStyle.h"

GridCellStyle *GridStyleRepository::Find(const QString &name)
{
    const auto it = m_styles.find(name);
    return it == m_styles.end() ? nullptr : &it->second;
}

GridCellStyle &GridStyleRepository::Add(const QString &name, const GridCellStyle &style)
{
    return m_styles[name] = style;
}

GridCellStyle &GridStyleRepository::FindOrCreate(int pointSize, bool bold, bool italic, bool underline)
{
    // The name joins the size and the three flags, e.g. 10 points, bold only gives "font10100"; a
    // size of 0 or less gets an 8-point font but keeps its own name.
    const QString name = QStringLiteral("font%1%2%3%4").arg(pointSize).arg(int(bold)).arg(int(italic)).arg(int(underline));
    if (GridCellStyle *style = Find(name))
        return *style;
    GridCellStyle style;
    style.font.setPointSize(pointSize > 0 ? pointSize : 8);
    style.font.setBold(bold);
    style.font.setItalic(italic);
    style.font.setUnderline(underline);
    style.fontSet = true;
    return Add(name, style);
}
