/*
 * Runs a seven-page wizard that imports either a unit archive or a question database into the
 * program's database. Every change to the source path goes through ParseAndCheckFile, which sets
 * m_valid, m_questionDatabase and m_sourceFile. Entering the content page calls Analyse, which
 * reads the file once into m_content or m_qdb and fills the source tree. The Next and Back hooks
 * can stop a page change, and entering the importing page runs DoImport, which hands the work to
 * the archive merge or to ImportDatabaze and then always moves to the finish page. Going back from
 * the content page drops the data already read, so the file is read again.
 */
#include "frmVyukaTemCelkyImportUnit.h"

#include "frmVyukaArchiveWizardParts.h"
#include "koVyukaArchiveStr.h"
#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koFileDialogs.h>
#include <koFormHeader.h>
#include <koWizard.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Turns a UTF-8 C string, such as the _STR_ message constants, into a QString.
QString t(const char *aText)
{
    return QString::fromUtf8(aText);
}

// Each wizard page is a bare widget with an 8-pixel-margin vertical layout; layoutOf depends on
// that layout type.
QWidget *page(QWidget *aParent)
{
    auto *widget = new QWidget(aParent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(8, 8, 8, 8);
    return widget;
}

// The static_cast is correct only for widgets built by page(), whose layout is a QVBoxLayout.
QVBoxLayout *layoutOf(QWidget *aWidget)
{
    return static_cast<QVBoxLayout *>(aWidget->layout());
}

// The 20-pixel left indent places the text under the radio button it explains.
QLabel *explanation(const QString &aText, QWidget *aParent)
{
    auto *label = new QLabel(aText, aParent);
    label->setWordWrap(true);
    label->setContentsMargins(20, 0, 0, 4);
    return label;
}

} // namespace

// The default picker returns an empty string on cancel, which ChooseSource treats as no change;
// tests replace this static function so no dialog opens.
std::function<QString(QWidget *)> TfrmVyukaTemCelkyImport::GetOpenFileName = [](QWidget *aParent) {
    return koGetOpenFileName(aParent, QStringLiteral("Import"), QStringLiteral("Vyberte soubor pro import"),
                             QStringLiteral("Všechny podporované formáty (*.tem *.tec *.s2z *.zip);;"
                                            "Kolmar - Scholix v1.20 a novější (*.tem);;"
                                            "Databáze otázek Kolmar - Sorell (*.s2z *.zip);;Všechny soubory (*)"));
};

TfrmVyukaTemCelkyImport::TfrmVyukaTemCelkyImport(QWidget *aParent) : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmVyukaTemCelkyImport"));
    setWindowTitle(QStringLiteral("Kolmar - Klient (Scholix)"));
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Header = new TkoFormHeader(this);
    Header->SetHeaderCaption(QStringLiteral("Import databází otázek a tematických celků"));
    Header->SetHeaderPicture(style()->standardIcon(QStyle::SP_DialogOpenButton).pixmap(24, 24).toImage());
    layout->addWidget(Header);
    wzrdImport = new TkoWizard(this);
    layout->addWidget(wzrdImport, 1);
    using B = TkoWizardButton;
    // Pages are added in the order that EnterPage and the hooks compare against: welcome, source,
    // content, destination, prepared, importing, finish.
    wzrdImport->AddPage(CreateWelcome(), QStringLiteral("Úvod"), QStringLiteral("Úvod"), B::Next | B::Cancel);
    wzrdImport->AddPage(CreateSelectSource(), QStringLiteral("Výběr souboru"),
                        QStringLiteral("Výběr souboru, který obsahuje databáze otázek nebo tematické celky pro import."),
                        B::Back | B::Next | B::Cancel);
    wzrdImport->AddPage(CreateContent(), QStringLiteral("Nastavení importu"),
                        QStringLiteral("Zobrazení struktury importovaných tematických celků a zobrazení nastavení pro "
                                       "způsob importu."),
                        B::Back | B::Next | B::Cancel);
    wzrdImport->AddPage(CreateSelectDestination(), QStringLiteral("Kam importovat"),
                        QStringLiteral("Výběr tematického celku, do kterého se naimportuje obsah vybraného souboru."),
                        B::Back | B::Next | B::Cancel);
    wzrdImport->AddPage(CreatePrepared(), QStringLiteral("Zahájení importu"), QStringLiteral("Zahájení importu"),
                        B::Back | B::Next | B::Cancel);
    // The importing page offers only Cancel, which the progress callbacks poll through
    // CancelRequested; the finish page offers only Finish, which accepts the dialog.
    wzrdImport->AddPage(CreateImporting(), QStringLiteral("Import ..."), QStringLiteral("Probíha konverze dat"),
                        TkoWizardButtons(B::Cancel));
    wzrdImport->AddPage(CreateFinish(), QStringLiteral("Konec"),
                        QStringLiteral("Dokončení importu databází otázek a tematických celků"),
                        TkoWizardButtons(B::Finish));
    // The enter hook does each page's setup, and entering the importing page starts the import;
    // the next and back hooks return -1 to stop a move or aProposed to allow it.
    wzrdImport->SetEnterHook([this](int aPage) { EnterPage(aPage); });
    wzrdImport->SetNextHook([this](int aFrom, int aProposed) { return NextPage(aFrom, aProposed); });
    wzrdImport->SetBackHook([this](int aFrom, int aProposed) { return BackPage(aFrom, aProposed); });
    connect(wzrdImport, &TkoWizard::Finished, this, &QDialog::accept);
    connect(wzrdImport, &TkoWizard::Cancelled, this, &QDialog::reject);
    wzrdImport->SetActivePage(pageWelcome);
}

