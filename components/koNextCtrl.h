#pragma once

#include "koCompExport.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// Keeps a control placed under another one: whenever its owner moves or changes size, the next control's
// top becomes the owner's bottom (or the owner's top with NextControlSameTop) plus NextControlSpace. The next
// control has a next control of its own, so a whole column of controls stays stacked when one of them grows.
// Every editor, button, panel and label of the library owns one, named "koNextControl" and published as the
// property koNextControl; the chain is followed through that property, so any control that publishes one
// takes part. A link that would close a cycle is refused.
class KOCOMP_EXPORT TkoNextControl : public QObject
{
    Q_OBJECT

public:
    explicit TkoNextControl(QWidget *aOwner);

    // The next control of a control that publishes a koNextControl property, or null.
    static TkoNextControl *Of(const QObject *aControl);

    QWidget *Owner() const { return m_owner; }

    QWidget *NextControl() const { return m_next; }
    // Ignored when aControl is the owner or when its chain leads back to the owner. Otherwise the control is
    // placed at once.
    void SetNextControl(QWidget *aControl);

    int NextControlSpace() const { return m_space; }
    void SetNextControlSpace(int aSpace);
    bool NextControlSameTop() const { return m_sameTop; }
    void SetNextControlSameTop(bool aSameTop);
    bool Active() const { return m_active; }
    void SetActive(bool aActive);

    // Places the next control (only while Active and with one).
    void MoveNextControl();

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    bool LeadsBackToOwner(QWidget *aControl) const;

    QWidget *m_owner;
    QPointer<QWidget> m_next;
    int m_space = 2;
    bool m_sameTop = false;
    bool m_active = true;
};
