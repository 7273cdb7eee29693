/*
 * Gives data-bound editors their shared plumbing. LoadData and SaveData resolve the named field
 * through BoundField and hand it to the overridable LoadField and SaveField. By default these move
 * a QVariant through the subclass's EditValue and SetEditValue. CommitTyping ends typing by moving
 * the focus away, and two helpers map between null fields and empty text.
 */
#include "koFieldEditor.h"

#include "koDataField.h"
#include "koDataSet.h"

#include <QApplication>
#include <QWidget>

TkoFieldEditor::TkoFieldEditor(QWidget *aSelf)
    : m_self(aSelf)
    , m_nextControl(new TkoNextControl(aSelf))
{
}

TkoFieldEditor::~TkoFieldEditor() = default;

Field *TkoFieldEditor::BoundField(DataSet *aDataSet) const
{
    if (m_fieldName.isEmpty() || !aDataSet)
        return nullptr;
    return aDataSet->FieldByName(m_fieldName);
}

void TkoFieldEditor::LoadData(DataSet *aDataSet)
{
    if (const Field *field = BoundField(aDataSet))
        LoadField(*field);
}

void TkoFieldEditor::SaveData(DataSet *aDataSet)
{
    if (Field *field = BoundField(aDataSet))
        SaveField(*field);
}

void TkoFieldEditor::LoadField(const Field &aField)
{
    SetEditValue(aField.Value());
}

void TkoFieldEditor::SaveField(Field &aField)
{
    aField.SetValue(EditValue());
}

void TkoFieldEditor::CommitTyping()
{
    QWidget *focused = QApplication::focusWidget();
    // Acts only when the focus sits in the editor or in one of its children; otherwise it would
    // take the focus from an unrelated widget.
    if (!focused || (focused != m_self && !m_self->isAncestorOf(focused)))
        return;
    QWidget *parent = m_self->parentWidget();
    // A hidden or disabled parent is not given the focus, and the call then does nothing.
    if (parent && parent->isVisible() && parent->isEnabled())
        parent->setFocus(Qt::OtherFocusReason);
}

QString koFieldText(const Field &aField)
{
    return aField.IsNull() ? QString() : aField.AsString();
}

void koSetFieldText(Field &aField, const QString &aText)
{
    if (aText.isEmpty())
        aField.Clear();
    else
        aField.SetAsString(aText);
}
