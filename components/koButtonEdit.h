#pragma once

#include "koCompExport.h"
#include "koTextEdit.h"

class QAction;

// A text editor with buttons at its right end (AddButton); F12 clicks the first one, before the editor's own
// key handling. The edit value is the text (null when empty), written into the field as it is, so that an
// ID typed into the editor reaches an integer field as a number.
class KOCOMP_EXPORT TkoButtonEdit : public TkoTextEdit
{
    Q_OBJECT

public:
    explicit TkoButtonEdit(QWidget *aParent = nullptr);

    // Adds a button; its triggered signal is the click.
    QAction *AddButton(const QIcon &aIcon, const QString &aHint);
    QList<QAction *> Buttons() const { return m_buttons; }

    void SetReadOnly(bool aReadOnly) override;

signals:
    void ButtonClick(int aIndex);

protected:
    void keyPressEvent(QKeyEvent *aEvent) override;
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;

private:
    QList<QAction *> m_buttons;
};
