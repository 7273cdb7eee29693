#pragma once

#include "koVyukaIntfUnit.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>
#include <vector>

// A content style of the module's lists: background colour, text colour and font.
struct TkoVyukaStyle
{
    QString name;
    QColor color;
    QColor textColor;
    QFont font;
};

// The module's styles of its lists, in order; the grids of the module's windows take them by name.
class KOVYUKA_INTF TkoVyukaStyleRepository
{
public:
    TkoVyukaStyleRepository();

    const TkoVyukaStyle *Find(const QString &aName) const;
    int Count() const { return int(m_styles.size()); }
    const TkoVyukaStyle &At(int aIndex) const { return *m_styles.at(std::size_t(aIndex)); }
    TkoVyukaStyle &Add(const TkoVyukaStyle &aStyle);

private:
    // Pointers handed out stay valid while styles are added.
    std::vector<std::unique_ptr<TkoVyukaStyle>> m_styles;
};
