/*
 * Builds the rich-text editor's small modal dialogs: table, paragraph, list, symbol, link and RTF
 * code. Each derives from TkoRichEditorDialog, which lays out a form over OK and Cancel buttons;
 * the derived constructors add their fields to that form and expose them through accessors, so
 * callers fill and read the widgets themselves. Callers show a dialog through
 * koRunRichEditorDialog rather than exec(), and koSetRichEditorDialogRunner can replace that step
 * with any function that takes the dialog and returns a result code. The symbol dialog also
 * answers which character is chosen and can preselect one.
 */
#include "frmTextAndMediaRichEditorDialogs.h"

#include "koTextAndMediaResUnit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextListFormat>
#include <QVBoxLayout>

namespace {

// A function-local static holds the runner, so it exists from its first use and is shared by
// koRunRichEditorDialog and koSetRichEditorDialogRunner. It starts empty, which makes dialogs run
// through exec().
TkoRichEditorDialogRunner &runner()
{
    static TkoRichEditorDialogRunner current;
    return current;
}

QString tr8(const char *aText)
{
    return QString::fromUtf8(aText);
}

// Makes a point-valued field running from aMinimum to 1000 with one decimal and a " pt" suffix.
// The object name is what lets the box be found by name later.
QDoubleSpinBox *pointsBox(const char *aName, QWidget *aParent, double aMinimum = 0)
{
    auto *box = new QDoubleSpinBox(aParent);
    box->setObjectName(QString::fromLatin1(aName));
    box->setRange(aMinimum, 1000);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" pt"));
    return box;
}

// The characters the symbol grid offers: Latin with its accents, Greek, arrows, mathematical operators,
// geometric shapes and dingbats.
QList<QChar> symbolCharacters()
{
    QList<QChar> characters;
    const std::pair<char16_t, char16_t> ranges[] = {
        {0x21, 0x7E}, {0xA1, 0x17F}, {0x391, 0x3C9}, {0x2010, 0x2044}, {0x2190, 0x21FF},
        {0x2200, 0x22FF}, {0x25A0, 0x25FF}, {0x2600, 0x266F}, {0x2700, 0x27BF},
    };
    // Each range is walked inclusively, and QChar::isPrint drops codes that have no printable
    // glyph, so the grid holds fewer cells than the ranges span.
    for (const auto &[first, last] : ranges) {
        for (char16_t c = first; c <= last; ++c) {
            if (QChar(c).isPrint())
                characters.append(QChar(c));
        }
    }
    return characters;
}

} // namespace

// A null dialog gives Rejected without reaching the runner. A runner that is set takes over
// completely, and its return value stands in for exec()'s result.
int koRunRichEditorDialog(QDialog *aDialog)
{
    if (!aDialog)
        return QDialog::Rejected;
    if (runner())
        return runner()(aDialog);
    return aDialog->exec();
}

// The previous runner is handed back so that a caller can restore it later; setting an empty
// runner brings back plain exec().
TkoRichEditorDialogRunner koSetRichEditorDialogRunner(TkoRichEditorDialogRunner aRunner)
{
    TkoRichEditorDialogRunner previous = std::move(runner());
    runner() = std::move(aRunner);
    return previous;
}