TfrmVyukaTemCelkyImport::~TfrmVyukaTemCelkyImport()
{
    // deep trees are taken apart without recursion
    koVyukaClearUnitTree(tlSourceTemCelky);
    koVyukaClearUnitTree(twTemCelky);
}

QWidget *TfrmVyukaTemCelkyImport::CreateWelcome()
{
    QWidget *widget = page(this);
    auto *text = new QLabel(
        QStringLiteral("Tento průvodce naimportuje tematické celky z archivu (*.tem) vytvořeného exportem "
                       "tematických celků v programu Kolmar - Scholix verze 1.20 a novější.\n\n"
                       "Načte také databáze otázek programu Kolmar - Sorell (*.s2z) ve výměnném formátu "
                       "(tabulky CSV v kódování UTF-8); každý jejich tematický celek se naimportuje jako nový.\n\n"
                       "Archivy vytvořené původní verzí systému, starší archivy (*.tec) a databáze otázek "
                       "v původním formátu programu Kolmar - Sorell tento program načíst neumí; průvodce je "
                       "rozpozná podle obsahu a oznámí to.\n\n"
                       "Pokračujte tlačítkem \"Další\"."),
        widget);
    text->setWordWrap(true);
    widget->layout()->addWidget(text);
    layoutOf(widget)->addStretch(1);
    return widget;
}

QWidget *TfrmVyukaTemCelkyImport::CreateSelectSource()
{
    QWidget *widget = page(this);
    auto *label = new QLabel(QStringLiteral("Vyberte zdrojový soubor"), widget);
    auto *row = new QHBoxLayout;
    dtSourceFileName = new QLineEdit(widget);
    dtSourceFileName->setObjectName(QStringLiteral("dtSourceFileName"));
    btnSourceFileName = new QToolButton(widget);
    btnSourceFileName->setText(QStringLiteral("..."));
    btnSourceFileName->setToolTip(QStringLiteral("Vyberte soubor pro import"));
    row->addWidget(dtSourceFileName, 1);
    row->addWidget(btnSourceFileName);
    label->setBuddy(dtSourceFileName);
    pnlImportFileInfo = new QWidget(widget);
    auto *grid = new QGridLayout(pnlImportFileInfo);
    grid->addWidget(new QLabel(QStringLiteral("<b>Informace o vybraném souboru</b>"), pnlImportFileInfo), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Název souboru:"), pnlImportFileInfo), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Vytvořeno v programu:"), pnlImportFileInfo), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Verze:"), pnlImportFileInfo), 3, 0);
    lblFileName = new QLabel(pnlImportFileInfo);
    lblProduct = new QLabel(pnlImportFileInfo);
    lblVersion = new QLabel(pnlImportFileInfo);
    grid->addWidget(lblFileName, 1, 1);
    grid->addWidget(lblProduct, 2, 1);
    grid->addWidget(lblVersion, 3, 1);
    grid->setColumnStretch(1, 1);
    lblRefused = new QLabel(widget);
    lblRefused->setWordWrap(true);
    lblRefused->setStyleSheet(QStringLiteral("color: #a00000"));
    QVBoxLayout *layout = layoutOf(widget);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(pnlImportFileInfo);
    layout->addWidget(lblRefused);
    layout->addStretch(1);
    // Both start hidden; ParseAndCheckFile shows the info panel for an accepted file, or the red
    // label when there is a refusal message.
    pnlImportFileInfo->hide();
    lblRefused->hide();
    connect(btnSourceFileName, &QToolButton::clicked, this, &TfrmVyukaTemCelkyImport::ChooseSource);
    // Every keystroke triggers a silent recheck, so the Next button follows the typed path; a
    // message box appears only for explicit actions.
    connect(dtSourceFileName, &QLineEdit::textChanged, this, [this] { ParseAndCheckFile(false); });
    // Enter in the field is handled by the field alone (eventFilter): the dialog's default button would move on
    // a second page.
    dtSourceFileName->installEventFilter(this);
    return widget;
}

