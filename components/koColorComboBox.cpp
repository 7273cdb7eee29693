/*
 * Implements the colour chooser. Its items carry a swatch icon, a caption and the TkoColor as item
 * data. SetColor finds a colour's item or appends one. m_unreadText holds a loaded text that names
 * no colour: it is written back on save until the user activates an item or SetColor runs.
 */
#include "koColorComboBox.h"

#include "koDataField.h"

#include <QPainter>
#include <QPixmap>

namespace {

// Draws a 16 x 12 swatch outlined in grey and filled with the shown colour. clNone is transparent,
// so it gets a diagonal stroke to stay visible.
QIcon swatch(TkoColor aColor)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(96, 96, 96));
    painter.setBrush(koColorToQColor(aColor));
    painter.drawRect(0, 0, 15, 11);
    if (aColor == clNone)
        painter.drawLine(0, 11, 15, 0);
    return QIcon(pixmap);
}

// The list starts with clDefault, so the default colour is always the first item.
const TkoColor offeredColors[] = {clDefault, 0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                  0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000,
                                  0xFF00FF, 0xFFFF00, 0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0};

} // namespace

TkoColorComboBox::TkoColorComboBox(QWidget *aParent)
    : TkoCustomComboBox(aParent)
{
    for (TkoColor color : offeredColors)
        AddColor(color);
    SetColor(DefaultColor);
    // An item chosen by the user drops the unread text, so the next save writes the chosen colour.
    connect(this, &QComboBox::activated, this, [this] { m_unreadText.clear(); });
}

int TkoColorComboBox::AddColor(TkoColor aColor)
{
    addItem(swatch(aColor), koColorCaption(aColor), QVariant(aColor));
    return count() - 1;
}

TkoColor TkoColorComboBox::Color() const
{
    const QVariant data = currentData();
    // With no current item the default colour is returned.
    return data.isValid() ? TkoColor(data.toInt()) : DefaultColor;
}

void TkoColorComboBox::SetColor(TkoColor aColor)
{
    m_unreadText.clear();
    int index = findData(QVariant(aColor));
    // An unknown colour is appended, e.g. 0x00123456 becomes a new last item captioned
    // "$00123456".
    if (index < 0)
        index = AddColor(aColor);
    setCurrentIndex(index);
}

void TkoColorComboBox::SetEditValue(const QVariant &aValue)
{
    SetColor(aValue.isValid() && !aValue.isNull() ? TkoColor(aValue.toInt()) : DefaultColor);
}

void TkoColorComboBox::LoadField(const Field &aField)
{
    const QString text = koFieldText(aField);
    if (text.isEmpty()) {
        SetColor(DefaultColor);
        return;
    }
    if (const std::optional<TkoColor> color = koStringToColor(text)) {
        SetColor(*color);
        return;
    }
    SetColor(DefaultColor);
    // Set after SetColor, which clears it.
    m_unreadText = text;
}

void TkoColorComboBox::SaveField(Field &aField)
{
    aField.SetAsString(m_unreadText.isEmpty() ? koColorToString(Color()) : m_unreadText);
}
