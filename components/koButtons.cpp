/*
 * Implements the library's buttons. Each TkoButton creates its own TkoNextControl child.
 * TkoLinkedButton runs OnClick or Lookup on a click, and it watches its linked editor through an
 * event filter to catch F12 there. TkoImageButton fixes its size and keeps out of the focus chain.
 */
#include "koButtons.h"

#include "koDataSrc.h"
#include "koFieldEditor.h"
#include "koGuard.h"

#include <QKeyEvent>

TkoButton::TkoButton(QWidget *aParent)
    : QPushButton(aParent)
    , m_nextControl(new TkoNextControl(this))
{
}

TkoButton::TkoButton(const QString &aText, QWidget *aParent)
    : QPushButton(aText, aParent)
    , m_nextControl(new TkoNextControl(this))
{
}

TkoLinkedButton::TkoLinkedButton(QWidget *aParent)
    : TkoButton(aParent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        koRunGuarded([this] {
            if (OnClick)
                OnClick(this);
            else
                Lookup();
        });
    });
}

TkoLinkedButton::~TkoLinkedButton()
{
    // The QPointer is null if the editor has already been destroyed; otherwise the filter is
    // detached so the editor stops calling into this button.
    if (m_editor)
        m_editor->removeEventFilter(this);
}

void TkoLinkedButton::SetLinkedEditor(QWidget *aEditor)
{
    if (m_editor == aEditor)
        return;
    // Switching editors moves the filter: the old editor is released before the new one is
    // watched.
    if (m_editor)
        m_editor->removeEventFilter(this);
    m_editor = aEditor;
    if (aEditor)
        aEditor->installEventFilter(this);
}

void TkoLinkedButton::TriggerEditLookup(QObject *aSender, const QVariant &aCurrentID, QVariant &aSelectedID)
{
    if (OnEditLookup)
        OnEditLookup(aSender, aCurrentID, aSelectedID);
}

void TkoLinkedButton::Lookup()
{
    TkoFieldEditor *editor = qobject_cast<TkoFieldEditor *>(m_editor.data());
    // Nothing happens unless the linked widget is a TkoFieldEditor and a data source is set.
    if (!editor || !m_dataSource)
        return;
    QVariant selected;
    // selected starts invalid; it stays invalid unless the handler writes to it.
    TriggerEditLookup(this, editor->EditValue(), selected);
    // Only an active data set is refreshed; a closed one is left closed.
    if (DataSet *dataSet = m_dataSource->GetDataSet(); dataSet && dataSet->Active())
        dataSet->Refresh();
    if (selected.isValid())
        editor->SetEditValue(selected);
    m_editor->setFocus(Qt::OtherFocusReason);
}

bool TkoLinkedButton::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // The cast is valid because the event type was checked first; a disabled button lets F12 reach
    // the editor normally.
    if (aWatched == m_editor && aEvent->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(aEvent)->key() == Qt::Key_F12 && isEnabled()) {
        koRunGuarded([this] { Lookup(); });
        // Returning true swallows the F12 so the editor does not also act on it.
        return true;
    }
    return TkoButton::eventFilter(aWatched, aEvent);
}

TkoImageButton::TkoImageButton(QWidget *aParent)
    : TkoButton(aParent)
{
    setFixedSize(25, 25);
    setFocusPolicy(Qt::NoFocus);
}
