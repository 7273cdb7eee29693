/*
 * Builds the rich text editor dialog from three parts: a header, a QMainWindow that sits inside
 * the dialog as a plain widget and holds the menu bar, the tool bars and the RichText control, and
 * an OK/Cancel panel. Every command is a named QAction kept in m_actions. BuildActions creates
 * them before BuildMenus and BuildToolBars look them up by name, so that order is required. The
 * document is laid out for a shared paint device chosen by zoom, and RTF goes in and out through
 * SetAsString and GetAsString. The bar layout is restored on each show and stored in done under
 * the form saver's key.
 */
#include "frmTextAndMediaRichEditor.h"

#include "frmTextAndMediaRichEditorDialogs.h"
#include "frmTextAndMediaRichEditorSettings.h"
#include "koRichEditorCommands.h"
#include "koTextAndMediaResUnit.h"
#include "koTextAndMediaUnit.h"

#include <koApplicationServices.h>
#include <koButtons.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koGuard.h>
#include <koLoadable.h>
#include <koPanel.h>
#include <koInnerRichMemo.h>
#include <koRichMemo.h>
#include <koRichTextClipboard.h>
#include <koRtfReader.h>
#include <koRtfWriter.h>
#include <koSettingsStore.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Captions are read as UTF-8 bytes as they stand, and no translation lookup happens here.
QString tr8(const char *aText)
{
    return QString::fromUtf8(aText);
}

// This is the object name of the embedded main window and also the suffix of the settings key
// under which LoadBarLayout and SaveBarLayout keep its bar layout.
constexpr char BarManagerName[] = "dxBarManager";
// Zoom is in percent. Each zoom command moves it by this step, and SetZoom clamps the result to
// the range below. So from 30, one ZoomOut gives 20, and the next one asks for 10 and stays at 20.
constexpr int ZoomStep = 10;
constexpr int ZoomMinimum = 20;
constexpr int ZoomMaximum = 500;

// Used as the dialog's font, and as the document's default font both in the constructor and after
// each SetAsString.
QFont editorFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

// Standard icons come from the widget's current style, so they follow whichever style is in use.
QIcon icon(const QWidget *aWidget, QStyle::StandardPixmap aPixmap)
{
    return aWidget->style()->standardIcon(aPixmap);
}

// A tool bar icon drawn as its letter, for the character formats that the style has no icon for.
QIcon letterIcon(const QString &aText, const QFont &aFont)
{
    // The letter is drawn on a transparent 20x20 pixmap, so the tool bar background shows around
    // it. The 16x16 tool bars scale the icon down.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(aFont);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, aText);
    return QIcon(pixmap);
}

// A border command's icon: the cell grid dotted, the lines the command draws solid.
QIcon borderIcon(bool aOuter, bool aInner, const char *aSides)
{
    // Lines lie on fixed coordinates in a 16x16 pixmap: the outer edges at 1 and 14 and the inner
    // cross at 7.5. The grid therefore reads as a table of 2x2 cells.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QLineF top(1, 1, 14, 1), bottom(1, 14, 14, 14), left(1, 1, 1, 14), right(14, 1, 14, 14);
    const QLineF across(1, 7.5, 14, 7.5), down(7.5, 1, 7.5, 14);
    painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    for (const QLineF &line : {top, bottom, left, right, across, down})
        painter.drawLine(line);
    // Solid lines are drawn over the dotted grid. aOuter draws all four edges whatever aSides
    // holds, and aSides names single edges with 't', 'b', 'l' and 'r'.
    painter.setPen(QPen(Qt::black, 1.5));
    const QString sides = QString::fromLatin1(aSides);
    if (aOuter || sides.contains(u't'))
        painter.drawLine(top);
    if (aOuter || sides.contains(u'b'))
        painter.drawLine(bottom);
    if (aOuter || sides.contains(u'l'))
        painter.drawLine(left);
    if (aOuter || sides.contains(u'r'))
        painter.drawLine(right);
    if (aInner) {
        painter.drawLine(across);
        painter.drawLine(down);
    }
    painter.end();
    return QIcon(pixmap);
}

// Finds an icon by action name. The four character styles get their letter drawn in that style,
// the border commands get a drawn grid, the other listed names get a glyph, and any other name
// gets a null icon. AddAction sets that null icon, and BuildActions replaces it with a style icon
// for the file and edit commands.
QIcon formatIcon(const char *aName)
{
    QFont font(QStringLiteral("DejaVu Sans"), 10);
    const QString name = QString::fromLatin1(aName);
    if (name == QLatin1String("actBold")) {
        font.setBold(true);
        return letterIcon(QStringLiteral("B"), font);
    }
    if (name == QLatin1String("actItalic")) {
        font.setItalic(true);
        return letterIcon(QStringLiteral("I"), font);
    }
    if (name == QLatin1String("actUnderline")) {
        font.setUnderline(true);
        return letterIcon(QStringLiteral("U"), font);
    }
    if (name == QLatin1String("actStrike")) {
        font.setStrikeOut(true);
        return letterIcon(QStringLiteral("S"), font);
    }
    // Each border command's picture: Outer draws all four edges, Inner draws the middle cross, and
    // Sides draws single edges. For example, actBorderBottom draws only the bottom line over the
    // dotted grid, and actBorderNone leaves just the dots.
    const struct
    {
        const char *Name;
        bool Outer;
        bool Inner;
        const char *Sides;
    } borders[] = {
        {"actBorderAll", true, true, ""},     {"actBorderNone", false, false, ""}, {"actBorderOuter", true, false, ""},
        {"actBorderInner", false, true, ""},  {"actBorderBottom", false, false, "b"}, {"actBorderLeft", false, false, "l"},
        {"actBorderRight", false, false, "r"}, {"actBorderTop", false, false, "t"},
    };
    for (const auto &border : borders) {
        if (name == QLatin1String(border.Name))
            return borderIcon(border.Outer, border.Inner, border.Sides);
    }
    // Glyph icons for the other commands, drawn in the plain font set up above. Lookup is by exact
    // name, and the first match wins.
    const std::pair<const char *, const char *> letters[] = {
        {"actSubscript", "x₂"}, {"actSuperscript", "x²"}, {"actAlignLeft", "⇤"}, {"actAlignCenter", "↔"},
        {"actAlignRight", "⇥"}, {"actAlignJustify", "☰"}, {"actBullets", "•"}, {"actNumbering", "1."},
        {"actIndentLess", "⇠"}, {"actIndentMore", "⇢"}, {"actCreateTable", "▦"}, {"actInsertColumn", "+|"},
        {"actInsertRow", "+―"}, {"actSelectColumn", "▥"}, {"actSelectRow", "▤"}, {"actDeleteColumn", "−|"},
        {"actDeleteRow", "−―"}, {"actMergeCells", "⊞"}, {"actSplitCells", "⊟"}, {"actBorderAll", "╬"},
        {"actBorderNone", "∅"}, {"actBorderOuter", "□"}, {"actBorderInner", "┼"}, {"actBorderBottom", "▁"},
        {"actBorderLeft", "▏"}, {"actBorderRight", "▕"}, {"actBorderTop", "▔"}, {"actFormattingMarks", "¶"},
        {"actZoomIn", "+"}, {"actZoomOut", "−"}, {"actInsertSymbol", "Ω"}, {"actInsertShape", "■"},
        {"actEditLink", "↗"}, {"actRtfCode", "{}"}, {"actColors", "A"},
    };
    for (const auto &[action, letter] : letters) {
        if (name == QLatin1String(action))
            return letterIcon(QString::fromUtf8(letter), font);
    }
    return {};
}

