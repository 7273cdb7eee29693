/*
 * Each TkoNextControl watches its owner through an event filter and repositions the next control
 * on every move or resize of the owner; since moving that control fires its own filter, a whole
 * column restacks. SetNextControl refuses links whose chain returns to the owner, so this cascade
 * cannot loop.
 */
#include "koNextCtrl.h"

#include <QEvent>
#include <QSet>

TkoNextControl::TkoNextControl(QWidget *aOwner)
    : QObject(aOwner)
    , m_owner(aOwner)
{
    setObjectName(QStringLiteral("koNextControl"));
    aOwner->installEventFilter(this);
}

TkoNextControl *TkoNextControl::Of(const QObject *aControl)
{
    if (!aControl)
        return nullptr;
    return qobject_cast<TkoNextControl *>(aControl->property("koNextControl").value<QObject *>());
}

bool TkoNextControl::LeadsBackToOwner(QWidget *aControl) const
{
    QSet<const QWidget *> seen;
    for (const QWidget *control = aControl; control; ) {
        if (control == m_owner)
            return true;
        if (seen.contains(control))
            return false; // a cycle that does not pass the owner; it cannot grow through this link
        seen.insert(control);
        const TkoNextControl *next = Of(control);
        control = next ? next->NextControl() : nullptr;
    }
    return false;
}

void TkoNextControl::SetNextControl(QWidget *aControl)
{
    if (aControl == m_next)
        return;
    if (aControl && LeadsBackToOwner(aControl))
        return;
    m_next = aControl;
    MoveNextControl();
}

void TkoNextControl::SetNextControlSpace(int aSpace)
{
    if (aSpace == m_space)
        return;
    m_space = aSpace;
    MoveNextControl();
}

void TkoNextControl::SetNextControlSameTop(bool aSameTop)
{
    if (aSameTop == m_sameTop)
        return;
    m_sameTop = aSameTop;
    MoveNextControl();
}

void TkoNextControl::SetActive(bool aActive)
{
    if (aActive == m_active)
        return;
    m_active = aActive;
    MoveNextControl();
}

void TkoNextControl::MoveNextControl()
{
    if (!m_active || !m_next)
        return;
    // With the owner at y 10, height 20 and space 2 the next top is 32; with SameTop it is 12.
    int top = m_sameTop ? m_owner->y() : m_owner->y() + m_owner->height();
    // Controls of one column normally share a parent; otherwise the owner's edge is translated.
    QWidget *ownerParent = m_owner->parentWidget();
    QWidget *nextParent = m_next->parentWidget();
    // Translated only when both parents exist; otherwise the owner's own coordinates are used.
    if (ownerParent != nextParent && ownerParent && nextParent)
        top = nextParent->mapFromGlobal(ownerParent->mapToGlobal(QPoint(0, top))).y();
    const int newTop = top + m_space;
    // Moving the next control raises its Move event, which its own TkoNextControl takes to move
    // the control below it.
    if (m_next->y() != newTop)
        m_next->move(m_next->x(), newTop);
}

bool TkoNextControl::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched == m_owner && (aEvent->type() == QEvent::Move || aEvent->type() == QEvent::Resize))
        MoveNextControl();
    return QObject::eventFilter(aWatched, aEvent);
}
