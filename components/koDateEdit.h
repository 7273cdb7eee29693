#pragma once

#include "koCompExport.h"
#include "koFieldEditor.h"

#include <QDateEdit>
#include <QTime>

// A date editor with a calendar drop-down that can also be empty. Edit value := field as variant (a date, or
// a date and time whose time is kept as long as the date is not changed); field := edit value; empty is null.
// Delete or Backspace over the whole selected text empties it.
class KOCOMP_EXPORT TkoDateEdit : public QDateEdit, public TkoFieldEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoFieldEditor IkoFieldControl TkoFieldEditor)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TkoNextControl *koNextControl READ koNextControl CONSTANT)

public:
    explicit TkoDateEdit(QWidget *aParent = nullptr);

    bool GetReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool aReadOnly) override { setReadOnly(aReadOnly); }

    bool IsEmpty() const;
    QVariant EditValue() const override;
    void SetEditValue(const QVariant &aValue) override;

protected:
    void keyPressEvent(QKeyEvent *aEvent) override;
    void stepBy(int aSteps) override;
    void mousePressEvent(QMouseEvent *aEvent) override;

private:
    // The time of a loaded date and time; invalid for a plain date.
    QTime m_time;
    QDate m_loadedDate;
};