// The paint device that the document is laid out for: the screen's resolution times the zoom, so that every
// length in points (fonts, pictures, indents) grows with it.
class ZoomDevice : public QPaintDevice
{
public:
    // Zoom is a percentage of 96 dpi, rounded: 100 gives 96, 150 gives 144, and the minimum of 20
    // gives 19.2, rounded to 19.
    explicit ZoomDevice(int aZoom)
        : m_dpi(qRound(96.0 * aZoom / 100.0))
    {
    }
    // There is no engine: nothing paints on this device, and the document layout only asks it for
    // metrics.
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric aMetric) const override
    {
        switch (aMetric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        // The size is reported as 10000 pixels each way; the scaling of the layout comes from the
        // dpi values above.
        case PdmWidth:
        case PdmHeight:
            return 10000;
        // Millimetres matching 10000 pixels at this dpi. At 96 dpi, 10000*254/960 gives 2645 with
        // integer division.
        case PdmWidthMM:
        case PdmHeightMM:
            return 10000 * 254 / (10 * m_dpi);
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        // devicePixelRatioFScale is the fixed scale that stands for a ratio of 1, so this agrees
        // with PdmDevicePixelRatio.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    int m_dpi;
};

// Looks up the device for a zoom value, or creates it. Callers pass only the zoom that SetZoom has
// clamped, so the keys stay within 20 to 500. Devices are never deleted, so the pointer given to
// setPaintDevice stays valid when the zoom changes.
ZoomDevice *zoomDevice(int aZoom)
{
    // One device per zoom step lives for the process; the document layout keeps a plain pointer to it.
    static QHash<int, ZoomDevice *> devices;
    // Taking a reference inserts a null entry for a new zoom, and the next line fills it.
    ZoomDevice *&device = devices[aZoom];
    if (!device)
        device = new ZoomDevice(aZoom);
    return device;
}

// The text control of the window: it draws the grid of tables that have no borders as dotted lines while the
// grid is shown, so that their cells can be seen while editing (the lines are not part of the text).
class RichText : public QTextEdit
{
public:
    explicit RichText(QWidget *aParent)
        : QTextEdit(aParent)
    {
    }

    // Set by ToggleGrid in the window; paintEvent reads it on every repaint.
    bool GridShown = true;

protected:
    // Copy and paste carry RTF, so pictures go with their bytes (koRichTextClipboard.h).
    QMimeData *createMimeDataFromSelection() const override
    {
        // The base class builds its data first and hands it to koRichTextClipboard, whose result
        // is what gets offered. The unique_ptr deletes the base object once SelectionData returns.
        const std::unique_ptr<QMimeData> made(QTextEdit::createMimeDataFromSelection());
        return koRichTextClipboard::SelectionData(*made, textCursor());
    }

    bool canInsertFromMimeData(const QMimeData *aSource) const override
    {
        // Accepts whatever koRichTextClipboard can insert, and otherwise whatever the base class
        // would accept.
        return koRichTextClipboard::CanInsert(*aSource) || QTextEdit::canInsertFromMimeData(aSource);
    }

    void insertFromMimeData(const QMimeData *aSource) override
    {
        // Inserts at a copy of the caret and puts that copy back afterwards, so the caret takes
        // the position InsertAt leaves. When InsertAt declines, the base class pastes as usual.
        QTextCursor cursor = textCursor();
        if (!koRichTextClipboard::InsertAt(cursor, *aSource))
            return QTextEdit::insertFromMimeData(aSource);
        setTextCursor(cursor);
    }

    void paintEvent(QPaintEvent *aEvent) override
    {
        // The text is painted first, so the dotted lines lie over it.
        QTextEdit::paintEvent(aEvent);
        if (!GridShown)
            return;
        QPainter painter(viewport());
        // Layout rectangles are in document coordinates; shifting by the scroll values maps them
        // onto the viewport.
        painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        painter.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
        drawGrids(painter, document()->rootFrame());
    }

private:
    void drawGrids(QPainter &aPainter, QTextFrame *aFrame)
    {
        // Recurses through nested frames so that tables inside cells are found too. Only tables
        // with a border width of 0 or less get a grid.
        for (QTextFrame *child : aFrame->childFrames()) {
            auto *table = qobject_cast<QTextTable *>(child);
            if (table && table->format().border() <= 0)
                drawGrid(aPainter, table);
            drawGrids(aPainter, child);
        }
    }

    // A cell's area: the width its paragraphs are laid out in, the height of its row.
    void drawGrid(QPainter &aPainter, QTextTable *aTable)
    {
        QAbstractTextDocumentLayout *layout = document()->documentLayout();
        const QRectF frame = layout->frameBoundingRect(aTable);
        const qreal padding = aTable->format().cellPadding();
        // rowTop holds one entry per row plus one for the bottom edge. Every entry starts at the
        // table's bottom, and the first is set to the table's top.
        QList<qreal> rowTop(aTable->rows() + 1, frame.bottom());
        rowTop[0] = frame.top();
        // A row's top is the highest first-block top, less padding, among the cells that begin in
        // that row. cellAt returns a spanning cell with its own starting row, so cells reaching
        // down from an earlier row are skipped. A row whose cells all span from above keeps the
        // table's bottom.
        for (int r = 1; r < aTable->rows(); ++r) {
            qreal top = frame.bottom();
            for (int c = 0; c < aTable->columns(); ++c) {
                const QTextTableCell cell = aTable->cellAt(r, c);
                if (cell.row() == r)
                    top = qMin(top, layout->blockBoundingRect(cell.firstCursorPosition().block()).top() - padding);
            }
            rowTop[r] = top;
        }
        // Each cell is drawn once, at its top-left position. Its lower edge is the top of the row
        // after its span, limited to the extra entry. So in a 3-row table, a cell starting at row
        // 1 with rowSpan 2 ends at rowTop[3], the table's bottom.
        for (int r = 0; r < aTable->rows(); ++r) {
            for (int c = 0; c < aTable->columns(); ++c) {
                const QTextTableCell cell = aTable->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                // The width comes from the first block's rectangle, widened by the padding on both
                // sides.
                const QRectF block = layout->blockBoundingRect(cell.firstCursorPosition().block());
                const QRectF area(QPointF(block.left() - padding, rowTop[r]),
                                  QPointF(block.right() + padding, rowTop[qMin(r + cell.rowSpan(), aTable->rows())]));
                aPainter.drawRect(area);
            }
        }
    }
};

} // namespace