// The form is added with stretch 1 so that extra height goes to the fields and the button row
// stays at the bottom. Marking OK as the default lets Enter accept the dialog.
TkoRichEditorDialog::TkoRichEditorDialog(const QString &aCaption, QWidget *aParent)
    : QDialog(aParent)
{
    setWindowTitle(aCaption);
    auto *layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    layout->addLayout(m_form, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(tr8(_STR_TAM_OK), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr8(_STR_TAM_Cancel), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// When aCreate is false the row and column boxes are hidden and left out of the form, but they are
// still created, so dtRows() and dtColumns() never return null.
TkoRichEditorTableDialog::TkoRichEditorTableDialog(bool aCreate, QWidget *aParent)
    : TkoRichEditorDialog(tr8(aCreate ? _STR_RE_CreateTable : _STR_RE_TableSettings), aParent)
{
    m_rows = new QSpinBox(this);
    m_rows->setObjectName(QStringLiteral("dtRows"));
    // Rows may run from 1 to 500 and columns from 1 to 63, and both start at 3.
    m_rows->setRange(1, 500);
    m_rows->setValue(3);
    m_columns = new QSpinBox(this);
    m_columns->setObjectName(QStringLiteral("dtColumns"));
    m_columns->setRange(1, 63);
    m_columns->setValue(3);
    m_border = new QComboBox(this);
    m_border->setObjectName(QStringLiteral("dtBorder"));
    // The item order gives "all" index 0 and "none" index 1.
    m_border->addItems({tr8(_STR_RE_BorderAll), tr8(_STR_RE_BorderNone)});
    m_padding = pointsBox("dtPadding", this);
    // The 2 pt default matches the cell padding that InsertTable in koRichEditorCommands gives new
    // tables.
    m_padding->setValue(2);
    if (aCreate) {
        Form()->addRow(tr8(_STR_RE_Rows), m_rows);
        Form()->addRow(tr8(_STR_RE_Columns), m_columns);
    } else {
        m_rows->hide();
        m_columns->hide();
    }
    Form()->addRow(tr8(_STR_RE_BordersLabel), m_border);
    Form()->addRow(tr8(_STR_RE_CellPadding), m_padding);
}

TkoRichEditorParagraphDialog::TkoRichEditorParagraphDialog(QWidget *aParent)
    : TkoRichEditorDialog(tr8(_STR_RE_Paragraph), aParent)
{
    m_alignment = new QComboBox(this);
    m_alignment->setObjectName(QStringLiteral("dtAlignment"));
    // Each item's data holds the Qt alignment flag as an int, so callers read the choice from
    // currentData rather than from its index.
    m_alignment->addItem(tr8(_STR_RE_AlignLeft), int(Qt::AlignLeft));
    m_alignment->addItem(tr8(_STR_RE_AlignCenter), int(Qt::AlignHCenter));
    m_alignment->addItem(tr8(_STR_RE_AlignRight), int(Qt::AlignRight));
    m_alignment->addItem(tr8(_STR_RE_AlignJustify), int(Qt::AlignJustify));
    m_left = pointsBox("dtLeft", this);
    m_right = pointsBox("dtRight", this);
    // The first-line indent alone may go down to -1000, which allows a hanging indent; the other
    // boxes stop at 0.
    m_first = pointsBox("dtFirst", this, -1000);
    m_before = pointsBox("dtBefore", this);
    m_after = pointsBox("dtAfter", this);
    Form()->addRow(tr8(_STR_RE_Alignment), m_alignment);
    Form()->addRow(tr8(_STR_RE_IndentLeft), m_left);
    Form()->addRow(tr8(_STR_RE_IndentRight), m_right);
    Form()->addRow(tr8(_STR_RE_IndentFirst), m_first);
    Form()->addRow(tr8(_STR_RE_SpaceBefore), m_before);
    Form()->addRow(tr8(_STR_RE_SpaceAfter), m_after);
}

TkoRichEditorListDialog::TkoRichEditorListDialog(QWidget *aParent)
    : TkoRichEditorDialog(tr8(_STR_RE_BulletsAndNumbering), aParent)
{
    m_style = new QComboBox(this);
    m_style->setObjectName(QStringLiteral("dtStyle"));
    // The nine entries map captions to QTextListFormat styles, and "none" maps to
    // ListStyleUndefined. Each style is stored as the item's data.
    const std::pair<const char *, QTextListFormat::Style> styles[] = {
        {_STR_RE_ListNone, QTextListFormat::ListStyleUndefined},
        {_STR_RE_ListDisc, QTextListFormat::ListDisc},
        {_STR_RE_ListCircle, QTextListFormat::ListCircle},
        {_STR_RE_ListSquare, QTextListFormat::ListSquare},
        {_STR_RE_ListDecimal, QTextListFormat::ListDecimal},
        {_STR_RE_ListLowerAlpha, QTextListFormat::ListLowerAlpha},
        {_STR_RE_ListUpperAlpha, QTextListFormat::ListUpperAlpha},
        {_STR_RE_ListLowerRoman, QTextListFormat::ListLowerRoman},
        {_STR_RE_ListUpperRoman, QTextListFormat::ListUpperRoman},
    };
    for (const auto &[caption, style] : styles)
        m_style->addItem(tr8(caption), int(style));
    Form()->addRow(tr8(_STR_RE_ListStyle), m_style);
}

TkoRichEditorSymbolDialog::TkoRichEditorSymbolDialog(QWidget *aParent)
    : TkoRichEditorDialog(tr8(_STR_RE_InsertSymbol), aParent)
{
    m_font = new QFontComboBox(this);
    m_font->setObjectName(QStringLiteral("dtFont"));
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("gridSymbols"));
    const QList<QChar> characters = symbolCharacters();
    constexpr int Columns = 16;
    m_grid->setColumnCount(Columns);
    // The row count rounds up. For example, 100 characters give (100 + 15) / 16 = 7 rows, and only
    // the first 4 cells of the last row get items.
    m_grid->setRowCount(int((characters.size() + Columns - 1) / Columns));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setDefaultSectionSize(28);
    m_grid->verticalHeader()->setDefaultSectionSize(28);
    // Cells cannot be edited, and only one can be selected at a time.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < characters.size(); ++i) {
        auto *item = new QTableWidgetItem(QString(characters[i]));
        item->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(i / Columns, i % Columns, item);
    }
    // Sixteen columns of 28 pixels plus 24 pixels of room make a minimum width of 472.
    m_grid->setMinimumSize(Columns * 28 + 24, 300);
    // Shows the grid in the chosen family at a fixed 12 points, whatever size the combo reports.
    // It is also called once directly, because the signal does not fire for the font the combo
    // starts with.
    auto showFont = [this](const QFont &aFont) {
        QFont shown = aFont;
        shown.setPointSize(12);
        m_grid->setFont(shown);
    };
    connect(m_font, &QFontComboBox::currentFontChanged, this, showFont);
    showFont(m_font->currentFont());
    // A double-click on a cell accepts the dialog, so the double-clicked cell is the one Symbol()
    // reads.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    Form()->addRow(tr8(_STR_RE_FontLabel), m_font);
    Form()->addRow(m_grid);
}

// The item must be selected as well as current. Cells past the last character have no item, and a
// current item that is not selected also gives an empty string.
QString TkoRichEditorSymbolDialog::Symbol() const
{
    const QTableWidgetItem *item = m_grid->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// Looks for a cell whose text is exactly aSymbol and returns false if there is none. In this
// single-selection grid, setCurrentItem also selects the cell, so Symbol() then returns it.
bool TkoRichEditorSymbolDialog::SelectSymbol(QChar aSymbol)
{
    const QList<QTableWidgetItem *> found = m_grid->findItems(QString(aSymbol), Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    m_grid->setCurrentItem(found.first());
    return true;
}

TkoRichEditorLinkDialog::TkoRichEditorLinkDialog(QWidget *aParent)
    : TkoRichEditorDialog(tr8(_STR_RE_EditLink), aParent)
{
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("dtText"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("dtAddress"));
    m_address->setMinimumWidth(320);
    Form()->addRow(tr8(_STR_RE_LinkText), m_text);
    Form()->addRow(tr8(_STR_RE_LinkAddress), m_address);
}

// Lines do not wrap and the text is set in a 9-point monospace font, so each line of the RTF code
// stays on one row. The editor is added without a label, so it spans the whole form.
TkoRichEditorRtfDialog::TkoRichEditorRtfDialog(QWidget *aParent)
    : TkoRichEditorDialog(tr8(_STR_RE_RtfCode), aParent)
{
    m_rtf = new QPlainTextEdit(this);
    m_rtf->setObjectName(QStringLiteral("dtRtf"));
    m_rtf->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_rtf->setFont(QFont(QStringLiteral("Monospace"), 9));
    m_rtf->setMinimumSize(640, 420);
    Form()->addRow(m_rtf);
}
