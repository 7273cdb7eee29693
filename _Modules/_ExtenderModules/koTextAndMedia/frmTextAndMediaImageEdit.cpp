/*
 * Runs a modal editor in which vector objects are drawn over a background picture. A tool bar
 * picks the drawing tool, and three panels (line, fill, font) show and set a style. Style flows
 * two ways. A selection change copies an object's style into the panels through FillControls. A
 * panel edit goes back through ControlsStyle to the editor's current style and to the selected
 * objects, and m_updating keeps the first flow from setting off the second. m_startVectors holds
 * the serialised objects as they were loaded, and Esc compares against it before discarding.
 * Callers set the background and load objects after construction, then after accept read the
 * flattened picture and the serialised objects.
 */
#include "frmTextAndMediaImageEdit.h"

#include "koTextAndMediaIntfUnit.h"
#include "koTextAndMediaResUnit.h"
#include "koTextAndMediaUnit.h"

#include <koApplicationServices.h>
#include <koButtons.h>
#include <koColorComboBox.h>
#include <koFileDialogs.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koGuard.h>
#include <koLoadable.h>
#include <koProgramTitle.h>
#include <koVectorEditor.h>

#include <QActionGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSaveFile>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Resource strings are taken as UTF-8 bytes; every caption in the dialog passes through here.
QString tr8(const char *aText)
{
    return QString::fromUtf8(aText);
}

// The colour combo boxes hold colours in the class library's form ($00BBGGRR).
QRgb toRgb(TkoColor aColor)
{
    // Only the low three bytes count: the top byte is masked away before the red and blue bytes
    // swap places. Example: 0x00112233 (blue 11, green 22, red 33) becomes the QRgb 0x332211.
    const quint32 c = quint32(aColor) & 0xFFFFFFu;
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TkoColor fromRgb(QRgb aColor)
{
    // Inverse of toRgb: the alpha byte of the QRgb is dropped, so 0xFF332211 gives 0x112233.
    return TkoColor(((aColor & 0xFF) << 16) | (aColor & 0xFF00) | ((aColor >> 16) & 0xFF));
}

// Which parameter panels apply to an object of that kind: its line, its fill, its font.
struct Applies
{
    bool line = false, fill = false, font = false;
};

// Example: a Line gets only the line panel, a Polygon gets line and fill, and an Angle gets line
// and font. A kind not listed falls through to the empty result with no panel.
Applies appliesTo(VectorKind aKind)
{
    switch (aKind) {
    case VectorKind::Line:
    case VectorKind::Polygon:
    case VectorKind::Angle:
        return {true, aKind == VectorKind::Polygon, aKind == VectorKind::Angle};
    case VectorKind::Box:
    case VectorKind::Ellipse:
        return {true, true, false};
    case VectorKind::Ruler:
        return {true, true, true};
    case VectorKind::Text:
        return {true, false, true};
    }
    return {};
}

} // namespace

TfrmTextAndMediaImageEdit::TfrmTextAndMediaImageEdit(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmTextAndMediaImageEdit"));
    setWindowTitle(tr8(_STR_IE_Caption));
    m_formSaver = new TkoFormSaver(this);
    m_formSaver->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koTextAndMedia; };
    CreateLayout();
    resize(960, 680);
    // The panels are filled from a default VectorStyle, and the editor's current style is then
    // read back from them. The editor therefore starts with whatever the controls made of the
    // defaults, such as a width clamped to the spin box range 0..koVectorMaxLineWidth.
    FillControls(VectorStyle());
    ImageEnVect->setCurrentStyle(ControlsStyle());
    // Baseline for the Esc check; LoadVectorsFromStream replaces it once the caller loads objects.
    m_startVectors = SaveVectorsToStream();
    koFormLoaded(this);
    koPlaceForm(this, m_formSaver);
}

QAction *TfrmTextAndMediaImageEdit::ToolAction(const char *aName, const char *aCaption, int aTool)
{
    // Parented to the dialog, so findChild can reach the action by the object name set below.
    auto *action = new QAction(tr8(aCaption), this);
    action->setObjectName(QString::fromLatin1(aName));
    action->setCheckable(true);
    addAction(action);
    // The int is cast back to VectorEditor::Tool, so aTool must be one of its values; CreateLayout
    // passes them from toolOf.
    connect(action, &QAction::triggered, this, [this, aTool] { ImageEnVect->setTool(VectorEditor::Tool(aTool)); });
    return action;
}

