/*
 * Label that can show a field's text and optionally paint a style background under it. LoadData
 * copies the field's text, SaveData writes nothing back, and the style's Changed signal triggers a
 * repaint.
 */
#include "koLabel.h"

#include "koDataField.h"
#include "koDataSet.h"

#include <QPainter>

TkoLabel::TkoLabel(QWidget *aParent)
    : TkoLabel(QString(), aParent)
{
}

TkoLabel::TkoLabel(const QString &aText, QWidget *aParent)
    : QLabel(aText, aParent)
    , m_style(new TkoNavBarStyle(this))
    , m_nextControl(new TkoNextControl(this))
{
    // Field texts are data: "<" in a name must never be read as markup.
    setTextFormat(Qt::PlainText);
    // Every change of the style repaints through the virtual StyleChanged, which subclasses may
    // extend.
    connect(m_style, &TkoNavBarStyle::Changed, this, [this] { StyleChanged(); });
}

void TkoLabel::SetUseStyle(bool aUseStyle)
{
    if (aUseStyle == m_useStyle)
        return;
    m_useStyle = aUseStyle;
    StyleChanged();
}

void TkoLabel::StyleChanged()
{
    update();
}

void TkoLabel::LoadData(DataSet *aDataSet)
{
    if (m_fieldName.isEmpty() || !aDataSet)
        return;
    const Field *field = aDataSet->FieldByName(m_fieldName);
    // A null field shows as empty text instead of whatever AsString would give.
    setText(field->IsNull() ? QString() : field->AsString());
}

void TkoLabel::SaveData(DataSet *)
{
}

void TkoLabel::paintEvent(QPaintEvent *aEvent)
{
    if (m_useStyle) {
        QPainter painter(this);
        // Painted before QLabel::paintEvent, so the text is drawn on top of the style background.
        m_style->Paint(painter, rect(), palette().color(backgroundRole()));
    }
    QLabel::paintEvent(aEvent);
}