QWidget *TfrmVyukaTemCelkyImport::CreateContent()
{
    QWidget *widget = page(this);
    lblAnalyzing = new QLabel(QStringLiteral("Analyzuje se vstupní soubor ..."), widget);
    lblAnalyzing->hide();
    tlSourceTemCelky = new QTreeWidget(widget);
    tlSourceTemCelky->setObjectName(QStringLiteral("tlSourceTemCelky"));
    tlSourceTemCelky->setColumnCount(2);
    tlSourceTemCelky->setHeaderLabels({QStringLiteral("Název tem. celku"), QStringLiteral("Změněno")});
    tlSourceTemCelky->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tlSourceTemCelky->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tlSourceTemCelky->header()->setStretchLastSection(false);
    // This panel is shown only when Analyse finds a unit in the database with the same GUID as the
    // archive's root.
    pnlImportTypeSelect = new QWidget(widget);
    auto *modes = new QVBoxLayout(pnlImportTypeSelect);
    modes->setContentsMargins(0, 0, 0, 0);
    auto *intro = new QLabel(QStringLiteral("Byl nalezen tematický celek se stejným identifikátorem jako má importovaný "
                                            "kořenový tematický celek. Vyberte pravidlo, kterým se bude import řídit:"),
                             pnlImportTypeSelect);
    intro->setWordWrap(true);
    rbImportAsNew = new QRadioButton(QStringLiteral("Importovat jako nový"), pnlImportTypeSelect);
    rbImportUpdate = new QRadioButton(QStringLiteral("Aktualizovat stávající"), pnlImportTypeSelect);
    rbImportRewrite = new QRadioButton(QStringLiteral("Nahradit stávající"), pnlImportTypeSelect);
    // Importing as new is the default, and Analyse selects it again after every read.
    rbImportAsNew->setChecked(true);
    modes->addWidget(intro);
    modes->addWidget(rbImportAsNew);
    modes->addWidget(explanation(QStringLiteral("Importované tematické celky budou naimportovány jako nové. Stávající "
                                                "tematické celky zůstanou zachovány beze změn."),
                                 pnlImportTypeSelect));
    modes->addWidget(rbImportUpdate);
    modes->addWidget(explanation(QStringLiteral("Program dle data poslední změny zaktualizuje stávající tematické celky. "
                                                "Nahradí pouze starší otázky novými, připadně doplní chybějící "
                                                "tematické celky a otázky. "),
                                 pnlImportTypeSelect));
    modes->addWidget(rbImportRewrite);
    modes->addWidget(explanation(QStringLiteral("Program kompletně nahradí stávající tematické celky nově importovanými."),
                                 pnlImportTypeSelect));
    QVBoxLayout *layout = layoutOf(widget);
    layout->addWidget(lblAnalyzing);
    layout->addWidget(tlSourceTemCelky, 1);
    layout->addWidget(pnlImportTypeSelect);
    pnlImportTypeSelect->hide();
    // Any change of mode re-evaluates whether the destination page is enabled, because only a new
    // import needs a destination.
    for (QRadioButton *button : {rbImportAsNew, rbImportUpdate, rbImportRewrite})
        connect(button, &QRadioButton::toggled, this, &TfrmVyukaTemCelkyImport::UpdateImportModeControls);
    return widget;
}

