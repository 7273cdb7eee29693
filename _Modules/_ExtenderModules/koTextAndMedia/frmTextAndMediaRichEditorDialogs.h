#pragma once

#include "koTextAndMediaIntfUnit.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;

// The frame of the editor's small dialogs: a form of fields over "&OK" and "&Storno".
class TkoRichEditorDialog : public QDialog
{
    Q_OBJECT

protected:
    TkoRichEditorDialog(const QString &aCaption, QWidget *aParent);
    QFormLayout *Form() const { return m_form; }

private:
    QFormLayout *m_form;
};

// "Vytvořit tabulku" and the table's "Nastavení": rows and columns (when creating), borders and cell padding.
class TkoRichEditorTableDialog : public TkoRichEditorDialog
{
    Q_OBJECT

public:
    TkoRichEditorTableDialog(bool aCreate, QWidget *aParent);
    QSpinBox *dtRows() const { return m_rows; }
    QSpinBox *dtColumns() const { return m_columns; }
    QComboBox *dtBorder() const { return m_border; }
    QDoubleSpinBox *dtPadding() const { return m_padding; }

private:
    QSpinBox *m_rows;
    QSpinBox *m_columns;
    QComboBox *m_border;
    QDoubleSpinBox *m_padding;
};

// "Odstavec": alignment, indents and spacing in points.
class TkoRichEditorParagraphDialog : public TkoRichEditorDialog
{
    Q_OBJECT

public:
    explicit TkoRichEditorParagraphDialog(QWidget *aParent);
    QComboBox *dtAlignment() const { return m_alignment; }
    QDoubleSpinBox *dtLeft() const { return m_left; }
    QDoubleSpinBox *dtRight() const { return m_right; }
    QDoubleSpinBox *dtFirst() const { return m_first; }
    QDoubleSpinBox *dtBefore() const { return m_before; }
    QDoubleSpinBox *dtAfter() const { return m_after; }

private:
    QComboBox *m_alignment;
    QDoubleSpinBox *m_left;
    QDoubleSpinBox *m_right;
    QDoubleSpinBox *m_first;
    QDoubleSpinBox *m_before;
    QDoubleSpinBox *m_after;
};

// "Odrážky a číslování": none, bullets of three kinds, numbers of five kinds (the QTextListFormat styles).
class TkoRichEditorListDialog : public TkoRichEditorDialog
{
    Q_OBJECT

public:
    explicit TkoRichEditorListDialog(QWidget *aParent);
    QComboBox *dtStyle() const { return m_style; }

private:
    QComboBox *m_style;
};

// "Vložit symbol": a font and a grid of its characters; the chosen one is inserted in that font.
class TkoRichEditorSymbolDialog : public TkoRichEditorDialog
{
    Q_OBJECT

public:
    explicit TkoRichEditorSymbolDialog(QWidget *aParent);
    QFontComboBox *dtFont() const { return m_font; }
    QTableWidget *gridSymbols() const { return m_grid; }
    // The chosen character, or an empty text.
    QString Symbol() const;
    // Chooses the character (when the grid shows it).
    bool SelectSymbol(QChar aSymbol);

private:
    QFontComboBox *m_font;
    QTableWidget *m_grid;
};

// "Editovat odkaz": the shown text and the address.
class TkoRichEditorLinkDialog : public TkoRichEditorDialog
{
    Q_OBJECT

public:
    explicit TkoRichEditorLinkDialog(QWidget *aParent);
    QLineEdit *dtText() const { return m_text; }
    QLineEdit *dtAddress() const { return m_address; }

private:
    QLineEdit *m_text;
    QLineEdit *m_address;
};

// "RTF-Code": the text as RTF, editable; OK reads it back.
class TkoRichEditorRtfDialog : public TkoRichEditorDialog
{
    Q_OBJECT

public:
    explicit TkoRichEditorRtfDialog(QWidget *aParent);
    QPlainTextEdit *dtRtf() const { return m_rtf; }

private:
    QPlainTextEdit *m_rtf;
};
