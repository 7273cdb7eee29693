#include "koPanel.h"

#include "koPageControl.h"

#include <QPainter>

namespace {

// The focus policy a control had before it was taken out of the tab order.
const char TabStopPolicy[] = "koTabStopPolicy";

void setTabStop(QWidget *aControl, bool aTabStop)
{
    const QVariant kept = aControl->property(TabStopPolicy);
    if (aTabStop) {
        if (kept.isValid()) {
            aControl->setFocusPolicy(Qt::FocusPolicy(kept.toInt()));
            aControl->setProperty(TabStopPolicy, QVariant());
        }
        return;
    }
    if (!kept.isValid())
        aControl->setProperty(TabStopPolicy, int(aControl->focusPolicy()));
    aControl->setFocusPolicy(Qt::NoFocus);
}

} // namespace

void koSetControlsEnabled(QWidget *aParent, bool aEnabled)
{
    const QObjectList children = aParent->children();
    for (QObject *child : children) {
        QWidget *control = qobject_cast<QWidget *>(child);
        if (!control || control->isWindow())
            continue;
        if (auto *fieldControl = qobject_cast<IkoFieldControl *>(control))
            fieldControl->SetReadOnly(!aEnabled);
        setTabStop(control, aEnabled);
        if (auto *panel = qobject_cast<TkoPanel *>(control))
            panel->SetControlsEnabled(aEnabled);
        else if (auto *pages = qobject_cast<TkoPageControl *>(control))
            pages->SetControlsEnabled(aEnabled);
    }
}

TkoPanel::TkoPanel(QWidget *aParent)
    : QFrame(aParent)
    , m_nextControl(new TkoNextControl(this))
    , m_style(new TkoNavBarStyle(this))
    , m_borderStyle(new TkoBorderStyle(this))
{
    connect(m_style, &TkoNavBarStyle::Changed, this, [this] { StyleChanged(); });
    connect(m_borderStyle, &TkoBorderStyle::Changed, this, [this] { BorderStyleChanged(); });
}

void TkoPanel::SetUseStyle(bool aUseStyle)
{
    if (aUseStyle == m_useStyle)
        return;
    m_useStyle = aUseStyle;
    StyleChanged();
}

void TkoPanel::SetTransparent(bool aTransparent)
{
    if (aTransparent == m_transparent)
        return;
    m_transparent = aTransparent;
    update();
}

void TkoPanel::StyleChanged()
{
    update();
}

void TkoPanel::BorderStyleChanged()
{
    update();
}

void TkoPanel::LoadData(DataSet *aDataSet)
{
    const QObjectList children = this->children();
    for (QObject *child : children) {
        if (auto *editor = qobject_cast<IkoFieldEditor *>(child))
            editor->LoadData(aDataSet);
    }
}

void TkoPanel::SaveData(DataSet *aDataSet)
{
    const QObjectList children = this->children();
    for (QObject *child : children) {
        if (auto *editor = qobject_cast<IkoFieldEditor *>(child))
            editor->SaveData(aDataSet);
    }
}

void TkoPanel::SetControlsEnabled(bool aEnabled)
{
    koSetControlsEnabled(this, aEnabled);
}

void TkoPanel::SetCorrectHeight()
{
}

void TkoPanel::paintEvent(QPaintEvent *aEvent)
{
    if (m_transparent)
        return;
    if (m_useStyle) {
        QPainter painter(this);
        m_style->Paint(painter, rect(), palette().color(backgroundRole()));
    }
    QFrame::paintEvent(aEvent);
    QPainter painter(this);
    m_borderStyle->Paint(painter, rect());
}