// Order matters here. The actions must exist before the menus and tool bars look them up, and the
// zoom label must exist before SetZoom writes to it. The form saver is created last, just before
// the form is placed.
TfrmTextAndMediaRichEditor::TfrmTextAndMediaRichEditor(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmTextAndMediaRichEditor"));
    setWindowTitle(tr8(_STR_TAM_DateEditCaption));
    setFont(editorFont());
    resize(900, 640);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new TkoFormHeader(this);
    m_header->SetHeaderCaption(tr8(_STR_TAM_EditorHeader));
    m_header->SetHeaderPicture(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(24, 24).toImage());
    layout->addWidget(m_header);

    m_bars = new QMainWindow(this);
    // A main window is always made a window of its own; here it is the part of the dialog that holds the bars.
    m_bars->setWindowFlags(Qt::Widget);
    m_bars->setObjectName(QString::fromLatin1(BarManagerName));
    m_editor = new RichText(m_bars);
    m_editor->setObjectName(QStringLiteral("WPRichText"));
    m_editor->setAcceptRichText(true);
    m_editor->document()->setDefaultFont(editorFont());
    // The text has no context menu of its own: eventFilter takes right clicks on the viewport and
    // shows the picture menu instead.
    m_editor->setContextMenuPolicy(Qt::NoContextMenu);
    // The filter on the editor handles keys, and the filter on its viewport handles mouse presses.
    m_editor->installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);
    m_bars->setCentralWidget(m_editor);
    layout->addWidget(m_bars, 1);

    auto *buttonPanel = new TkoPanel(this);
    auto *buttons = new QHBoxLayout(buttonPanel);
    buttons->setContentsMargins(8, 6, 8, 8);
    buttons->addStretch(1);
    auto *ok = new TkoButton(tr8(_STR_TAM_OK), buttonPanel);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setToolTip(tr8(_STR_TAM_OKHint));
    // Neither button is auto-default, so neither becomes the default button when it takes focus.
    // Ctrl+Enter in the text accepts through eventFilter.
    ok->setAutoDefault(false);
    auto *cancel = new TkoButton(tr8(_STR_TAM_Cancel), buttonPanel);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addWidget(buttonPanel);
    setTabOrder(m_editor, ok);
    setTabOrder(ok, cancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    BuildActions();
    BuildMenus();
    BuildToolBars();
    // Both signals refresh the shown format, so moving the caret without any format change still
    // updates the bars.
    connect(m_editor, &QTextEdit::currentCharFormatChanged, this, [this] { ShowCurrentFormat(); });
    connect(m_editor, &QTextEdit::cursorPositionChanged, this, [this] { ShowCurrentFormat(); });
    // Shows the first format before any signal fires. SetZoom then lays the document out at 100
    // percent and fills the zoom label.
    ShowCurrentFormat();
    SetZoom(100);

    m_saver = new TkoFormSaver(this);
    // The form saver asks for its module through this callback, which always gives koTextAndMedia.
    m_saver->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koTextAndMedia; };
    koFormLoaded(this);
    koPlaceForm(this, m_saver);
}

TfrmTextAndMediaRichEditor::~TfrmTextAndMediaRichEditor() = default;

// Creates a named action owned by the dialog, with the icon from formatIcon, and registers it in
// m_actions under its object name. Action and Connect look it up there by that name.
QAction *TfrmTextAndMediaRichEditor::AddAction(const char *aName, const char *aCaption, const QKeySequence &aKeys,
                                               bool aCheckable)
{
    auto *action = new QAction(tr8(aCaption), this);
    action->setObjectName(QString::fromLatin1(aName));
    action->setShortcut(aKeys);
    action->setCheckable(aCheckable);
    action->setIcon(formatIcon(aName));
    m_actions.insert(action->objectName(), action);
    return action;
}

// Ties a named action, which must already be added, to a member slot. The slot runs inside
// koRunGuarded, so commands wired here all pass through that guard.
void TfrmTextAndMediaRichEditor::Connect(const char *aName, void (TfrmTextAndMediaRichEditor::*aSlot)())
{
    QAction *action = m_actions.value(QString::fromLatin1(aName));
    connect(action, &QAction::triggered, this, [this, aSlot] { koRunGuarded([this, aSlot] { (this->*aSlot)(); }); });
}

