#include "koPanel.h"

#include "koPageControl.h"

#include <QPainter>

namespace {

// The focus policy a control had before it was taken out of the tab order.
const char TabStopPolicy[] = "koTabStopPolicy";

// The control and the controls that take its focus for it (a row hands its focus to its editor, a memo to its
// inner editor). Qt passes a policy given to a control on to its focus proxy, so they are kept and restored
// together: the proxy's own policy is kept before its owner's change reaches it.
QList<QWidget *> focusChain(QWidget *aControl)
{
    QList<QWidget *> chain;
    for (QWidget *control = aControl; control && !chain.contains(control); control = control->focusProxy())
        chain << control;
    return chain;
}

void setTabStop(QWidget *aControl, bool aTabStop)
{
    const QList<QWidget *> chain = focusChain(aControl);
    if (aTabStop) {
        if (!aControl->property(TabStopPolicy).isValid())
            return;
        // Owner first: each policy given reaches the proxies below it, which then get their own (kept, or the
        // one they have now) back.
        QList<Qt::FocusPolicy> policies;
        for (QWidget *control : chain) {
            const QVariant kept = control->property(TabStopPolicy);
            policies << (kept.isValid() ? Qt::FocusPolicy(kept.toInt()) : control->focusPolicy());
            control->setProperty(TabStopPolicy, QVariant());
        }
        for (qsizetype i = 0; i < chain.size(); ++i)
            chain[i]->setFocusPolicy(policies[i]);
        return;
    }
    for (QWidget *control : chain)
        if (!control->property(TabStopPolicy).isValid())
            control->setProperty(TabStopPolicy, int(control->focusPolicy()));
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
