/*
 * Builds and holds the module's named list styles: the constructor adds six fixed ones, Find looks
 * one up by name, and Add appends a copy kept on the heap, so the reference Add returns and the
 * pointers Find returns do not move when more styles follow.
 */
#include "koVyukaStyles.h"

namespace {

QFont tahoma(bool aBold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setBold(aBold);
    return font;
}

} // namespace

TkoVyukaStyleRepository::TkoVyukaStyleRepository()
{
    // 14743777 is the stored colour value: red in the low byte, blue in the high one.
    const QColor chapterBackground(14743777 & 0xFF, (14743777 >> 8) & 0xFF, (14743777 >> 16) & 0xFF);
    const QColor windowText = QColor(Qt::black);
    Add({QStringLiteral("stlContent"), QColor(Qt::white), windowText, tahoma()});
    Add({QStringLiteral("stlHeader"), QColor(0xEC, 0xE9, 0xD8), windowText, tahoma()});
    Add({QStringLiteral("stlSelection"), QColor(0x31, 0x6A, 0xC5), QColor(Qt::white), tahoma()});
    Add({QStringLiteral("stlGroupByBox"), QColor(0xEC, 0xE9, 0xD8), QColor(0x80, 0x80, 0x80), tahoma()});
    Add({QStringLiteral("stlBold"), QColor(Qt::white), windowText, tahoma(true)});
    Add({QStringLiteral("stlVMItemsContent"), chapterBackground, windowText, tahoma()});
}

const TkoVyukaStyle *TkoVyukaStyleRepository::Find(const QString &aName) const
{
    // Linear search in insertion order; with duplicate names the first one added wins, and an
    // unknown name gives nullptr.
    for (const auto &style : m_styles)
        if (style->name == aName)
            return style.get();
    return nullptr;
}

TkoVyukaStyle &TkoVyukaStyleRepository::Add(const TkoVyukaStyle &aStyle)
{
    m_styles.push_back(std::make_unique<TkoVyukaStyle>(aStyle));
    return *m_styles.back();
}