// Creates every command and then wires each one; the file and edit commands swap their format icon
// for a style icon. Checkable actions (last argument true) keep a checked state, which toggle
// slots such as ToggleGrid and ToggleFormattingMarks read.
void TfrmTextAndMediaRichEditor::BuildActions()
{
    using K = QKeySequence;
    AddAction("actNew", _STR_RE_New)->setIcon(icon(this, QStyle::SP_FileIcon));
    AddAction("actOpen", _STR_RE_Open, K(Qt::CTRL | Qt::Key_O))->setIcon(icon(this, QStyle::SP_DialogOpenButton));
    AddAction("actSave", _STR_RE_Save, K(Qt::CTRL | Qt::Key_S))->setIcon(icon(this, QStyle::SP_DialogSaveButton));
    AddAction("actPrint", _STR_RE_Print, K(Qt::CTRL | Qt::Key_P))->setIcon(icon(this, QStyle::SP_FileDialogDetailedView));
    AddAction("actPrintPreview", _STR_RE_PrintPreview)->setIcon(icon(this, QStyle::SP_FileDialogContentsView));
    AddAction("actOK", _STR_RE_OK);
    AddAction("actCancel", _STR_RE_Cancel);
    AddAction("actUndo", _STR_RE_Undo, K(Qt::CTRL | Qt::Key_Z))->setIcon(icon(this, QStyle::SP_ArrowBack));
    AddAction("actRedo", _STR_RE_Redo, K(Qt::CTRL | Qt::Key_R))->setIcon(icon(this, QStyle::SP_ArrowForward));
    AddAction("actSelectAll", _STR_RE_SelectAll, K(Qt::CTRL | Qt::Key_A));
    AddAction("actCopy", _STR_RE_Copy, K(Qt::CTRL | Qt::Key_C));
    AddAction("actCut", _STR_RE_Cut, K(Qt::CTRL | Qt::Key_X));
    AddAction("actPaste", _STR_RE_Paste, K(Qt::CTRL | Qt::Key_V));
    AddAction("actZoomIn", _STR_RE_ZoomIn);
    AddAction("actZoomOut", _STR_RE_ZoomOut);
    AddAction("actEditorSettings", _STR_RE_Settings);
    AddAction("actFont", _STR_RE_Font);
    AddAction("actCentralEuropean", _STR_RE_CentralEuropean, K(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    AddAction("actParagraph", _STR_RE_Paragraph);
    AddAction("actBorders", _STR_RE_Borders);
    AddAction("actBulletsAndNumbering", _STR_RE_BulletsAndNumbering);
    AddAction("actInsertSymbol", _STR_RE_InsertSymbol, K(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    AddAction("actPictureFromFile", _STR_RE_FromFile, K(Qt::CTRL | Qt::ALT | Qt::Key_O));
    AddAction("actPictureFromLibrary", _STR_RE_FromLibrary);
    AddAction("actCreateTable", _STR_RE_CreateTable);
    AddAction("actInsertColumn", _STR_RE_InsertColumn);
    AddAction("actInsertRow", _STR_RE_InsertRow);
    AddAction("actSelectColumn", _STR_RE_SelectColumn);
    AddAction("actSelectRow", _STR_RE_SelectRow);
    AddAction("actDeleteColumn", _STR_RE_DeleteColumn);
    AddAction("actDeleteRow", _STR_RE_DeleteRow);
    AddAction("actMergeCells", _STR_RE_MergeCells);
    AddAction("actSplitCells", _STR_RE_SplitCells);
    AddAction("actTableSettings", _STR_RE_TableSettings);
    // Checked means the grid is hidden; ToggleGrid inverts this into m_gridShown.
    AddAction("actHideGrid", _STR_RE_HideGrid, {}, true);
    AddAction("actBold", _STR_RE_Bold, K(Qt::CTRL | Qt::Key_B), true);
    AddAction("actItalic", _STR_RE_Italic, K(Qt::CTRL | Qt::Key_I), true);
    AddAction("actUnderline", _STR_RE_Underline, K(Qt::CTRL | Qt::Key_U), true);
    AddAction("actStrike", _STR_RE_Strike, {}, true);
    AddAction("actTextColor", _STR_RE_TextColor);
    AddAction("actBackColor", _STR_RE_BackColor);
    AddAction("actParagraphColor", _STR_RE_ParagraphColor);
    AddAction("actSubscript", _STR_RE_Subscript, K(Qt::CTRL | Qt::Key_D), true);
    AddAction("actSuperscript", _STR_RE_Superscript, K(Qt::CTRL | Qt::Key_H), true);
    AddAction("actAlignLeft", _STR_RE_AlignLeft, {}, true);
    AddAction("actAlignCenter", _STR_RE_AlignCenter, {}, true);
    AddAction("actAlignRight", _STR_RE_AlignRight, {}, true);
    AddAction("actAlignJustify", _STR_RE_AlignJustify, {}, true);
    AddAction("actBullets", _STR_RE_Bullets, {}, true);
    AddAction("actNumbering", _STR_RE_Numbering, {}, true);
    AddAction("actIndentLess", _STR_RE_IndentLess);
    AddAction("actIndentMore", _STR_RE_IndentMore);
    AddAction("actBorderAll", _STR_RE_BorderAll);
    AddAction("actBorderNone", _STR_RE_BorderNone);
    AddAction("actBorderOuter", _STR_RE_BorderOuter);
    AddAction("actBorderInner", _STR_RE_BorderInner);
    AddAction("actBorderBottom", _STR_RE_BorderBottom);
    AddAction("actBorderLeft", _STR_RE_BorderLeft);
    AddAction("actBorderRight", _STR_RE_BorderRight);
    AddAction("actBorderTop", _STR_RE_BorderTop);
    AddAction("actFormattingMarks", _STR_RE_FormattingMarks, {}, true);
    AddAction("actInsertShape", _STR_RE_InsertShape);
    AddAction("actEditLink", _STR_RE_EditLink);
    AddAction("actRtfCode", _STR_RE_RtfCode);
    AddAction("actFloating", _STR_RE_Floating, {}, true);
    AddAction("actInLine", _STR_RE_InLine, {}, true);

    Connect("actNew", &TfrmTextAndMediaRichEditor::FileNew);
    Connect("actOpen", &TfrmTextAndMediaRichEditor::FileOpen);
    Connect("actSave", &TfrmTextAndMediaRichEditor::FileSave);
    Connect("actPrint", &TfrmTextAndMediaRichEditor::FilePrint);
    Connect("actPrintPreview", &TfrmTextAndMediaRichEditor::FilePrintPreview);
    // These go straight to the dialog's or the QTextEdit's slots, without koRunGuarded.
    connect(Action(QStringLiteral("actOK")), &QAction::triggered, this, &QDialog::accept);
    connect(Action(QStringLiteral("actCancel")), &QAction::triggered, this, &QDialog::reject);
    connect(Action(QStringLiteral("actUndo")), &QAction::triggered, m_editor, &QTextEdit::undo);
    connect(Action(QStringLiteral("actRedo")), &QAction::triggered, m_editor, &QTextEdit::redo);
    connect(Action(QStringLiteral("actSelectAll")), &QAction::triggered, m_editor, &QTextEdit::selectAll);
    connect(Action(QStringLiteral("actCopy")), &QAction::triggered, m_editor, &QTextEdit::copy);
    connect(Action(QStringLiteral("actCut")), &QAction::triggered, m_editor, &QTextEdit::cut);
    connect(Action(QStringLiteral("actPaste")), &QAction::triggered, m_editor, &QTextEdit::paste);
    Connect("actZoomIn", &TfrmTextAndMediaRichEditor::ZoomIn);
    Connect("actZoomOut", &TfrmTextAndMediaRichEditor::ZoomOut);
    Connect("actEditorSettings", &TfrmTextAndMediaRichEditor::EditorSettings);
    Connect("actFont", &TfrmTextAndMediaRichEditor::ChooseFont);
    Connect("actCentralEuropean", &TfrmTextAndMediaRichEditor::SetCentralEuropean);
    Connect("actParagraph", &TfrmTextAndMediaRichEditor::ParagraphDialog);
    // The Borders entry opens the same table settings as actTableSettings.
    Connect("actBorders", &TfrmTextAndMediaRichEditor::TableSettings);
    Connect("actBulletsAndNumbering", &TfrmTextAndMediaRichEditor::BulletsDialog);
    Connect("actInsertSymbol", &TfrmTextAndMediaRichEditor::InsertSymbol);
    Connect("actPictureFromFile", &TfrmTextAndMediaRichEditor::InsertPictureFromFile);
    Connect("actPictureFromLibrary", &TfrmTextAndMediaRichEditor::InsertPictureFromLibrary);
    Connect("actCreateTable", &TfrmTextAndMediaRichEditor::CreateTable);
    Connect("actTableSettings", &TfrmTextAndMediaRichEditor::TableSettings);
    Connect("actHideGrid", &TfrmTextAndMediaRichEditor::ToggleGrid);
    Connect("actBold", &TfrmTextAndMediaRichEditor::ToggleBold);
    Connect("actItalic", &TfrmTextAndMediaRichEditor::ToggleItalic);
    Connect("actUnderline", &TfrmTextAndMediaRichEditor::ToggleUnderline);
    Connect("actStrike", &TfrmTextAndMediaRichEditor::ToggleStrike);
    Connect("actTextColor", &TfrmTextAndMediaRichEditor::ChooseTextColor);
    Connect("actBackColor", &TfrmTextAndMediaRichEditor::ChooseBackColor);
    Connect("actParagraphColor", &TfrmTextAndMediaRichEditor::ChooseParagraphColor);
    Connect("actSubscript", &TfrmTextAndMediaRichEditor::ToggleSubscript);
    Connect("actSuperscript", &TfrmTextAndMediaRichEditor::ToggleSuperscript);
    Connect("actAlignLeft", &TfrmTextAndMediaRichEditor::AlignLeft);
    Connect("actAlignCenter", &TfrmTextAndMediaRichEditor::AlignCenter);
    Connect("actAlignRight", &TfrmTextAndMediaRichEditor::AlignRight);
    Connect("actAlignJustify", &TfrmTextAndMediaRichEditor::AlignJustify);
    Connect("actBullets", &TfrmTextAndMediaRichEditor::ToggleBullets);
    Connect("actNumbering", &TfrmTextAndMediaRichEditor::ToggleNumbering);
    Connect("actIndentLess", &TfrmTextAndMediaRichEditor::IndentLess);
    Connect("actIndentMore", &TfrmTextAndMediaRichEditor::IndentMore);
    Connect("actFormattingMarks", &TfrmTextAndMediaRichEditor::ToggleFormattingMarks);
    Connect("actInsertShape", &TfrmTextAndMediaRichEditor::InsertShape);
    Connect("actEditLink", &TfrmTextAndMediaRichEditor::EditLink);
    Connect("actRtfCode", &TfrmTextAndMediaRichEditor::ShowRtfCode);
    Connect("actFloating", &TfrmTextAndMediaRichEditor::PictureFloating);
    Connect("actInLine", &TfrmTextAndMediaRichEditor::PictureInLine);
    // The table edits share one handler. Each function takes the caret cursor and returns a bool,
    // and it is passed with the function to TableCommand inside koRunGuarded.
    const std::pair<const char *, bool (*)(QTextCursor &)> tableCommands[] = {
        {"actInsertColumn", &koRichEditorCommands::InsertColumn}, {"actInsertRow", &koRichEditorCommands::InsertRow},
        {"actSelectColumn", &koRichEditorCommands::SelectColumn}, {"actSelectRow", &koRichEditorCommands::SelectRow},
        {"actDeleteColumn", &koRichEditorCommands::DeleteColumn}, {"actDeleteRow", &koRichEditorCommands::DeleteRow},
        {"actMergeCells", &koRichEditorCommands::MergeCells}, {"actSplitCells", &koRichEditorCommands::SplitCells},
    };
    for (const auto &[name, command] : tableCommands) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this,
                [this, command] { koRunGuarded([this, command] { TableCommand(command); }); });
    }
    // The stored text keeps a table's grid whole or not at all, so every line command shows all of it.
    for (const char *name : {"actBorderAll", "actBorderOuter", "actBorderInner", "actBorderBottom", "actBorderLeft",
                             "actBorderRight", "actBorderTop"}) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this,
                [this] { koRunGuarded([this] { TableBorders(true); }); });
    }
    // actBorderNone is the only border command that passes false.
    connect(Action(QStringLiteral("actBorderNone")), &QAction::triggered, this,
            [this] { koRunGuarded([this] { TableBorders(false); }); });
}