QWidget *TfrmVyukaTemCelkyImport::CreateSelectDestination()
{
    QWidget *widget = page(this);
    auto *label = new QLabel(QStringLiteral("Vyberte tematický celek"), widget);
    twTemCelky = new QTreeWidget(widget);
    twTemCelky->setObjectName(QStringLiteral("twTemCelky"));
    twTemCelky->setColumnCount(1);
    twTemCelky->setHeaderHidden(true);
    cbImportAsRoot = new QCheckBox(QStringLiteral("Importovat jako hlavní (kořenový) tematický celek"), widget);
    label->setBuddy(twTemCelky);
    QVBoxLayout *layout = layoutOf(widget);
    layout->addWidget(label);
    layout->addWidget(twTemCelky, 1);
    layout->addWidget(cbImportAsRoot);
    // The tree can be used only when the unit is not imported as a root and the tree has at least
    // one unit.
    connect(cbImportAsRoot, &QCheckBox::toggled, twTemCelky, [this](bool aOn) {
        twTemCelky->setEnabled(!aOn && twTemCelky->topLevelItemCount() > 0);
    });
    return widget;
}

QWidget *TfrmVyukaTemCelkyImport::CreatePrepared()
{
    QWidget *widget = page(this);
    lblPrepared = new QLabel(widget);
    lblPrepared->setWordWrap(true);
    auto *caption = new QLabel(QStringLiteral("<b>Cílový tematický celek</b>"), widget);
    lblTemCelek = new QLabel(widget);
    lblTemCelek->setWordWrap(true);
    QVBoxLayout *layout = layoutOf(widget);
    layout->addWidget(lblPrepared);
    layout->addWidget(caption);
    layout->addWidget(lblTemCelek);
    layout->addStretch(1);
    return widget;
}

QWidget *TfrmVyukaTemCelkyImport::CreateImporting()
{
    QWidget *widget = page(this);
    pbMain = koVyukaAddProgress(widget, QStringLiteral("Celkový průběh"));
    pbTask = koVyukaAddProgress(widget, QStringLiteral("Aktuální úloha"));
    layoutOf(widget)->addStretch(1);
    return widget;
}

QWidget *TfrmVyukaTemCelkyImport::CreateFinish()
{
    QWidget *widget = page(this);
    lblResult = new QLabel(widget);
    lblResult->setWordWrap(true);
    widget->layout()->addWidget(lblResult);
    layoutOf(widget)->addStretch(1);
    return widget;
}

// When the choice panel is hidden (no matching unit, or a question database), the mode is New
// whatever the radio buttons show; otherwise the checked button decides between Update and
// Rewrite.
TkoVyukaImportMode TfrmVyukaTemCelkyImport::ImportMode() const
{
    if (pnlImportTypeSelect->isHidden() || rbImportAsNew->isChecked())
        return TkoVyukaImportMode::New;
    return rbImportUpdate->isChecked() ? TkoVyukaImportMode::Update : TkoVyukaImportMode::Rewrite;
}

