/*
 * Edits one test question: a caption, a GUID label and a rich memo for the question text, followed
 * by a chain of answer rows (TkoOdpoved) linked through TkoNextControl, so PlaceChain can set each
 * control below or beside the one before it. The question comes from the Ot data source and its
 * answers from the Odp data source. Load reads the question and then rebuilds one row per answer
 * record plus one empty trailing row. While editing, typing into the last row appends a new empty
 * row. New, Post, Delete and Copy do their dataset work inside InTransaction, which commits, or
 * rolls back, restores the datasets and reports the error. Edit works only after a Load has put
 * the editor into browsing.
 */
#include "koVyukaCompOtazka.h"

#include "koVyukaCompConst.h"
#include "koVyukaCompRes.h"

#include <koApplicationServices.h>
#include <koDataError.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSrc.h>
#include <koException.h>
#include <koCheckBox.h>
#include <koLabel.h>
#include <koRichMemo.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QFocusEvent>
#include <QMetaObject>
#include <QScopeGuard>
#include <QTextCursor>
#include <QtDebug>

#include <algorithm>

namespace {

// Left edge of every answer row; with rows made width() - 8 wide, this leaves 4 pixels on each
// side.
constexpr int RowLeft = 4;
// Gap between the question memo and the first answer row.
constexpr int FirstRowSpace = 10;
// Gap between consecutive answer rows.
constexpr int RowSpace = 2;

// Double click copies the label's text; entering the memo puts the caret at the start.
class OtazkaEvents : public QObject
{
public:
    // Parented to aParent, so the filter is deleted with the editor; it watches both widgets at
    // once.
    OtazkaEvents(TkoLabel *aGUIDLabel, QTextEdit *aMemo, QObject *aParent)
        : QObject(aParent)
        , m_guidLabel(aGUIDLabel)
        , m_memo(aMemo)
    {
        aGUIDLabel->installEventFilter(this);
        aMemo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override
    {
        // Returning false below lets the double click and the focus event still reach the watched
        // widgets.
        if (aWatched == m_guidLabel && aEvent->type() == QEvent::MouseButtonDblClick)
            QApplication::clipboard()->setText(m_guidLabel->text());
        if (aWatched == m_memo && aEvent->type() == QEvent::FocusIn) {
            // Coming back to the window or from a menu is no entering.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(aEvent)->reason();
            // Every other reason (Tab, a click, focus set from code) counts as entering and moves
            // the caret to the start.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_memo->moveCursor(QTextCursor::Start);
        }
        return false;
    }

private:
    // Neither pointer is owned; both widgets belong to the editor.
    TkoLabel *m_guidLabel;
    QTextEdit *m_memo;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TkoOdpoved

TkoOdpoved::TkoOdpoved(QWidget *aParent)
    : TkoPanel(aParent)
{
}

void TkoOdpoved::SetDefaultFontName(const QString &aName)
{
    // An unchanged name is ignored, so UpdateDefaultFont runs only on a real change.
    if (aName == m_defaultFontName)
        return;
    m_defaultFontName = aName;
    UpdateDefaultFont();
}

void TkoOdpoved::SetDefaultFontSize(int aSize)
{
    if (aSize == m_defaultFontSize)
        return;
    m_defaultFontSize = aSize;
    UpdateDefaultFont();
}

// Loads nothing at this level; a row kind that keeps data has to supply its own reading.
void TkoOdpoved::LoadData(DataSet *)
{
}

void TkoOdpoved::SaveData(DataSet *)
{
}

// Does nothing at this level; called after either default font setting changes.
void TkoOdpoved::UpdateDefaultFont()
{
}

// Every text change reports Changed (the editor may then append a row), and a bounds change
// re-runs AdjustHeight so the row follows its text. Tahoma 8 holds until ApplyDefaultFont replaces
// it.
TkoRichMemo *TkoOdpoved::NewMemo(const QString &aName)
{
    auto *memo = new TkoRichMemo(this);
    memo->setObjectName(aName);
    memo->InnerRichMemo()->setFont(QFont(QStringLiteral("Tahoma"), 8));
    memo->InnerRichMemo()->document()->setDefaultFont(QFont(QStringLiteral("Tahoma"), 8));
    connect(memo->InnerRichMemo(), &QTextEdit::textChanged, this, [this] { Changed(); });
    memo->OnChangeBounds = [this](QObject *) { AdjustHeight(); };
    return memo;
}

// The box sits at the row's top left; its colour is set once here and again on each toggle, and
// each toggle also counts as a change.
TkoCheckBox *TkoOdpoved::NewSpravnaBox()
{
    auto *box = new TkoCheckBox(this);
    box->setObjectName(QStringLiteral("Spravna"));
    box->setToolTip(QString::fromUtf8(_STR_OdpovedSpravnaHint));
    box->setGeometry(4, 1, 21, 21);
    connect(box, &QCheckBox::toggled, this, [this, box] {
        UpdateSpravnaColor(box);
        Changed();
    });
    UpdateSpravnaColor(box);
    return box;
}

void TkoOdpoved::ApplyDefaultFont(TkoRichMemo *aMemo) const
{
    // A memo that already has content keeps its own formatting; only an empty memo gets the
    // default font for new typing.
    if (!aMemo->IsEmpty())
        return;
    const QFont font(m_defaultFontName, m_defaultFontSize);
    aMemo->InnerRichMemo()->document()->setDefaultFont(font);
    aMemo->InnerRichMemo()->setCurrentFont(font);
}

void TkoOdpoved::UpdateSpravnaColor(TkoCheckBox *aBox)
{
    QPalette palette = aBox->palette();
    // Green when ticked, red when not, on both the box background and the button role.
    const QColor color = aBox->isChecked() ? QColor(0, 255, 0) : QColor(255, 0, 0);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    aBox->setPalette(palette);
}

void TkoOdpoved::showEvent(QShowEvent *aEvent)
{
    TkoPanel::showEvent(aEvent);
    // Controls sized while the row was hidden settle their heights only as they are shown.
    AdjustHeight();
}

void TkoOdpoved::Changed()
{
    // OnChange may be unset, e.g. during loading before WatchRow runs.
    if (OnChange)
        OnChange(this);
}

void TkoOdpoved::resizeEvent(QResizeEvent *aEvent)
{
    TkoPanel::resizeEvent(aEvent);
    // A row growing or shrinking changes the editor's content height, so the scroll range is
    // updated.
    if (auto *owner = qobject_cast<TkoOtazka *>(parentWidget()))
        owner->UpdateScrollBar();
}

// ---------------------------------------------------------------------------------------------------------------
// TkoOtazka

TkoOtazka::TkoOtazka(QWidget *aParent)
    : TkoScrollPanel(aParent)
    , m_otazkaLabel(new TkoLabel(QString::fromUtf8(_STR_ZadaniOtazky), this))
    , m_guidLabel(new TkoLabel(this))
    , m_otazkaRichMemo(new TkoRichMemo(this))
{
    // Starting size only; the host's layout normally replaces it.
    resize(400, 300);
    m_otazkaLabel->setObjectName(QStringLiteral("OtazkaLabel"));
    m_otazkaLabel->move(4, 4);
    m_otazkaLabel->adjustSize();

    m_guidLabel->setObjectName(QStringLiteral("GUIDLabel"));
    // The label reads the GUID field in LoadOt; FieldNameOtazkaGUID exposes this name.
    m_guidLabel->SetFieldName(QStringLiteral("GUID"));
    m_guidLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont italic = m_guidLabel->font();
    italic.setItalic(true);
    m_guidLabel->setFont(italic);
    // Greyed italic text marks the GUID as information, not input.
    m_guidLabel->setForegroundRole(QPalette::PlaceholderText);
    m_guidLabel->setTextInteractionFlags(Qt::NoTextInteraction);

    m_otazkaRichMemo->setObjectName(QStringLiteral("OtazkaRichMemo"));
    m_otazkaRichMemo->SetFieldName(QStringLiteral("Zadani"));

    // Chain: caption, then the GUID label on the same top with no gap, then the memo 2 pixels
    // below; answer rows are linked after the memo.
    m_otazkaLabel->koNextControl()->SetNextControlSpace(0);
    m_otazkaLabel->koNextControl()->SetNextControlSameTop(true);
    m_otazkaLabel->koNextControl()->SetNextControl(m_guidLabel);
    m_guidLabel->koNextControl()->SetNextControlSpace(2);
    m_guidLabel->koNextControl()->SetNextControl(m_otazkaRichMemo);
    m_otazkaRichMemo->move(4, m_otazkaRichMemo->y());
    SetFirstControl(m_otazkaLabel);
    SetLastControl(m_otazkaRichMemo);

    // The filter object is owned by the editor and needs no further reference.
    new OtazkaEvents(m_guidLabel, m_otazkaRichMemo->InnerRichMemo(), this);
    // Each caret move feeds CursorPosition so the scroll panel can keep the caret in view.
    connect(m_otazkaRichMemo->InnerRichMemo(), &QTextEdit::cursorPositionChanged, this, &TkoOtazka::MemoCaretMoved);
    m_otazkaRichMemo->OnChangeBounds = [this](QObject *) { UpdateScrollBar(); };
    PlaceGUIDLabel();
}

TkoOtazka::~TkoOtazka()
{
    // Rows are deleted explicitly, after the memo has been unlinked from them.
    FreeOdpovedi();
}

QString TkoOtazka::FieldNameOtazka() const
{
    return m_otazkaRichMemo->FieldName();
}

void TkoOtazka::SetFieldNameOtazka(const QString &aName)
{
    m_otazkaRichMemo->SetFieldName(aName);
}

QString TkoOtazka::FieldNameOtazkaGUID() const
{
    return m_guidLabel->FieldName();
}

void TkoOtazka::SetFieldNameOtazkaGUID(const QString &aName)
{
    m_guidLabel->SetFieldName(aName);
}

void TkoOtazka::SetDefaultFontName(const QString &aName)
{
    // Stored so that rows created later by CreateNewOdpoved get the same font.
    m_defaultFontName = aName;
    for (TkoOdpoved *row : Odpovedi())
        row->SetDefaultFontName(aName);
}

void TkoOtazka::SetDefaultFontSize(int aSize)
{
    m_defaultFontSize = aSize;
    for (TkoOdpoved *row : Odpovedi())
        row->SetDefaultFontSize(aSize);
}

QList<TkoOdpoved *> TkoOtazka::Odpovedi() const
{
    QList<TkoOdpoved *> rows;
    // QPointer turns a row deleted elsewhere into null, and such rows are skipped.
    for (const QPointer<TkoOdpoved> &row : m_rows)
        if (row)
            rows << row;
    return rows;
}

DataSet *TkoOtazka::OtDataSet() const
{
    return m_dataSourceOt ? m_dataSourceOt->GetDataSet() : nullptr;
}

DataSet *TkoOtazka::OdpDataSet() const
{
    return m_dataSourceOdp ? m_dataSourceOdp->GetDataSet() : nullptr;
}

bool TkoOtazka::ValidateDataSources() const
{
    const DataSet *ot = OtDataSet();
    const DataSet *odp = OdpDataSet();
    if (ot && odp && ot->Active() && odp->Active())
        return true;
    // Shows a message before reporting failure, so callers need not report it again.
    ShowMsg(QString(), QString::fromUtf8(_STR_OtazkaBezZdrojeDat));
    return false;
}

bool TkoOtazka::GetIsBrowsing() const
{
    const DataSet *ot = OtDataSet();
    const DataSet *odp = OdpDataSet();
    // Browsing means both sources are open and the question dataset is in Browse state.
    return ot && odp && ot->Active() && odp->Active() && ot->State() == DataSetState::Browse;
}

bool TkoOtazka::GetIsEditting() const
{
    const DataSet *ot = OtDataSet();
    const DataSet *odp = OdpDataSet();
    // Editing is judged by the question dataset alone; the answer dataset only has to be open.
    return ot && odp && odp->Active() && ot->IsEditing();
}

bool TkoOtazka::GetIsAppending() const
{
    const DataSet *ot = OtDataSet();
    const DataSet *odp = OdpDataSet();
    return ot && odp && odp->Active() && ot->State() == DataSetState::Insert;
}

bool TkoOtazka::GetIsDataValid()
{
    return ValidateOt() && ValidateOdp();
}

int TkoOtazka::GetOdpCount() const
{
    const DataSet *odp = OdpDataSet();
    // -1 means no answer dataset, distinct from an open dataset with no records.
    return odp ? odp->RecordCount() : -1;
}

// ---------------------------------------------------------------------------------------------------------------
// Layout

void TkoOtazka::resizeEvent(QResizeEvent *aEvent)
{
    TkoScrollPanel::resizeEvent(aEvent);
    // The memo is 16 pixels narrower than the editor, the rows 8 pixels narrower.
    m_otazkaRichMemo->resize(width() - 16, m_otazkaRichMemo->height());
    for (TkoOdpoved *row : Odpovedi())
        row->resize(width() - 8, row->height());
    PlaceGUIDLabel();
    UpdateScrollBar();
}

void TkoOtazka::showEvent(QShowEvent *aEvent)
{
    TkoScrollPanel::showEvent(aEvent);
    PlaceChain();
    UpdateScrollBar();
}

void TkoOtazka::PlaceChain()
{
    // Walks the chain from the first control; each link places its next control, and the walk ends
    // at a control without a link or without a next one.
    for (QWidget *control = FirstControl(); control;) {
        TkoNextControl *link = TkoNextControl::Of(control);
        if (!link)
            break;
        link->MoveNextControl();
        control = link->NextControl();
    }
}

void TkoOtazka::PlaceGUIDLabel()
{
    m_guidLabel->adjustSize();
    // Right-aligned 16 pixels from the edge; in a narrow editor it gives way to the caption and shows the end
    // of the GUID only (a double click still copies all of it).
    const int right = width() - 16;
    // Example: width 400 gives right 384; a 200-pixel GUID starts at 184 if the caption ends left
    // of 175. At width 200, right is 184 and the left edge is held at the caption's right + 9, so
    // the label shrinks.
    const int left = std::max(right - m_guidLabel->width(), m_otazkaLabel->geometry().right() + 9);
    m_guidLabel->setGeometry(left, m_guidLabel->y(), std::max(right - left, 0), m_guidLabel->height());
}

void TkoOtazka::MemoCaretMoved()
{
    // The memo's caret offset plus the memo's top gives the caret height in the editor's
    // coordinates.
    CursorPosition = m_otazkaRichMemo->GetCursorYPos() + m_otazkaRichMemo->y();
    UpdateScrollBar();
}

void TkoOtazka::LinkRow(QWidget *aAfter, TkoOdpoved *aRow, int aSpace)
{
    // aAfter must already carry a TkoNextControl; the new row becomes the end of the chain.
    TkoNextControl *link = TkoNextControl::Of(aAfter);
    link->SetNextControlSpace(aSpace);
    link->SetNextControl(aRow);
    SetLastControl(aRow);
}

void TkoOtazka::WatchRow(TkoOdpoved *aRow)
{
    aRow->OnChange = [this](QObject *aSender) { OdpovedChange(aSender); };
}

TkoOdpoved *TkoOtazka::CreateNewOdpoved(const QMetaObject *aClass)
{
    // The class needs an invokable constructor taking a QWidget parent; if it is not a TkoOdpoved,
    // the object is deleted and an exception thrown.
    QObject *made = aClass->newInstance(Q_ARG(QWidget *, this));
    auto *row = qobject_cast<TkoOdpoved *>(made);
    if (!row) {
        delete made;
        throw koException(QStringLiteral("%1 is no answer row class").arg(QString::fromLatin1(aClass->className())));
    }
    row->SetDefaultFontName(m_defaultFontName);
    row->SetDefaultFontSize(m_defaultFontSize);
    // The row is shown and made the last control, but not linked; callers link it with LinkRow.
    row->setGeometry(RowLeft, row->y(), width() - 8, row->height());
    row->show();
    m_rows << row;
    SetLastControl(row);
    return row;
}

void TkoOtazka::FreeOdpovedi()
{
    // The memo is unlinked first, so the chain never reaches a deleted row.
    if (TkoNextControl *link = TkoNextControl::Of(m_otazkaRichMemo))
        link->SetNextControl(nullptr);
    while (!m_rows.isEmpty())
        delete m_rows.takeLast().data();
    SetLastControl(m_otazkaRichMemo);
}

// ---------------------------------------------------------------------------------------------------------------
// Loading

void TkoOtazka::LoadOt()
{
    DataSet *ot = OtDataSet();
    m_guidLabel->LoadData(ot);
    m_otazkaRichMemo->LoadData(ot);
    PlaceGUIDLabel();
    // An empty question memo gets the default font for what is typed next.
    if (m_otazkaRichMemo->IsEmpty()) {
        QTextEdit *inner = m_otazkaRichMemo->InnerRichMemo();
        inner->setCurrentFont(QFont(m_defaultFontName, m_defaultFontSize));
    }
    SetLastControl(m_otazkaRichMemo);
}

void TkoOtazka::LoadOdp()
{
    // Always one more row than records: e.g. three answer records give four rows, the last left
    // empty for a new answer.
    FreeOdpovedi();
    TkoOdpoved *row = CreateNewOdpoved(GetOdpovedClass());
    LinkRow(m_otazkaRichMemo, row, FirstRowSpace);
    DataSet *odp = OdpDataSet();
    if (odp && odp->Active()) {
        // Each row reads the record under the cursor; the cursor ends past the last record.
        for (odp->First(); !odp->Eof(); odp->Next()) {
            // Loading is no change by the person: the row is watched only afterwards.
            row->LoadData(odp);
            WatchRow(row);
            TkoOdpoved *next = CreateNewOdpoved(GetOdpovedClass());
            LinkRow(row, next, RowSpace);
            row = next;
        }
    }
    // The trailing empty row is watched too, so typing into it appends another.
    WatchRow(row);
    UpdateScrollBar();
}

bool TkoOtazka::Load()
{
    if (!ValidateDataSources())
        return false;
    DataSet *ot = OtDataSet();
    // With no question the editor hides; m_hiddenAsEmpty is set only if it was visible, so a later
    // Load shows it again.
    if (ot->IsEmpty()) {
        if (!isHidden())
            m_hiddenAsEmpty = true;
        hide();
        return false;
    }
    // Hidden while the rows are rebuilt and shown afterwards, unless the host hid it (an editor hidden only for
    // having had no question is shown again).
    const bool hiddenByHost = isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide) && !m_hiddenAsEmpty;
    const bool showAgain = !hiddenByHost;
    hide();
    // The guard restores visibility when Load returns, also when LoadOt or LoadOdp throws.
    const auto restore = qScopeGuard([this, showAgain] { setVisible(showAgain); });
    m_hiddenAsEmpty = false;
    LoadOt();
    LoadOdp();
    // A loaded question is read-only; Edit enables the controls.
    SetControlsEnabled(false);
    return true;
}

bool TkoOtazka::ValidateOt()
{
    // The question is valid only with some text in its memo.
    return !m_otazkaRichMemo->IsEmpty();
}

bool TkoOtazka::ValidateOdp()
{
    // One invalid row makes the whole question invalid.
    for (TkoOdpoved *row : Odpovedi())
        if (!row->GetIsDataValid())
            return false;
    return true;
}

void TkoOtazka::OdpovedChange(QObject *aSender)
{
    auto *row = qobject_cast<TkoOdpoved *>(aSender);
    // Only a non-empty change made while editing counts.
    if (!row || !GetIsEditting() || row->GetIsEmpty())
        return;
    // Only a change in the last row appends a new empty row; editing earlier rows adds none.
    if (m_rows.isEmpty() || m_rows.last() != row)
        return;
    TkoOdpoved *next = CreateNewOdpoved(GetOdpovedClass());
    LinkRow(row, next, RowSpace);
    WatchRow(next);
    UpdateScrollBar();
}

// ---------------------------------------------------------------------------------------------------------------
// Editing

bool TkoOtazka::InTransaction(const std::function<void()> &aWork, const std::function<void()> &aRestore)
{
    TkoApplicationServices *services = koAppServices;
    QString reason;
    try {
        // Without application services the work still runs, just outside a transaction.
        if (services)
            services->TransactionStart();
        try {
            aWork();
            if (services)
                services->TransactionCommit();
            return true;
        } catch (...) {
            if (services)
                services->TransactionRollback();
            throw;
        }
    } catch (const koException &e) {
        reason = e.Message();
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    qWarning() << "A test question was not saved:" << reason;
    // A failure while restoring is only logged, so the error message is still shown.
    try {
        aRestore();
    } catch (const std::exception &e) {
        qWarning() << "The answers could not be read again:" << e.what();
    }
    ShowMsgDlg(QString(), QString::fromUtf8(_STR_OtazkaNeulozena).arg(reason), mtError, {mbOK});
    return false;
}

void TkoOtazka::RestoreOdp()
{
    DataSet *odp = OdpDataSet();
    if (!odp || !odp->Active())
        return;
    // A pending edit is dropped, then the records are read again from the database.
    if (odp->IsEditing())
        odp->Cancel();
    odp->Refresh();
}

void TkoOtazka::AppendOt(const QVariant &aTemCelekID)
{
    // Leaves the question dataset in insert state with the unit, type and a fresh GUID set; the
    // caller posts it.
    DataSet *ot = OtDataSet();
    ot->Append();
    ot->FieldByName(FieldNameOtazkaTemCelekID)->SetValue(aTemCelekID);
    ot->FieldByName(FieldNameOtazkaTyp)->SetValue(GetQuestionType());
    ot->FieldByName(FieldNameOtazkaGUID())->SetValue(koNewGUID());
}

bool TkoOtazka::New(int32_t aTemCelekID)
{
    if (!ValidateDataSources())
        return false;
    DataSet *ot = OtDataSet();
    bool added = false;
    {
        // Controls (and the answers that follow the question) see the new question only once it is posted,
        // and before it is loaded: loaded earlier, the editor would show the answers of the question before.
        ot->DisableControls();
        const auto enable = qScopeGuard([ot] { ot->EnableControls(); });
        added = InTransaction(
            [&] {
                AppendOt(aTemCelekID);
                ot->Post();
            },
            [ot] {
                if (ot->IsEditing())
                    ot->Cancel();
            });
    }
    if (!added)
        return false;
    // Remembered so that Cancel can delete a question created here and never saved.
    m_createdID = ot->FieldByName(QStringLiteral("ID"))->AsInteger();
    Load();
    return Edit();
}

bool TkoOtazka::Edit()
{
    // Editing starts only from browsing a non-empty question; a failure reloads the question.
    if (!ValidateDataSources() || !GetIsBrowsing() || OtDataSet()->IsEmpty())
        return false;
    try {
        OtDataSet()->Edit();
        SetControlsEnabled(true);
        m_otazkaRichMemo->setFocus();
        return true;
    } catch (const std::exception &e) {
        qWarning() << "The question could not be edited:" << e.what();
        Load();
        return false;
    }
}

void TkoOtazka::PostOdp()
{
    DataSet *odp = OdpDataSet();
    const QVariant otazkaID = OtDataSet()->FieldByName(QStringLiteral("ID"))->Value();
    // Empty rows, including the trailing one, write nothing; each other row gets a new record tied
    // to the question's ID.
    for (TkoOdpoved *row : Odpovedi()) {
        if (row->GetIsEmpty())
            continue;
        odp->Append();
        odp->FieldByName(FieldNameOdpovedOtazkaID)->SetValue(otazkaID);
        row->SaveData(odp);
        odp->Post();
    }
}

bool TkoOtazka::Post()
{
    // Nothing is saved unless editing and every part is valid.
    if (!GetIsEditting() || !GetIsDataValid())
        return false;
    DataSet *ot = OtDataSet();
    DataSet *odp = OdpDataSet();
    const bool saved = InTransaction(
        [&] {
            odp->DisableControls();
            const auto enable = qScopeGuard([odp] { odp->EnableControls(); });
            // All old answer records are deleted and the rows written anew, so the records follow
            // the rows' order.
            while (!odp->IsEmpty()) {
                odp->First();
                odp->Delete();
            }
            PostOdp();
            m_otazkaRichMemo->SaveData(ot);
            ot->FieldByName(FieldNameDatumPosledniZmeny)->SetValue(QDateTime::currentDateTime());
            ot->Post();
        },
        [this] { RestoreOdp(); });
    // Once saved, the created question is no longer deleted by Cancel.
    if (saved)
        m_createdID = -1;
    return saved;
}

bool TkoOtazka::Cancel()
{
    if (!ValidateDataSources())
        return false;
    DataSet *ot = OtDataSet();
    ot->Cancel();
    // The question counts as created here only when its ID equals the one New remembered.
    const bool created = !ot->IsEmpty() && m_createdID >= 0
                         && ot->FieldByName(QStringLiteral("ID"))->AsInteger() == m_createdID;
    m_createdID = -1;
    // Cancelling a question made by New removes it instead of leaving an empty record.
    if (created)
        Delete();
    return true;
}

bool TkoOtazka::Delete()
{
    if (!ValidateDataSources() || OtDataSet()->IsEmpty())
        return false;
    DataSet *ot = OtDataSet();
    DataSet *odp = OdpDataSet();
    // A pending edit is dropped before the question and its answers are deleted.
    if (ot->IsEditing())
        ot->Cancel();
    return InTransaction(
        [&] {
            odp->DisableControls();
            const auto enable = qScopeGuard([odp] { odp->EnableControls(); });
            while (!odp->IsEmpty()) {
                odp->First();
                odp->Delete();
            }
            ot->Delete();
        },
        [this, ot] {
            RestoreOdp();
            ot->Refresh();
        });
}

bool TkoOtazka::Copy()
{
    // Copies only a browsed, non-empty question.
    if (!ValidateDataSources() || !GetIsBrowsing() || OtDataSet()->IsEmpty())
        return false;
    DataSet *ot = OtDataSet();
    const int32_t oldID = ot->FieldByName(QStringLiteral("ID"))->AsInteger();
    const QVariant temCelekID = ot->FieldByName(FieldNameOtazkaTemCelekID)->Value();
    const QVariant text = ot->FieldByName(FieldNameOtazka())->Value();
    bool copied = false;
    {
        ot->DisableControls();
        const auto enable = qScopeGuard([ot] { ot->EnableControls(); });
        copied = InTransaction(
            [&] {
                // The copy gets the same unit and text but a new GUID and type from AppendOt.
                AppendOt(temCelekID);
                ot->FieldByName(FieldNameOtazka())->SetValue(text);
                ot->Post();
                // The new ID is read after Post, once the record exists.
                CopyAnswers(oldID, ot->FieldByName(QStringLiteral("ID"))->AsInteger());
            },
            [this, ot] {
                if (ot->IsEditing())
                    ot->Cancel();
                ot->Refresh();
                RestoreOdp();
            });
    }
    // Loaded whether the copy succeeded or not, so the editor matches the datasets.
    Load();
    return copied;
}

void TkoOtazka::CopyAnswerFields(const QStringList &aFields, int32_t aOldID, int32_t aNewID)
{
    DataSet *odp = OdpDataSet();
    // ID order is the order in which the author entered the answers (for the ordering kind the correct order).
    const auto source = koAppServices->QueryOpen(
        nullptr, QStringLiteral("SELECT * FROM %1 WHERE OtazkaID = ? ORDER BY ID").arg(koOdpovediTableName(GetQuestionType())), QVariantList{aOldID});
    for (source->First(); !source->Eof(); source->Next()) {
        odp->Append();
        odp->FieldByName(FieldNameOdpovedOtazkaID)->SetValue(aNewID);
        for (const QString &field : aFields)
            odp->FieldByName(field)->SetValue(source->FieldByName(field)->Value());
        odp->Post();
    }
}