// In each list a null name adds a separator. Names are looked up through Action, so each one must
// have been added in BuildActions.
void TfrmTextAndMediaRichEditor::BuildMenus()
{
    QMenuBar *bar = m_bars->menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    bar->setAccessibleName(tr8(_STR_RE_MainMenu));
    auto add = [this](QMenu *aMenu, std::initializer_list<const char *> aNames) {
        for (const char *name : aNames) {
            if (!name)
                aMenu->addSeparator();
            else
                aMenu->addAction(Action(QString::fromLatin1(name)));
        }
    };
    QMenu *file = bar->addMenu(tr8(_STR_RE_File));
    add(file, {"actNew", "actOpen", "actSave", nullptr, "actPrint", "actPrintPreview", nullptr, "actOK", "actCancel"});
    QMenu *edit = bar->addMenu(tr8(_STR_RE_Edit));
    add(edit, {"actUndo", "actRedo", nullptr, "actSelectAll", "actCopy", "actCut", "actPaste", nullptr, "actZoomIn",
               "actZoomOut", nullptr, "actEditorSettings"});
    QMenu *format = bar->addMenu(tr8(_STR_RE_Format));
    add(format, {"actFont", "actCentralEuropean", "actParagraph", "actBorders", "actBulletsAndNumbering"});
    QMenu *insert = bar->addMenu(tr8(_STR_RE_Insert));
    add(insert, {"actInsertSymbol"});
    // The picture submenu is named so that BuildToolBars can find it again for the picture button.
    QMenu *picture = insert->addMenu(tr8(_STR_RE_InsertPicture));
    picture->setObjectName(QStringLiteral("mnuInsertPicture"));
    add(picture, {"actPictureFromFile", "actPictureFromLibrary"});
    QMenu *table = bar->addMenu(tr8(_STR_RE_Table));
    add(table, {"actCreateTable", nullptr, "actInsertColumn", "actInsertRow", "actSelectColumn", "actSelectRow",
                "actDeleteColumn", "actDeleteRow", nullptr, "actMergeCells", "actSplitCells", nullptr,
                "actTableSettings", "actHideGrid"});
    // The picture menu is not on the menu bar; eventFilter pops it up on a right click over a
    // picture.
    m_pictureMenu = new QMenu(this);
    m_pictureMenu->setObjectName(QStringLiteral("mnuPicture"));
    add(m_pictureMenu, {"actFloating", "actInLine"});
}