// m_valid is cleared first, so every path that does not accept the file leaves Next disabled.
bool TfrmVyukaTemCelkyImport::ParseAndCheckFile(bool aTellRefusal)
{
    m_valid = false;
    const QString path = dtSourceFileName->text().trimmed();
    const QFileInfo file(path);
    TkoVyukaFileInfo info;
    // The recogniser runs only for an existing regular file; an empty or missing path produces no
    // refusal text.
    if (!path.isEmpty() && file.isFile())
        info = koVyukaRecogniseFile(file.absoluteFilePath());
    else
        info.message.clear(); // nothing chosen yet: nothing to say
    // Only these two kinds are accepted; any other kind keeps Next disabled and shows the
    // recogniser's message in the red label.
    m_valid = info.kind == TkoVyukaFileKind::Archive || info.kind == TkoVyukaFileKind::QuestionDatabase;
    // On refusal the file labels and m_sourceFile keep their previous values, but the panel that
    // shows them is hidden.
    if (m_valid) {
        m_questionDatabase = info.kind == TkoVyukaFileKind::QuestionDatabase;
        m_sourceFile = file.absoluteFilePath();
        lblFileName->setText(file.fileName());
        lblProduct->setText(m_questionDatabase ? QStringLiteral("Kolmar - Sorell") : QStringLiteral("Kolmar - Scholix"));
        lblVersion->setText(info.version);
    }
    pnlImportFileInfo->setVisible(m_valid);
    lblRefused->setText(info.message);
    lblRefused->setVisible(!m_valid && !info.message.isEmpty());
    // The button is changed only while the source page is active, so a check run from elsewhere
    // does not change another page's buttons.
    if (wzrdImport->ActivePage() == pageSelectSource)
        wzrdImport->SetButtonEnabled(TkoWizardButton::Next, m_valid);
    // The box appears only when aTellRefusal is set (Enter, the picker, the Next hook), never for
    // a plain keystroke.
    if (aTellRefusal && !m_valid && !info.message.isEmpty())
        ShowMsgDlg(koApplicationTitle(), info.message, mtError, {mbOK});
    return m_valid;
}

