#pragma once

#include <QDialog>

class QAbstractSpinBox;
class TkoButton;
class TkoDateEdit;
class TkoFormHeader;
class TkoFormSaver;
class TkoPanel;
class TkoSpinEdit;
class TkoTextEdit;

// The small modal value editors: a form header, one editor and a bottom panel with "&OK" (the default button,
// also Ctrl+Enter) and "&Storno". The window focuses its editor when shown and moves the focus to the button
// panel when it is asked to close, so that input still pending in the editor becomes its value first. Its
// window state is kept by a form saver under the text and media module.
class TfrmTextAndMediaValueEdit : public QDialog
{
    Q_OBJECT

public:
    TkoFormHeader *Header() const { return m_header; }
    TkoButton *OKButton() const { return m_ok; }
    TkoButton *CancelButton() const { return m_cancel; }
    void done(int aResult) override;

protected:
    TfrmTextAndMediaValueEdit(const QString &aCaption, QWidget *aParent);
    // Places the editor between the header and the buttons; call once from the derived constructor.
    void SetEditor(QWidget *aEditor);
    void showEvent(QShowEvent *aEvent) override;

private:
    TkoFormHeader *m_header;
    TkoPanel *m_editorPanel;
    TkoPanel *m_buttonPanel;
    TkoButton *m_ok;
    TkoButton *m_cancel;
    TkoFormSaver *m_saver;
    QWidget *m_editor = nullptr;
};

class TfrmTextAndMediaTextEdit : public TfrmTextAndMediaValueEdit
{
    Q_OBJECT

public:
    explicit TfrmTextAndMediaTextEdit(QWidget *aParent = nullptr);
    TkoTextEdit *dtText() const { return m_text; }

private:
    TkoTextEdit *m_text;
};

class TfrmTextAndMediaDateEdit : public TfrmTextAndMediaValueEdit
{
    Q_OBJECT

public:
    explicit TfrmTextAndMediaDateEdit(QWidget *aParent = nullptr);
    TkoDateEdit *dtDate() const { return m_date; }

private:
    TkoDateEdit *m_date;
};

class TfrmTextAndMediaIntegerEdit : public TfrmTextAndMediaValueEdit
{
    Q_OBJECT

public:
    explicit TfrmTextAndMediaIntegerEdit(QWidget *aParent = nullptr);
    TkoSpinEdit *dtInteger() const { return m_integer; }

private:
    TkoSpinEdit *m_integer;
};