void TfrmTextAndMediaRichEditor::BuildToolBars()
{
    // Adds a named tool bar with 16x16 icons, where nullptr stands for a separator. QMainWindow's
    // saveState and restoreState match bars by these object names, so renaming a bar loses its
    // stored place.
    auto bar = [this](const char *aName, const char *aCaption, std::initializer_list<const char *> aNames) {
        QToolBar *toolBar = m_bars->addToolBar(tr8(aCaption));
        toolBar->setObjectName(QString::fromLatin1(aName));
        toolBar->setIconSize(QSize(16, 16));
        for (const char *name : aNames) {
            if (!name)
                toolBar->addSeparator();
            else
                toolBar->addAction(Action(QString::fromLatin1(name)));
        }
        return toolBar;
    };
    bar("tbFile", _STR_RE_File, {"actNew", "actOpen", "actSave", "actPrint"});
    QToolBar *edit = bar("tbEdit", _STR_RE_Edit, {"actSelectAll", "actCopy", "actCut", "actPaste", "actUndo", "actRedo",
                                                  "actFormattingMarks", "actZoomIn"});
    // The zoom label sits between the zoom-in and zoom-out buttons, and SetZoom writes the
    // percentage into it.
    m_zoomLabel = new QLabel(edit);
    m_zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    m_zoomLabel->setMinimumWidth(40);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    edit->addWidget(m_zoomLabel);
    for (const char *name : {"actZoomOut", "actInsertSymbol"})
        edit->addAction(Action(QString::fromLatin1(name)));
    auto *pictureButton = new QToolButton(edit);
    pictureButton->setObjectName(QStringLiteral("btnInsertPicture"));
    pictureButton->setText(tr8(_STR_RE_InsertPicture));
    pictureButton->setToolTip(tr8(_STR_RE_InsertPicture));
    pictureButton->setIcon(icon(this, QStyle::SP_DirIcon));
    pictureButton->setPopupMode(QToolButton::InstantPopup);
    // Reuses the menu bar's picture submenu rather than a copy, so the menu and the button offer
    // the same actions. BuildMenus must run first, or findChild finds nothing and the button has
    // no menu.
    pictureButton->setMenu(m_bars->menuBar()->findChild<QMenu *>(QStringLiteral("mnuInsertPicture")));
    edit->addWidget(pictureButton);
    for (const char *name : {"actInsertShape", "actEditLink", "actRtfCode"})
        edit->addAction(Action(QString::fromLatin1(name)));
    // Bars added after a break start a new row.
    m_bars->addToolBarBreak();

    QToolBar *font = m_bars->addToolBar(tr8(_STR_RE_BarFont));
    font->setObjectName(QStringLiteral("tbFont"));
    font->setIconSize(QSize(16, 16));
    m_fontName = new QFontComboBox(font);
    m_fontName->setObjectName(QStringLiteral("cbFontName"));
    m_fontName->setToolTip(tr8(_STR_RE_FontName));
    m_fontName->setMaximumWidth(180);
    font->addWidget(m_fontName);
    m_fontSize = new QComboBox(font);
    m_fontSize->setObjectName(QStringLiteral("cbFontSize"));
    m_fontSize->setToolTip(tr8(_STR_RE_FontSize));
    m_fontSize->setEditable(true);
    // Preset point sizes; the box is editable so that other sizes can be typed in.
    for (const int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_fontSize->addItem(QString::number(size));
    m_fontSize->setMinimumContentsLength(3);
    font->addWidget(m_fontSize);
    for (const char *name : {"actBold", "actItalic", "actUnderline", "actStrike"})
        font->addAction(Action(QString::fromLatin1(name)));
    auto *colors = new QToolButton(font);
    colors->setObjectName(QStringLiteral("btnColors"));
    colors->setToolTip(tr8(_STR_RE_Colors));
    colors->setText(tr8(_STR_RE_Colors));
    colors->setIcon(formatIcon("actColors"));
    colors->setPopupMode(QToolButton::InstantPopup);
    auto *colorMenu = new QMenu(colors);
    for (const char *name : {"actTextColor", "actBackColor", "actParagraphColor"})
        colorMenu->addAction(Action(QString::fromLatin1(name)));
    colors->setMenu(colorMenu);
    font->addWidget(colors);
    for (const char *name : {"actSubscript", "actSuperscript"})
        font->addAction(Action(QString::fromLatin1(name)));
    // The font name and size apply through their own slots, not through the action map, but still
    // inside koRunGuarded.
    connect(m_fontName, &QFontComboBox::currentFontChanged, this, [this] { koRunGuarded([this] { ApplyFontName(); }); });
    connect(m_fontSize, &QComboBox::textActivated, this, [this] { koRunGuarded([this] { ApplyFontSize(); }); });

    bar("tbParagraph", _STR_RE_Paragraph, {"actAlignLeft", "actAlignCenter", "actAlignRight", "actAlignJustify",
                                           nullptr, "actBullets", "actNumbering", "actIndentLess", "actIndentMore"});
    m_bars->addToolBarBreak();
    bar("tbTable", _STR_RE_Table, {"actCreateTable", "actInsertColumn", "actInsertRow", "actSelectColumn",
                                   "actSelectRow", "actDeleteColumn", "actDeleteRow", "actMergeCells", "actSplitCells"});
    bar("tbBorders", _STR_RE_BarBorders, {"actBorderAll", "actBorderNone", "actBorderOuter", "actBorderInner",
                                          "actBorderBottom", "actBorderLeft", "actBorderRight", "actBorderTop"});
}

// The caret position as a character offset in the document.
int TfrmTextAndMediaRichEditor::GetCPPosition() const
{
    return m_editor->textCursor().position();
}

// Clamps to the valid positions. characterCount includes the final paragraph separator, so the
// last position is characterCount-1. For the text "abc" that is 4-1=3, and -5 becomes 0.
void TfrmTextAndMediaRichEditor::SetCPPosition(int aPosition)
{
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(std::clamp(aPosition, 0, m_editor->document()->characterCount() - 1));
    m_editor->setTextCursor(cursor);
}

// Writes the whole document as RTF bytes; done checks the size of this result against the limit.
QByteArray TfrmTextAndMediaRichEditor::GetAsString() const
{
    return TkoRtfWriter::Write(*m_editor->document());
}

// The family from the caret's format, or the document's default family when that format names
// none.
QString TfrmTextAndMediaRichEditor::GetDefaultFontName() const
{
    const QStringList families = m_editor->currentCharFormat().fontFamilies().toStringList();
    return families.isEmpty() ? m_editor->document()->defaultFont().family() : families.first();
}

// fontPointSize is 0 when the caret's format sets no size, so the default font's size is used
// instead. 10.5 points rounds to 11.
int TfrmTextAndMediaRichEditor::GetDefaultFontSize() const
{
    const qreal size = m_editor->currentCharFormat().fontPointSize();
    return qRound(size > 0 ? size : m_editor->document()->defaultFont().pointSizeF());
}

// Reads the bytes as RTF when TkoRtfReader recognises them, and otherwise as UTF-8 plain text.
// Empty bytes leave an empty document.
void TfrmTextAndMediaRichEditor::SetAsString(const QByteArray &aRtf)
{
    QTextDocument *document = m_editor->document();
    // Cleared first, so the RTF is read into an empty document.
    document->clear();
    if (!aRtf.isEmpty() && TkoRtfReader::IsRtf(aRtf))
        TkoRtfReader::Read(aRtf, *document);
    else if (!aRtf.isEmpty())
        m_editor->setPlainText(QString::fromUtf8(aRtf));
    document->setDefaultFont(editorFont());
    // Loading cannot be undone and does not count as a change, so Escape closes without asking
    // until the user edits.
    document->clearUndoRedoStacks();
    document->setModified(false);
    // Puts the zoom device back and marks the whole new content dirty, so the text is laid out at
    // m_zoom.
    SetZoom(m_zoom);
}

// An empty name does nothing. Otherwise the family is merged into the caret's format, so it
// applies to the selection or to the text typed next.
void TfrmTextAndMediaRichEditor::SetDefaultFontName(const QString &aFontName)
{
    if (aFontName.isEmpty())
        return;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{aFontName});
    m_editor->mergeCurrentCharFormat(format);
}