bool TfrmVyukaTemCelkyImport::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // Only Enter pressed in the source field is intercepted; every other key and object goes to
    // the default handling.
    if (aWatched == dtSourceFileName && aEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(aEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // a file that can be imported moves the wizard on by one page; another one is told why not
            if (ParseAndCheckFile(true))
                wzrdImport->GoNext();
            // Enter is consumed even when the file is refused, so the dialog's default button
            // never sees it and cannot move a second page.
            return true;
        }
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

void TfrmVyukaTemCelkyImport::ChooseSource()
{
    const QString chosen = GetOpenFileName(this);
    if (chosen.isEmpty())
        return;
    {
        // Blocking signals prevents the silent check from textChanged, so the check below runs
        // once and can show the refusal.
        const QSignalBlocker blocker(dtSourceFileName);
        dtSourceFileName->setText(QDir::toNativeSeparators(chosen));
    }
    // A refused pick is removed from the field; clear() is not blocked, so its silent check hides
    // the panel and disables Next.
    if (!ParseAndCheckFile(true))
        dtSourceFileName->clear();
}

bool TfrmVyukaTemCelkyImport::Analyse()
{
    // Skips reading when data for the same file is already loaded; for example, going back from
    // the destination page to the content page keeps the tree without reading again.
    if ((m_content || m_qdb) && m_analysedFile == m_sourceFile)
        return true;
    m_content.reset();
    m_qdb.reset();
    koVyukaClearUnitTree(tlSourceTemCelky);
    lblAnalyzing->show();
    tlSourceTemCelky->hide();
    // Lets the "analysing" label paint before a possibly long read.
    koVyukaProcessEvents();
    try {
        if (m_questionDatabase)
            m_qdb = std::make_unique<TkoVyukaQDB>(koVyukaReadQuestionDatabase(m_sourceFile));
        else
            m_content = std::make_unique<TkoVyukaArchiveContent>(koVyukaReadArchive(m_sourceFile));
        m_analysedFile = m_sourceFile;
    } catch (const std::exception &e) {
        lblAnalyzing->hide();
        tlSourceTemCelky->show();
        ShowMsgDlg(koApplicationTitle(), t(_STR_ArchiveImportError).arg(QString::fromUtf8(e.what())), mtError, {mbOK});
        return false;
    }
    if (m_qdb) {
        // The units of a question database are a flat list; each becomes a new unit.
        QList<TkoVyukaTreeUnit> units;
        // Units get ids 1..n with owner -1, so each one appears at the top level with no date; for
        // example, three units give ids 1, 2, 3, all roots.
        for (qsizetype i = 0; i < m_qdb->units.size(); ++i)
            units.append({int32_t(i + 1), -1, m_qdb->units.at(i).name, QDateTime()});
        koVyukaFillUnitTree(tlSourceTemCelky, units);
        lblAnalyzing->hide();
        tlSourceTemCelky->show();
        // With no existing root the panel stays hidden, so ImportMode returns New.
        m_existingRoot = -1;
        pnlImportTypeSelect->hide();
        rbImportAsNew->setChecked(true);
        return true;
    }
    QList<TkoVyukaTreeUnit> units;
    // Archive rows keep their id and owner, so the tree shows the archive's own hierarchy with
    // names and last-change dates.
    for (const TkoVyukaArchiveRow &row : m_content->tables.value(QStringLiteral("sznTemCelky")))
        units.append({row.id, row.owner, m_content->Value(QStringLiteral("sznTemCelky"), row, QStringLiteral("Nazev")).toString(),
                      m_content->Value(QStringLiteral("sznTemCelky"), row, QStringLiteral("DatumPosledniZmeny")).toDateTime()});
    koVyukaFillUnitTree(tlSourceTemCelky, units);
    lblAnalyzing->hide();
    tlSourceTemCelky->show();
    const TkoVyukaArchiveRow *root = m_content->Root();
    // The root's GUID is looked up in the database; only a positive result counts as a match and
    // shows the mode choice, and an archive without a root gives -1.
    m_existingRoot =
        root ? koVyukaFindUnitByGUID(m_content->Value(QStringLiteral("sznTemCelky"), *root, QStringLiteral("GUID")).toString())
             : -1;
    pnlImportTypeSelect->setVisible(m_existingRoot > 0);
    rbImportAsNew->setChecked(true);
    return true;
}

void TfrmVyukaTemCelkyImport::UpdateImportModeControls()
{
    // Update and Rewrite target the existing units by identifier, so the destination page is
    // disabled for them.
    wzrdImport->SetPageEnabled(pageSelectDestination, ImportMode() == TkoVyukaImportMode::New);
}

void TfrmVyukaTemCelkyImport::EnterPage(int aPage)
{
    switch (aPage) {
    case pageSelectSource:
        // Checking again on entry keeps Next in step with the field, for example after coming back
        // from a later page.
        ParseAndCheckFile(false);
        dtSourceFileName->setFocus();
        break;
    case pageContent:
        if (!Analyse()) {
            // A failed read sends the wizard back to the source page and skips the mode update.
            wzrdImport->SetActivePage(pageSelectSource);
            return;
        }
        UpdateImportModeControls();
        break;
    case pageSelectDestination: {
        // The destination tree is refilled from the database each time this page is entered.
        koVyukaFillUnitTree(twTemCelky, koVyukaDatabaseUnits());
        // With an empty database, importing as a root is forced and the checkbox is locked,
        // because there is no unit to import under.
        const bool empty = twTemCelky->topLevelItemCount() == 0;
        cbImportAsRoot->setChecked(empty);
        cbImportAsRoot->setEnabled(!empty);
        twTemCelky->setEnabled(!empty);
        if (empty)
            break;
        // A copy of a unit that is already here goes beside it, under its parent, not inside it.
        QTreeWidgetItem *existing = m_existingRoot > 0 ? koVyukaFindUnitItem(twTemCelky, m_existingRoot) : nullptr;
        // An existing root at the top level makes the copy a new root; one with a parent gets that
        // parent selected below; without a match the first top-level unit is selected.
        if (existing && !existing->parent())
            cbImportAsRoot->setChecked(true);
        koVyukaSetCurrentUnitItem(twTemCelky, existing && existing->parent() ? existing->parent() : twTemCelky->topLevelItem(0));
        twTemCelky->setFocus();
        break;
    }
    case pagePreparedToImport: {
        QString mode;
        switch (ImportMode()) {
        case TkoVyukaImportMode::New: mode = QStringLiteral("Importovat jako nový"); break;
        case TkoVyukaImportMode::Update: mode = QStringLiteral("Aktualizovat stávající"); break;
        case TkoVyukaImportMode::Rewrite: mode = QStringLiteral("Nahradit stávající"); break;
        }
        // The file name and version are escaped because the label shows HTML; the count comes from
        // the archive, then the database list, and is 0 when neither is loaded.
        lblPrepared->setText(QStringLiteral("<b>Informace o vybraném souboru</b><br>Název souboru: %1<br>"
                                            "Vytvořeno v programu: %2<br>Verze: %3<br>Tematických celků: %4<br>"
                                            "Způsob importu: %5")
                                 .arg(lblFileName->text().toHtmlEscaped(), lblProduct->text(), lblVersion->text().toHtmlEscaped())
                                 .arg(m_content ? m_content->UnitCount() : m_qdb ? int(m_qdb->units.size()) : 0)
                                 .arg(mode));
        const QTreeWidgetItem *item = twTemCelky->currentItem();
        QString target;
        // Update and Rewrite name no single target; New shows the selected unit unless the root
        // checkbox is checked or nothing is selected.
        if (ImportMode() != TkoVyukaImportMode::New)
            target = QStringLiteral("(stávající tematické celky se stejnými identifikátory)");
        else if (!cbImportAsRoot->isChecked() && item)
            target = item->text(0);
        else
            target = QStringLiteral("(nový hlavní tematický celek)");
        lblTemCelek->setText(target);
        break;
    }
    case pageImporting:
        // The import runs as soon as this page is entered; DoImport itself moves the wizard to the
        // finish page.
        DoImport();
        break;
    default:
        break;
    }
}

int TfrmVyukaTemCelkyImport::NextPage(int aFrom, int aProposed)
{
    // Leaving the source page needs an accepted file, and the refusal is shown in a box.
    if (aFrom == pageSelectSource && !ParseAndCheckFile(true))
        return -1;
    // Leaving the destination page needs either the root checkbox or a selected unit.
    if (aFrom == pageSelectDestination && !cbImportAsRoot->isChecked() && !twTemCelky->currentItem())
        return -1;
    // Rewrite goes ahead only after ConfirmRewrite agrees.
    if (aFrom == pagePreparedToImport && ImportMode() == TkoVyukaImportMode::Rewrite && !ConfirmRewrite())
        return -1;
    return aProposed;
}

int TfrmVyukaTemCelkyImport::BackPage(int aFrom, int aProposed)
{
    // Going back from the content forgets the read archive: forward again reads the file anew.
    if (aFrom == pageContent) {
        m_content.reset();
        m_qdb.reset();
        m_analysedFile.clear();
    }
    return aProposed;
}

bool TfrmVyukaTemCelkyImport::ConfirmRewrite()
{
    // Without an analysed archive, replacing is refused; an archive that replaces nothing proceeds
    // without asking.
    if (!m_content)
        return false;
    const TkoVyukaRewriteLosses losses = koVyukaRewriteLosses(*m_content);
    if (!losses.Any())
        return true;
    // Asks yes or no with the four loss counts from koVyukaRewriteLosses; only Yes lets the wizard
    // continue.
    return ShowMsgDlg(koApplicationTitle(),
                      t(_STR_ArchiveRewriteLosses).arg(losses.priklady).arg(losses.otazky).arg(losses.files).arg(losses.rules),
                      mtConfirmation, {mbYes, mbNo})
           == mrYes;
}

void TfrmVyukaTemCelkyImport::DoImport()
{
    // Lets the importing page paint first; ResetCancel clears a cancel request left over from an
    // earlier run.
    koVyukaProcessEvents();
    wzrdImport->ResetCancel();
    wzrdImport->SetBusy(true);
    pbMain->setValue(0);
    pbTask->setValue(0);
    QString result;
    try {
        // The question-database path gets its result text from ImportDatabaze, which handles its
        // own errors, and finishes here on its own.
        if (m_qdb) {
            result = ImportDatabaze(lblVersion->text());
            m_qdb.reset();
            m_analysedFile.clear();
            wzrdImport->SetBusy(false);
            lblResult->setText(result);
            wzrdImport->SetActivePage(pageFinish);
            return;
        }
        if (!m_content)
            throw koException(t(_STR_ArchiveNoUnits));
        // Update and Rewrite pass -1 and rely on identifiers; New passes -1 for a new root, or
        // else the id of the unit selected in the tree.
        const int32_t destination = ImportMode() != TkoVyukaImportMode::New || cbImportAsRoot->isChecked()
                                        ? -1
                                        : koVyukaCurrentUnit(twTemCelky);
        pbMain->setRange(0, m_content->UnitCount());
        const TkoVyukaMergeResult merged =
            koVyukaMergeArchive(*m_content, ImportMode(), destination, [this](int aDone, int aTotal) {
                pbMain->setValue(aDone);
                pbTask->setRange(0, aTotal);
                pbTask->setValue(aDone);
                koVyukaProcessEvents();
                return !wzrdImport->CancelRequested();
            });
        result = QStringLiteral("Import byl dokončen.\n\nNaimportované nebo nahrazené tematické celky: %1\n"
                                "Tematické celky ponechané beze změny: %2")
                     .arg(merged.unitsWritten)
                     .arg(merged.unitsUnchanged);
        // An interrupted merge shows up as a shortfall: for example, 10 units with 4 written and 3
        // unchanged gives 7 < 10, so the note is added.
        if (merged.unitsWritten + merged.unitsUnchanged < m_content->UnitCount())
            result += QStringLiteral("\n\nImport byl přerušen; zbývající tematické celky nebyly naimportovány.");
    } catch (const std::exception &e) {
        // An error is shown at once and also written into the finish page text.
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(e.what()), mtError, {mbOK});
        result = QStringLiteral("Import se nezdařil.\n\n%1").arg(QString::fromUtf8(e.what()));
    }
    // The archive is dropped after every attempt, successful or not, so a later import reads the
    // file again.
    m_content.reset();
    m_analysedFile.clear();
    wzrdImport->SetBusy(false);
    lblResult->setText(result);
    wzrdImport->SetActivePage(pageFinish);
}