void TfrmTextAndMediaImageEdit::CreateLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menu = new QMenuBar(this);
    m_menu->setObjectName(QStringLiteral("mnuMain"));
    QMenu *drawing = m_menu->addMenu(tr8(_STR_IE_MenuDrawing));
    // Each menu command runs its work through koRunGuarded. For Open and Save As, an empty name
    // from the chooser leaves the drawing as it is.
    const auto command = [this, drawing](const char *aName, const char *aCaption, auto aWork) {
        QAction *action = drawing->addAction(tr8(aCaption));
        action->setObjectName(QString::fromLatin1(aName));
        connect(action, &QAction::triggered, this, [aWork] { koRunGuarded(aWork); });
        return action;
    };
    command("actOpen", _STR_IE_Open, [this] {
        const QString file = koChooseVectorFile(this, false);
        if (!file.isEmpty())
            OpenVectors(file);
    });
    command("actSaveAs", _STR_IE_SaveAs, [this] {
        const QString file = koChooseVectorFile(this, true);
        if (!file.isEmpty())
            SaveVectorsAs(file);
    });
    drawing->addSeparator();
    command("actOK", _STR_IE_OK, [this] { accept(); });
    command("actCancel", _STR_IE_Cancel, [this] { reject(); });
    layout->setMenuBar(m_menu);

    m_header = new TkoFormHeader(this);
    m_header->SetHeaderCaption(tr8(_STR_IE_Header));
    m_header->SetHeaderPicture(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(24, 24).toImage());
    layout->addWidget(m_header);

    m_tools = new QToolBar(tr8(_STR_IE_Tools), this);
    m_tools->setObjectName(QStringLiteral("barTools"));
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The group makes the tool actions exclusive, so exactly one tool stays checked.
    auto *group = new QActionGroup(this);
    const std::pair<const char *, const char *> tools[] = {
        {"btnSelect", _STR_IE_ToolSelect},   {"btnEditPolygon", _STR_IE_ToolEditPolygon},
        {"btnLine", _STR_IE_ToolLine},       {"btnPolygon", _STR_IE_ToolPolygon},
        {"btnBox", _STR_IE_ToolBox},         {"btnEllipse", _STR_IE_ToolEllipse},
        {"btnAngle", _STR_IE_ToolAngle},     {"btnText", _STR_IE_ToolText},
        {"btnRuler", _STR_IE_ToolRuler}};
    // Parallel to tools: entry i of each array forms one button, so both arrays must keep the same
    // order and length.
    static constexpr VectorEditor::Tool toolOf[] = {
        VectorEditor::Tool::Select, VectorEditor::Tool::EditPolygon, VectorEditor::Tool::Line,
        VectorEditor::Tool::Polygon, VectorEditor::Tool::Box, VectorEditor::Tool::Ellipse,
        VectorEditor::Tool::Angle, VectorEditor::Tool::Text, VectorEditor::Tool::Ruler};
    for (size_t i = 0; i < std::size(tools); ++i) {
        QAction *action = ToolAction(tools[i].first, tools[i].second, int(toolOf[i]));
        group->addAction(action);
        m_tools->addAction(action);
    }
    layout->addWidget(m_tools);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    ImageEnVect = new VectorEditor(this);
    ImageEnVect->setObjectName(QStringLiteral("ImageEnVect"));
    body->addWidget(ImageEnVect, 1);

    auto *panels = new QVBoxLayout;
    grpLine = new QGroupBox(tr8(_STR_IE_Line), this);
    grpLine->setObjectName(QStringLiteral("grpLine"));
    auto *line = new QFormLayout(grpLine);
    dtLineWidth = new QSpinBox(grpLine);
    dtLineWidth->setObjectName(QStringLiteral("dtLineWidth"));
    dtLineWidth->setRange(0, koVectorMaxLineWidth);
    dtLineStyle = new QComboBox(grpLine);
    dtLineStyle->setObjectName(QStringLiteral("dtLineStyle"));
    dtLineStyle->addItems(tr8(_STR_IE_LineStyles).split(u'|'));
    dtLineColor = new TkoColorComboBox(grpLine);
    dtLineColor->setObjectName(QStringLiteral("dtLineColor"));
    line->addRow(tr8(_STR_IE_Width), dtLineWidth);
    line->addRow(tr8(_STR_IE_Style), dtLineStyle);
    line->addRow(tr8(_STR_IE_Color), dtLineColor);
    grpFill = new QGroupBox(tr8(_STR_IE_Fill), this);
    grpFill->setObjectName(QStringLiteral("grpFill"));
    auto *fill = new QFormLayout(grpFill);
    dtFillStyle = new QComboBox(grpFill);
    dtFillStyle->setObjectName(QStringLiteral("dtFillStyle"));
    dtFillStyle->addItems(tr8(_STR_IE_FillStyles).split(u'|'));
    dtFillColor = new TkoColorComboBox(grpFill);
    dtFillColor->setObjectName(QStringLiteral("dtFillColor"));
    fill->addRow(tr8(_STR_IE_Style), dtFillStyle);
    fill->addRow(tr8(_STR_IE_Color), dtFillColor);
    grpFont = new QGroupBox(tr8(_STR_IE_Font), this);
    grpFont->setObjectName(QStringLiteral("grpFont"));
    auto *font = new QFormLayout(grpFont);
    dtFontName = new QFontComboBox(grpFont);
    dtFontName->setObjectName(QStringLiteral("dtFontName"));
    dtFontName->setWritingSystem(QFontDatabase::Latin);
    dtFontName->setToolTip(tr8(_STR_IE_FontPreview));
    dtFontName->setMaximumWidth(200);
    font->addRow(tr8(_STR_IE_FontType), dtFontName);
    for (QGroupBox *box : {grpLine, grpFill, grpFont})
        panels->addWidget(box);
    panels->addStretch(1);
    body->addLayout(panels);
    layout->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 8);
    buttons->addStretch(1);
    auto *ok = new TkoButton(tr8(_STR_TAM_OK), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setToolTip(tr8(_STR_TAM_OKHint));
    ok->setDefault(true);
    // Default but not auto-default: Enter pressed in the dialog goes to OK, and no other button
    // takes over the default role when focused.
    ok->setAutoDefault(false);
    auto *cancel = new TkoButton(tr8(_STR_TAM_Cancel), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ctrl with either the main Return key or the keypad Enter also accepts the dialog.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QDialog::accept);

    connect(ImageEnVect, &VectorEditor::objectCreated, this, [this] { ObjectCreated(); });
    connect(ImageEnVect, &VectorEditor::selectionChanged, this, [this] { SelectionChanged(); });
    connect(dtLineWidth, &QSpinBox::valueChanged, this, [this] { ParameterChanged(); });
    // The colour combos are cast to their QComboBox base so that one loop connects all four index
    // signals.
    for (QComboBox *combo : {dtLineStyle, static_cast<QComboBox *>(dtLineColor), dtFillStyle,
                             static_cast<QComboBox *>(dtFillColor)})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { ParameterChanged(); });
    connect(dtFontName, &QFontComboBox::currentFontChanged, this, [this] { ParameterChanged(); });
}