void TfrmTextAndMediaRichEditor::SetDefaultFontSize(int aFontSize)
{
    // Sizes of 0 or less are ignored.
    if (aFontSize <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(aFontSize);
    m_editor->mergeCurrentCharFormat(format);
}

void TfrmTextAndMediaRichEditor::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // No picture is targeted by the picture menu commands until a new right click records one.
    m_currentObject = -1;
    m_editor->setFocus();
    // The window takes its first focus when it becomes active, after this; the text is to have it.
    QTimer::singleShot(0, m_editor, [this] { m_editor->setFocus(Qt::OtherFocusReason); });
    // Puts back the check mark, inverted from m_gridShown because checked means hidden.
    Action(QStringLiteral("actHideGrid"))->setChecked(!m_gridShown);
    // The bar layout is restored on each show, once the bars exist and the form saver has its key.
    koRunGuarded([this] { LoadBarLayout(); });
}

// Accepting is refused while the RTF is over the size limit: koRichTextTooLarge returns a
// non-empty message, that message is shown, and the dialog stays open. Rejecting skips the check.
// In either case the bar layout is saved before the dialog closes.
void TfrmTextAndMediaRichEditor::done(int aResult)
{
    if (aResult == Accepted) {
        const QString tooLarge = koRichTextTooLarge(GetAsString().size());
        if (!tooLarge.isEmpty()) {
            ShowMessage(tooLarge);
            return;
        }
    }
    koRunGuarded([this] { SaveBarLayout(); });
    QDialog::done(aResult);
}

// A plain Escape asks for confirmation only when the text has changed. The event is accepted
// first, so the base class does not reject the dialog on its own. Other keys go to QDialog.
void TfrmTextAndMediaRichEditor::keyPressEvent(QKeyEvent *aEvent)
{
    if (!koIsPlainEscape(*aEvent)) {
        QDialog::keyPressEvent(aEvent);
        return;
    }
    aEvent->accept();
    koRunGuarded([this] {
        if (!m_editor->document()->isModified()
            || ShowMsgDlg(tr8(_STR_TAM_DateEditCaption), tr8(_STR_RE_DiscardChanges), mtConfirmation, mbYesNo) == mrYes)
            reject();
    });
}

// Reads the saved QMainWindow state under the form saver's key plus BarManagerName. An empty key
// or no stored state leaves the built layout as it is.
void TfrmTextAndMediaRichEditor::LoadBarLayout()
{
    const QString key = m_saver->RegKey();
    if (key.isEmpty())
        return;
    const QByteArray state = TkoSettingsStore().ReadBinary(key + QString::fromLatin1(BarManagerName), QStringLiteral("Layout"));
    if (!state.isEmpty())
        m_bars->restoreState(state);
}

// Stores saveState under the same key that LoadBarLayout reads; without a key, nothing is stored.
void TfrmTextAndMediaRichEditor::SaveBarLayout()
{
    const QString key = m_saver->RegKey();
    if (key.isEmpty())
        return;
    TkoSettingsStore store;
    store.WriteBinary(key + QString::fromLatin1(BarManagerName), QStringLiteral("Layout"), m_bars->saveState());
}