QString TfrmVyukaTemCelkyImport::ImportDatabaze(const QString & /*aVersion*/)
{
    if (!m_qdb)
        return QStringLiteral("Import se nezdařil.\n\n%1").arg(t(_STR_QDBNoUnits));
    // The destination the tree shows; a root unit (-1, as the tree's roots have) when none is chosen.
    const int32_t destination = cbImportAsRoot->isChecked() ? -1 : koVyukaCurrentUnit(twTemCelky);
    pbMain->setRange(0, int(m_qdb->units.size()));
    // A 0..0 range shows the task bar as busy while the import runs; it is filled at the end.
    pbTask->setRange(0, 0);
    TkoVyukaQDBResult imported;
    try {
        imported = koVyukaImportQuestionDatabase(
            *m_qdb, destination,
            [](const QString &aUnit, const QString &aError) {
                Q_UNUSED(aUnit);
                ShowMsgDlg(koApplicationTitle(), aError, mtError, {mbOK});
            },
            [this](int aDone, int /*aTotal*/) {
                pbMain->setValue(aDone);
                koVyukaProcessEvents();
                return !wzrdImport->CancelRequested();
            });
    } catch (const std::exception &e) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(e.what()), mtError, {mbOK});
        return QStringLiteral("Import se nezdařil.\n\n%1").arg(QString::fromUtf8(e.what()));
    }
    pbTask->setRange(0, 1);
    pbTask->setValue(1);
    QString result = QStringLiteral("Import byl dokončen.\n\nNaimportované tematické celky: %1\nTestové otázky: %2")
                         .arg(imported.unitsImported)
                         .arg(imported.questions);
    if (imported.unitsFailed > 0)
        result += QStringLiteral("\nTematické celky, které se nepodařilo naimportovat: %1").arg(imported.unitsFailed);
    // A shortfall means the import was interrupted: for example, 5 units with 2 imported and 1
    // failed gives 3 < 5.
    if (imported.unitsImported + imported.unitsFailed < m_qdb->units.size())
        result += QStringLiteral("\n\nImport byl přerušen; zbývající tematické celky nebyly naimportovány.");
    if (imported.picturesMissing > 0) {
        // At most the first 10 picture names are listed; for example, 12 missing gives 10 names
        // followed by "...".
        QStringList names = imported.missingPictures.mid(0, 10);
        if (imported.missingPictures.size() > 10)
            names << QStringLiteral("...");
        const QString missing = t(_STR_QDBPicturesMissing).arg(imported.picturesMissing).arg(names.join(QStringLiteral(", ")));
        ShowMsgDlg(koApplicationTitle(), missing, mtWarning, {mbOK});
        // The warning about missing pictures is shown in a box and also added to the finish page
        // text.
        result += QStringLiteral("\n\n") + missing;
    }
    return result;
}