void TfrmTextAndMediaImageEdit::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // Each showing starts on the select tool; the lookup relies on the object name btnSelect from
    // the tools table.
    findChild<QAction *>(QStringLiteral("btnSelect"))->trigger();
    ImageEnVect->setFocus();
}

void TfrmTextAndMediaImageEdit::keyPressEvent(QKeyEvent *aEvent)
{
    // Only a plain Esc is handled here; every other key keeps the dialog's default handling.
    if (!koIsPlainEscape(*aEvent)) {
        QDialog::keyPressEvent(aEvent);
        return;
    }
    // Accepted so the key does not travel on to the parent. QDialog::keyPressEvent is not called
    // for Esc, so the dialog's immediate reject does not happen.
    aEvent->accept();
    koRunGuarded([this] {
        // Byte equality with the snapshot means nothing changed since loading, so the dialog
        // closes without asking; otherwise it closes only on Yes.
        if (SaveVectorsToStream() == m_startVectors
            || ShowMsgDlg(tr8(_STR_IE_Caption), tr8(_STR_IE_DiscardChanges), mtConfirmation, mbYesNo) == mrYes)
            reject();
    });
}

void TfrmTextAndMediaImageEdit::SetBackgroudBitmap(const QImage &aBitmap)
{
    // The editor gets its own deep copy, so later changes to the caller's image do not reach the
    // background.
    ImageEnVect->setBackground(aBitmap.copy());
}

bool TfrmTextAndMediaImageEdit::LoadVectorsFromStream(const QByteArray &aData)
{
    QList<VectorObject> objects;
    QString error;
    if (!readVectorObjects(aData, objects, &error)) {
        // On refusal the editor is emptied and the baseline is reset to that empty state, so a
        // later Esc closes without a question.
        ImageEnVect->setObjects({});
        m_startVectors = SaveVectorsToStream();
        ShowMsgDlg(koProgramTitle(), tr8(_STR_IE_StoredNotVectors).arg(error), mtWarning, {mbOK});
        return false;
    }
    ImageEnVect->setObjects(objects);
    m_startVectors = SaveVectorsToStream();
    return true;
}

