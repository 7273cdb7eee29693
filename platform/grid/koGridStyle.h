#pragma once

#include "koGridExport.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <map>

// The look of a cell: a view's content style, or one chosen per row by a handler.
struct KOGRID_EXPORT GridCellStyle {
    QColor textColor;
    QColor background;
    QFont font;
    bool fontSet = false;
};

// Named cell styles shared by the views of a module (content styles of lists, fonts of chapter titles).
class KOGRID_EXPORT GridStyleRepository
{
public:
    GridCellStyle *Find(const QString &name);
    GridCellStyle &Add(const QString &name, const GridCellStyle &style = {});
    // A style of that font, made on first use and named after it.
    GridCellStyle &FindOrCreate(int pointSize, bool bold, bool italic, bool underline);
    int Count() const { return int(m_styles.size()); }

private:
    std::map<QString, GridCellStyle> m_styles;
};