// Handles keys for the text and right clicks on its viewport before QTextEdit sees them; every
// other event goes to QDialog's filter.
bool TfrmTextAndMediaRichEditor::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched == m_editor && (aEvent->type() == QEvent::KeyPress || aEvent->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(aEvent);
        // Only these four modifiers count, so keypad and other flags do not spoil a match.
        const Qt::KeyboardModifiers held =
            key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (held == Qt::ControlModifier && (enter || key->key() == Qt::Key_Escape)) {
            // Accepting ShortcutOverride claims Ctrl+Enter and Ctrl+Escape for the text, so the
            // KeyPress that follows reaches this filter and no shortcut fires.
            if (aEvent->type() == QEvent::ShortcutOverride) {
                aEvent->accept();
                return true;
            }
            if (enter)
                accept();
            else
                reject();
            return true;
        }
        // In a table Tab and Shift+Tab move between the cells; elsewhere Tab is a tab of the text.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Applies only with no modifier or with Shift alone, and Shift means moving backwards.
        // When koMoveToNeighbourCell reports no move, the key goes on to QTextEdit as a tab.
        if (aEvent->type() == QEvent::KeyPress && tab && (held & ~Qt::ShiftModifier) == Qt::NoModifier) {
            QTextCursor cursor = m_editor->textCursor();
            if (koMoveToNeighbourCell(cursor, held == Qt::NoModifier)) {
                m_editor->setTextCursor(cursor);
                return true;
            }
        }
        // The window's commands come before QTextEdit's own bindings of the same keys (Ctrl+D, Ctrl+H...).
        if (aEvent->type() == QEvent::ShortcutOverride) {
            // Ignoring the ShortcutOverride lets the dialog's action shortcut fire, and returning
            // true keeps the event from the text control.
            const QKeySequence pressed(key->keyCombination());
            for (QAction *action : std::as_const(m_actions)) {
                if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                    aEvent->ignore();
                    return true;
                }
            }
        }
    }
    // Right-button presses are consumed whether or not a picture is under the pointer.
    if (aWatched == m_editor->viewport() && aEvent->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(aEvent);
        if (mouse->button() == Qt::RightButton) {
            // hitTest needs document coordinates, so the scroll offsets are added to the viewport
            // position. FuzzyHit gives the nearest position even between characters.
            const int position = m_editor->document()->documentLayout()->hitTest(
                mouse->position() + QPointF(m_editor->horizontalScrollBar()->value(), m_editor->verticalScrollBar()->value()),
                Qt::FuzzyHit);
            if (PreparePictureMenu(position))
                m_pictureMenu->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

// Records the picture at a document position in m_currentObject and sets the two exclusive check
// marks. It returns false, with m_currentObject at -1, when the position is negative or holds no
// picture.
bool TfrmTextAndMediaRichEditor::PreparePictureMenu(int aPosition)
{
    int picture = -1;
    m_currentObject = -1;
    if (aPosition < 0 || !koRichEditorCommands::PictureAt(*m_editor->document(), aPosition, picture))
        return false;
    m_currentObject = picture;
    const bool floating = koRichEditorCommands::IsFloating(*m_editor->document(), picture);
    Action(QStringLiteral("actFloating"))->setChecked(floating);
    Action(QStringLiteral("actInLine"))->setChecked(!floating);
    return true;
}

// Acts once on the picture recorded by the last right click. m_currentObject is reset afterwards,
// so a second trigger without a new right click does nothing.
void TfrmTextAndMediaRichEditor::PictureFloating()
{
    if (m_currentObject < 0)
        return;
    koRichEditorCommands::MakeFloating(*m_editor->document(), m_currentObject);
    m_currentObject = -1;
    m_editor->viewport()->update();
}

// Works like PictureFloating, but makes the recorded picture inline.
void TfrmTextAndMediaRichEditor::PictureInLine()
{
    if (m_currentObject < 0)
        return;
    koRichEditorCommands::MakeInline(*m_editor->document(), m_currentObject);
    m_currentObject = -1;
    m_editor->viewport()->update();
}

// At 500 this asks for 510, and SetZoom clamps it back to 500.
void TfrmTextAndMediaRichEditor::ZoomIn()
{
    SetZoom(m_zoom + ZoomStep);
}

void TfrmTextAndMediaRichEditor::ZoomOut()
{
    SetZoom(m_zoom - ZoomStep);
}

// Clamps the zoom to 20..500 and gives the layout that zoom's paint device. It then marks every
// character dirty, so the whole text is laid out again at the new dpi; for example, 110 gives 106
// dpi (105.6 rounded).
void TfrmTextAndMediaRichEditor::SetZoom(int aZoom)
{
    m_zoom = qBound(ZoomMinimum, aZoom, ZoomMaximum);
    m_editor->document()->documentLayout()->setPaintDevice(zoomDevice(m_zoom));
    m_editor->document()->markContentsDirty(0, m_editor->document()->characterCount());
    m_zoomLabel->setText(tr8(_STR_Zoom).arg(m_zoom));
}

// Adds or removes the tab, space and paragraph-mark flags together in the default text option,
// following the action's checked state. The option's other flags are kept.
void TfrmTextAndMediaRichEditor::ToggleFormattingMarks()
{
    QTextOption option = m_editor->document()->defaultTextOption();
    const QTextOption::Flags marks = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
    option.setFlags(Action(QStringLiteral("actFormattingMarks"))->isChecked() ? option.flags() | marks
                                                                             : option.flags() & ~marks);
    m_editor->document()->setDefaultTextOption(option);
}

void TfrmTextAndMediaRichEditor::ToggleGrid()
{
    // Reads the action after Qt has toggled it. m_gridShown keeps the state so that showEvent can
    // put the check mark back on the next show.
    m_gridShown = !Action(QStringLiteral("actHideGrid"))->isChecked();
    // The constructor creates m_editor as a RichText, so this cast holds.
    static_cast<RichText *>(m_editor)->GridShown = m_gridShown;
    m_editor->viewport()->update();
}

void TfrmTextAndMediaRichEditor::EditorSettings()
{
    // The settings dialog lives on the stack here, so it is destroyed when koRunRichEditorDialog
    // returns.
    TfrmTextAndMediaRichEditorSettings settings(this);
    koRunRichEditorDialog(&settings);
}