QByteArray TfrmTextAndMediaImageEdit::SaveVectorsToStream() const
{
    return writeVectorObjects(ImageEnVect->objects());
}

QImage TfrmTextAndMediaImageEdit::GetEdittedBitmap() const
{
    return ImageEnVect->flattened();
}

void TfrmTextAndMediaImageEdit::OpenVectors(const QString &aFileName)
{
    const QString name = QFileInfo(aFileName).fileName();
    QFile file(aFileName);
    // A file of vector objects is small; a large one is no such file.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024) {
        ShowMsgDlg(koProgramTitle(), tr8(_STR_IE_FileNotRead).arg(name), mtError, {mbOK});
        return;
    }
    QList<VectorObject> objects;
    QString error;
    // On a parse error the objects already in the editor stay untouched.
    if (!readVectorObjects(file.readAll(), objects, &error)) {
        ShowMsgDlg(koProgramTitle(), tr8(_STR_IE_NotVectors).arg(name, error), mtError, {mbOK});
        return;
    }
    // m_startVectors is not updated, so objects opened from a file count as changes when Esc is
    // pressed.
    ImageEnVect->setObjects(objects);
}

void TfrmTextAndMediaImageEdit::SaveVectorsAs(const QString &aFileName)
{
    QSaveFile file(aFileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit. The checks
    // short-circuit, so a failed open or write skips the commit and leaves any existing file as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(SaveVectorsToStream()) < 0 || !file.commit())
        ShowMsgDlg(koProgramTitle(), tr8(_STR_IE_FileNotWritten).arg(QFileInfo(aFileName).fileName()), mtError,
                   {mbOK});
}

// After each new object the tool goes back to Select, so the next click selects instead of
// starting another object.
void TfrmTextAndMediaImageEdit::ObjectCreated()
{
    // The new object was made with the parameters shown (the editor's current style follows them).
    findChild<QAction *>(QStringLiteral("btnSelect"))->trigger();
}

void TfrmTextAndMediaImageEdit::SelectionChanged()
{
    // The panels enabled are the union over the selection: a Line and a Box selected together
    // enable line and fill but not font.
    const QList<int> &selection = ImageEnVect->selection();
    Applies applies;
    for (int index : selection) {
        const Applies one = appliesTo(ImageEnVect->objects()[index].kind);
        applies.line |= one.line;
        applies.fill |= one.fill;
        applies.font |= one.font;
    }
    // With nothing selected the panels set the style of the next object.
    const bool none = selection.isEmpty();
    grpLine->setEnabled(none || applies.line);
    grpFill->setEnabled(none || applies.fill);
    grpFont->setEnabled(none || applies.font);
    // The controls show the style of the first selected object only, even when the selected
    // objects differ in style.
    FillControls(none ? ImageEnVect->currentStyle() : ImageEnVect->objects()[selection.first()].style);
}

void TfrmTextAndMediaImageEdit::FillControls(const VectorStyle &aStyle)
{
    // While set, ParameterChanged ignores the signals each setter below emits. Those signals would
    // otherwise push a half-filled style onto the selection one field at a time.
    m_updating = true;
    dtLineWidth->setValue(aStyle.lineWidth);
    dtLineStyle->setCurrentIndex(aStyle.lineStyle);
    dtLineColor->SetColor(fromRgb(aStyle.lineColor));
    dtFillStyle->setCurrentIndex(aStyle.fillStyle);
    dtFillColor->SetColor(fromRgb(aStyle.fillColor));
    dtFontName->setCurrentFont(QFont(aStyle.fontName));
    m_updating = false;
}

VectorStyle TfrmTextAndMediaImageEdit::ControlsStyle() const
{
    VectorStyle style;
    style.lineWidth = dtLineWidth->value();
    // currentIndex is -1 when a combo has no current item; it is stored as 0.
    style.lineStyle = qMax(0, dtLineStyle->currentIndex());
    style.lineColor = toRgb(dtLineColor->Color());
    style.fillStyle = qMax(0, dtFillStyle->currentIndex());
    style.fillColor = toRgb(dtFillColor->Color());
    style.fontName = dtFontName->currentFont().family();
    return style;
}

void TfrmTextAndMediaImageEdit::ParameterChanged()
{
    if (m_updating)
        return;
    const VectorStyle style = ControlsStyle();
    // The style for new objects and every selected object take the same full style, not only the
    // field that changed.
    ImageEnVect->setCurrentStyle(style);
    ImageEnVect->applyStyleToSelection(style);
}
