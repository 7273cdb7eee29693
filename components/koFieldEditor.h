#pragma once

#include "koCompExport.h"
#include "koFieldInterfaces.h"
#include "koNextCtrl.h"

#include <QString>
#include <QVariant>

class DataSet;
class Field;
class QWidget;

// What every data-bound editor of the library shares: the field it names (FieldName), the load and save
// contract, the read-only switch and its next control. An editor class derives from a Qt widget and from this
// class, lists IkoFieldEditor, IkoFieldControl and TkoFieldEditor in Q_INTERFACES and publishes the properties
// FieldName, ReadOnly and koNextControl.
//
// LoadData and SaveData do nothing when FieldName is empty or no data set is given; otherwise the field is
// looked up by name (a missing one raises the data set's error) and its value moved as the editor's class
// says. SaveData expects the data set in edit or insert state and neither posts nor checks it.
class KOCOMP_EXPORT TkoFieldEditor : public IkoFieldEditor, public IkoFieldControl
{
public:
    ~TkoFieldEditor() override;

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &aFieldName) { m_fieldName = aFieldName; }
    TkoNextControl *koNextControl() const { return m_nextControl; }

    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

    // The value the editor holds, in the form a field takes it; an invalid QVariant when it is empty.
    virtual QVariant EditValue() const = 0;
    virtual void SetEditValue(const QVariant &aValue) = 0;

protected:
    explicit TkoFieldEditor(QWidget *aSelf);

    // The field named FieldName; null without a name or a data set. A missing field raises EDatabaseError.
    Field *BoundField(DataSet *aDataSet) const;
    // The value moves of the editor's class. By default the edit value takes the field's value and goes back
    // into the field as it is.
    virtual void LoadField(const Field &aField);
    virtual void SaveField(Field &aField);

    // Moves the focus from the editor to its parent, which ends an edit in progress (typed text is resolved
    // before the value is read).
    void CommitTyping();

    QWidget *Self() const { return m_self; }

private:
    QWidget *m_self;
    QString m_fieldName;
    TkoNextControl *m_nextControl;
};

#define TkoFieldEditor_iid "Kolmar.TkoFieldEditor"
Q_DECLARE_INTERFACE(TkoFieldEditor, TkoFieldEditor_iid)

// Text of a field for a text editor; empty for null.
KOCOMP_EXPORT QString koFieldText(const Field &aField);
// Writes a text editor's text: an empty text makes the field null, so that a field left empty stays null.
KOCOMP_EXPORT void koSetFieldText(Field &aField, const QString &aText);
