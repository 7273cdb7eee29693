/*
 * A five-page wizard that reads a student list from a file or the clipboard, checks it and writes
 * it into sznStudentu. Every source goes through LoadTable, which maps header captions to known
 * columns and stores the trimmed, shortened values in m_rows. LoadTable also validates birth
 * numbers and fills the preview; the source page's Next is enabled only for a usable list. The
 * options page picks the group and whether to add to or replace the list. Entering the import page
 * queues DoImport, which creates accounts, writes the records in one transaction and fills
 * m_imported. The last page lists the new logins, and finishing unprinted asks first.
 */
#include "frmEvidenceBaseSznStudentuImportUnit.h"

#include "frmEvidenceBaseSznUnit.h"
#include "koEvidenceBaseIntfUnit.h"
#include "koEvidenceBaseResourceUnit.h"
#include "koEvidenceBaseUnit.h"

#include <koApplicationServices.h>
#include <koButtons.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koFileDialogs.h>
#include <koRodneCislo.h>
#include <koWizard.h>

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column indexes into the per-row value array and both grids' cells; cCount is the number of
// columns and sizes the arrays.
enum Column { cJmeno, cPrijmeni, cUlice, cMesto, cPSC, cRodneCislo, cMobil, cTelefon, cEMail, cTrida, cStat,
              cDatumNarozeni, cCount };

// Captions in Column order, used as preview headers and as column names in the notes about
// shortened values.
const char *const columnCaptions[cCount] = {"Jméno", "Příjmení", "Ulice", "Město", "PSČ", "Rodné číslo", "Mobil",
                                            "Telefon", "E-Mail", "Třída", "Stát", "Datum narození"};

// A header as a key: without diacritics, blanks, dots and dashes, lower case.
QString headerKey(const QString &aText)
{
    QString key;
    // Compatibility decomposition splits an accented letter into its base letter plus a combining
    // mark, and the mark is dropped. For example "Rodné číslo" becomes "rodnecislo" and "E-Mail"
    // becomes "email". A non-ASCII letter with no ASCII base is dropped entirely.
    for (const QChar ch : aText.normalized(QString::NormalizationForm_KD))
        if (ch.isLetterOrNumber() && ch.unicode() < 0x80)
            key += ch.toLower();
    return key;
}

int columnOfHeader(const QString &aHeader)
{
    // Several spellings map to one column ("Adresa" and "Ulice" both fill the street). A header
    // not listed gives -1, and LoadTable ignores that column's values.
    static const QHash<QString, int> known{
        {QStringLiteral("jmeno"), cJmeno},         {QStringLiteral("krestnijmeno"), cJmeno},
        {QStringLiteral("prijmeni"), cPrijmeni},   {QStringLiteral("ulice"), cUlice},
        {QStringLiteral("adresa"), cUlice},        {QStringLiteral("mesto"), cMesto},
        {QStringLiteral("obec"), cMesto},          {QStringLiteral("psc"), cPSC},
        {QStringLiteral("rodnecislo"), cRodneCislo}, {QStringLiteral("rc"), cRodneCislo},
        {QStringLiteral("mobil"), cMobil},         {QStringLiteral("telefon"), cTelefon},
        {QStringLiteral("email"), cEMail},         {QStringLiteral("trida"), cTrida},
        {QStringLiteral("stat"), cStat},           {QStringLiteral("datumnarozeni"), cDatumNarozeni},
        {QStringLiteral("narozen"), cDatumNarozeni}};
    return known.value(headerKey(aHeader), -1);
}

QDate dateOf(const QString &aText)
{
    // The three text forms are tried in order and the first valid parse wins, so "1.2.2005" is
    // read day first, as 1 February.
    for (const char *format : {"d.M.yyyy", "yyyy-MM-dd", "d. M. yyyy"}) {
        const QDate date = QDate::fromString(aText.trimmed(), QString::fromLatin1(format));
        if (date.isValid())
            return date;
    }
    bool ok = false;
    const int serial = aText.toInt(&ok);
    // A spreadsheet's day number (days since 30.12.1899).
    if (ok && serial > 0 && serial < 80000)
        return QDate(1899, 12, 30).addDays(serial);
    // An invalid QDate means "no date"; LoadTable may then take the date from the birth number.
    return {};
}

QTableWidget *table(QWidget *aParent, const QString &aName)
{
    // Shared setup of the preview and summary grids: read-only, whole-row selection, no row
    // numbers.
    auto *grid = new QTableWidget(aParent);
    grid->setObjectName(aName);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Columns as wide as their contents, the last one filling the rest. Sizing the columns to their contents takes the
// last one out of its stretch until the grid is resized (a grid filled while shown kept a gap on the right).
void fitColumns(QTableWidget *aGrid)
{
    aGrid->resizeColumnsToContents();
    aGrid->horizontalHeader()->setStretchLastSection(false);
    aGrid->horizontalHeader()->setStretchLastSection(true);
}

QLabel *note(const QString &aText, QWidget *aParent)
{
    auto *label = new QLabel(aText, aParent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TfrmEvidenceBaseSznStudentuImport::TfrmEvidenceBaseSznStudentuImport(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmEvidenceBaseSznStudentuImport"));
    setWindowTitle(QString::fromUtf8(_STR_EB_FormCaption));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    wzrdImport = new TkoWizard(this);
    wzrdImport->setObjectName(QStringLiteral("wzrdImport"));
    layout->addWidget(wzrdImport);
    const auto back = TkoWizardButton::Back;
    const auto next = TkoWizardButton::Next;
    const auto cancel = TkoWizardButton::Cancel;
    // AddPage returns page indices in the order the pages are added. The importing and finish
    // indices are kept as members because DoImport jumps to them and the hooks compare against
    // them.
    wzrdImport->AddPage(BuildWelcome(), QStringLiteral("Úvod"),
                        QStringLiteral("Průvodce importem seznamu studentů a tříd."), next | cancel);
    const int pageSource = wzrdImport->AddPage(
        BuildSelectSource(), QStringLiteral("Načtení souboru"),
        QStringLiteral("Výběr zdrojového souboru, který obsahuje seznam studentů a provedení jeho analýzy."),
        back | next | cancel);
    const int pageContent = wzrdImport->AddPage(
        BuildContent(), QStringLiteral("Nastavení parametrů"),
        QStringLiteral("Nastavení základních údajů potřebných pro import seznamu studentů a tříd."),
        back | next | cancel);
    // While importing only Cancel is offered, and on the summary page only Finish.
    m_pageImporting = wzrdImport->AddPage(BuildImporting(), QStringLiteral("Import ..."),
                                          QStringLiteral("Probíhá import seznamu studentů."),
                                          TkoWizardButtons(TkoWizardButton::Cancel));
    m_pageFinish = wzrdImport->AddPage(BuildFinish(), QStringLiteral("Dokončení (tisk)"),
                                       QStringLiteral("Souhrnný přehled seznamu naimportovaných studentů. Možnost tisku "
                                                      "vygenerovaných přihlašovacích jmen a hesel."),
                                       TkoWizardButtons(TkoWizardButton::Finish));
    // Entering the source page again, for example with Back, recomputes Next from the list already
    // loaded.
    wzrdImport->SetEnterHook([this, pageSource](int aPage) {
        if (aPage == pageSource)
            wzrdImport->SetButtonEnabled(TkoWizardButton::Next, !m_rows.isEmpty() && lblProblems->isHidden());
        if (aPage == m_pageImporting)
            QMetaObject::invokeMethod(this, [this] { DoImport(); }, Qt::QueuedConnection);
        if (aPage == m_pageFinish)
            ShowSummary();
    });
    // Moving forward from the options page in replace mode asks for confirmation; -1 is returned
    // instead of the proposed page when the answer is no.
    wzrdImport->SetNextHook([this, pageContent](int aFrom, int aProposed) {
        if (aFrom == pageContent && !ConfirmReplace())
            return -1;
        return aProposed;
    });
    // FinishAllowed can block Finish when the logins were not printed.
    wzrdImport->SetFinishHook([this] { return FinishAllowed(); });
    wzrdImport->SetCancelHook([] { return true; });
    connect(wzrdImport, &TkoWizard::Finished, this, &QDialog::accept);
    connect(wzrdImport, &TkoWizard::Cancelled, this, &QDialog::reject);
    wzrdImport->SetActivePage(0);
    resize(920, 580);
}

TfrmEvidenceBaseSznStudentuImport::~TfrmEvidenceBaseSznStudentuImport() = default;

QWidget *TfrmEvidenceBaseSznStudentuImport::BuildWelcome()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageWelcome"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(note(
        QStringLiteral("Průvodce načte seznam studentů ze souboru, který škola již má (text oddělený tabulátory, "
                       "středníky nebo čárkami, CSV, sešit XLS, XLSX nebo ODS, tabulka HTML, XML, tabulka dBase, "
                       "databáze Access, datový soubor SPSS), nebo ze schránky. První "
                       "řádek musí obsahovat názvy sloupců (v XML jsou to názvy prvků), například Jméno, Příjmení, Rodné číslo, Třída, Ulice, Město, PSČ, "
                       "Datum narození, Telefon, Mobil, E-Mail.\n\nChybějící třídy průvodce založí (text „1.A“ je "
                       "ročník 1 a označení A) a studentům vytvoří přihlašovací jména a hesla, která na konci "
                       "vytisknete."),
        page));
    layout->addStretch();
    return page;
}

QWidget *TfrmEvidenceBaseSznStudentuImport::BuildSelectSource()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageSelectSource"));
    auto *layout = new QVBoxLayout(page);
    auto *buttons = new QHBoxLayout;
    btnFileImport = new TkoButton(QStringLiteral("Načíst a analyzovat zdrojový soubor"), page);
    btnFileImport->setObjectName(QStringLiteral("btnFileImport"));
    btnClipboard = new TkoButton(QStringLiteral("Načíst ze schránky"), page);
    btnClipboard->setObjectName(QStringLiteral("btnClipboard"));
    buttons->addWidget(btnFileImport);
    buttons->addWidget(btnClipboard);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(note(QStringLiteral("Načíst lze text (CSV, TXT), sešit Excelu (XLS, XLSX), sešit ODS, "
                                          "tabulku HTML, XML, tabulku dBase (DBF), databázi Access (MDB, ACCDB) "
                                          "a datový soubor SPSS (SAV)."),
                           page));
    auto *tableLine = new QHBoxLayout;
    lblTable = new QLabel(QStringLiteral("&Tabulka databáze:"), page);
    cbTable = new QComboBox(page);
    cbTable->setObjectName(QStringLiteral("cbTable"));
    lblTable->setBuddy(cbTable);
    tableLine->addWidget(lblTable);
    tableLine->addWidget(cbTable, 1);
    tableLine->addStretch(1);
    layout->addLayout(tableLine);
    // The table and encoding choosers stay hidden until LoadFile finds an Access file with several
    // tables, or a text file with a detected encoding.
    lblTable->setVisible(false);
    cbTable->setVisible(false);
    // activated fires only on the person's choice, so filling the combo in LoadFile does not load
    // a table by itself.
    connect(cbTable, &QComboBox::activated, this, [this] { LoadAccessTable(cbTable->currentText()); });
    auto *encodingLine = new QHBoxLayout;
    lblEncoding = new QLabel(QStringLiteral("&Kódování textu:"), page);
    cbEncoding = new QComboBox(page);
    cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    cbEncoding->addItem(QStringLiteral("UTF-8"), QString::fromLatin1(koEncodingUtf8));
    cbEncoding->addItem(QStringLiteral("Windows-1250 (středoevropské)"), QString::fromLatin1(koEncodingCp1250));
    lblEncoding->setBuddy(cbEncoding);
    encodingLine->addWidget(lblEncoding);
    encodingLine->addWidget(cbEncoding);
    encodingLine->addStretch(1);
    layout->addLayout(encodingLine);
    lblEncoding->setVisible(false);
    cbEncoding->setVisible(false);
    connect(cbEncoding, &QComboBox::activated, this, [this] {
        // The file name is copied first because ClearList, called on failure, empties m_textFile;
        // on success the chooser is shown again with the chosen encoding.
        const QString file = m_textFile;
        const QString encoding = cbEncoding->currentData().toString();
        try {
            LoadTable(koReadStudentList(file, encoding));
        } catch (const std::exception &error) {
            ClearList();
            ShowMsgDlg(windowTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
            return;
        }
        m_textFile = file;
        ShowEncoding(encoding);
    });
    auto *found = new QLabel(QStringLiteral("Nalezené záznamy"), page);
    found->setObjectName(QStringLiteral("lblFound"));
    layout->addWidget(found);
    grdPreview = table(page, QStringLiteral("grdPreview"));
    layout->addWidget(grdPreview, 1);
    // lblProblems doubles as the "list unusable" flag: the source page's enter hook enables Next
    // only while it is hidden.
    lblProblems = note(QString(), page);
    lblProblems->setObjectName(QStringLiteral("lblProblems"));
    lblProblems->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblProblems->setVisible(false);
    layout->addWidget(lblProblems);
    lblCut = note(QString(), page);
    lblCut->setObjectName(QStringLiteral("lblCut"));
    lblCut->setVisible(false);
    layout->addWidget(lblCut);
    found->setVisible(false);
    grdPreview->setVisible(false);
    connect(btnFileImport, &QAbstractButton::clicked, this, [this] { LoadFromFile(); });
    connect(btnClipboard, &QAbstractButton::clicked, this, [this] { LoadFromClipboard(); });
    return page;
}

QWidget *TfrmEvidenceBaseSznStudentuImport::BuildContent()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageContent"));
    auto *layout = new QVBoxLayout(page);
    auto *groupLabel = new QLabel(QStringLiteral("Nově naimportovaní studenti budou zařazeni do &skupiny"), page);
    dtGroup = new QComboBox(page);
    dtGroup->setObjectName(QStringLiteral("dtGroup"));
    groupLabel->setBuddy(dtGroup);
    layout->addWidget(groupLabel);
    layout->addWidget(dtGroup);
    // Students never become administrators: that group is not offered; the students' group comes first.
    const int32_t admins = koAppServices->AdministratorsGroupID(koEvidenceBase);
    // When no groups table is returned the combo stays empty, and DoImport then stores -1 as the
    // group.
    if (const auto groups = koAppServices->TableOpenSznGroups(koEvidenceBase)) {
        QList<QPair<QString, int>> choices;
        for (groups->First(); !groups->Eof(); groups->Next()) {
            const int id = groups->FieldByName(QStringLiteral("ID"))->AsInteger();
            // Only groups the account service lets this user hand out are listed; they are sorted
            // by Czech collation so accented captions sort in Czech order.
            if (id != admins && koAppServices->GroupMayBeGiven(koEvidenceBase, id))
                choices.append({groups->FieldByName(QStringLiteral("Caption"))->AsString(), id});
        }
        QCollator czech{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
        std::sort(choices.begin(), choices.end(),
                  [&czech](const auto &aLeft, const auto &aRight) { return czech.compare(aLeft.first, aRight.first) < 0; });
        for (const auto &[caption, id] : choices)
            dtGroup->addItem(caption, id);
        // Preselects the group whose caption equals the default user name, falling back to the
        // first listed group.
        const int students = dtGroup->findText(QString::fromUtf8(_STR_DefaultUserName));
        dtGroup->setCurrentIndex(students >= 0 ? students : 0);
    }
    layout->addSpacing(12);
    rbUpdate = new QRadioButton(QStringLiteral("&Aktualizovat seznam studentů"), page);
    rbUpdate->setObjectName(QStringLiteral("rbUpdate"));
    // Update is the default, so replacing needs an explicit choice followed by the ConfirmReplace
    // prompt.
    rbUpdate->setChecked(true);
    layout->addWidget(rbUpdate);
    auto *updateNote = note(QStringLiteral("Program pouze doplní stávající seznam studentů novými záznamy. Kontrola se "
                                           "provádí na základě rodného čísla. Pokud v importovaném seznamu nejsou RČ "
                                           "uvedena, bude seznam naimportován celý. Původní přihlašovací jména a hesla "
                                           "zůstanou studentům zachovány."),
                            page);
    updateNote->setIndent(22);
    layout->addWidget(updateNote);
    rbReplace = new QRadioButton(QStringLiteral("&Přepsat seznam studentů"), page);
    rbReplace->setObjectName(QStringLiteral("rbReplace"));
    layout->addWidget(rbReplace);
    auto *replaceNote = note(QStringLiteral("Dojde ke kompletnímu odstranění stávajícího seznamu studentů. Program poté "
                                            "naimportuje nový seznam studentů a pro všechny studenty vytvoři nové "
                                            "přihlašovací jméno a heslo. Třídy zůstanou zachovány."),
                             page);
    replaceNote->setIndent(22);
    layout->addWidget(replaceNote);
    layout->addStretch();
    return page;
}

QWidget *TfrmEvidenceBaseSznStudentuImport::BuildImporting()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageImporting"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Celkový průběh"), page));
    // DoImport sets this bar's range from the number of students to add.
    pbMain = new QProgressBar(page);
    pbMain->setObjectName(QStringLiteral("pbMain"));
    layout->addWidget(pbMain);
    layout->addStretch();
    return page;
}

QWidget *TfrmEvidenceBaseSznStudentuImport::BuildFinish()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageFinish"));
    auto *layout = new QVBoxLayout(page);
    btnPrint = new TkoButton(QStringLiteral("&Tisk přihlašovacích jmen a hesel"), page);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    auto *line = new QHBoxLayout;
    line->addWidget(btnPrint);
    line->addStretch();
    layout->addLayout(line);
    layout->addWidget(new QLabel(QStringLiteral("Přehled vytvořených uživatelských účtů a hesel"), page));
    grdSummary = table(page, QStringLiteral("grdSummary"));
    layout->addWidget(grdSummary, 1);
    connect(btnPrint, &QAbstractButton::clicked, this, [this] { PrintLogins(); });
    return page;
}

void TfrmEvidenceBaseSznStudentuImport::LoadFromFile()
{
    const QString file = koGetOpenFileName(
        this, QStringLiteral("ImportStudentu"), QStringLiteral("Načtení seznamu studentů"),
        QStringLiteral("Seznamy studentů (*.csv *.txt *.tsv *.xls *.xlsx *.ods *.htm *.html *.xml *.dbf *.mdb *.accdb "
                       "*.sav *.zsav);;Text (*.csv *.txt *.tsv);;Sešity Excelu (*.xls *.xlsx);;Sešity ODS (*.ods);;"
                       "HTML a XML (*.htm *.html *.xml);;Tabulky dBase (*.dbf);;Databáze Access (*.mdb *.accdb);;"
                       "Data SPSS (*.sav *.zsav);;Všechny soubory (*)"));
    // An empty name means the file dialog was cancelled; the list already loaded stays.
    if (file.isEmpty())
        return;
    LoadFile(file);
}

bool TfrmEvidenceBaseSznStudentuImport::LoadFile(const QString &aFileName)
{
    // Cleared first so that a failed read never leaves the previous file's list, table choice or
    // encoding in place.
    ClearList();
    try {
        const QString suffix = QFileInfo(aFileName).suffix().toLower();
        // Any file other than Access goes through koReadStudentList. A non-empty Encoding in its
        // result marks a text source, and the encoding chooser is offered so the file can be read
        // again with the other encoding.
        if (suffix != u"mdb" && suffix != u"accdb") {
            const TkoImportTable table = koReadStudentList(aFileName);
            const bool usable = LoadTable(table);
            if (!table.Encoding.isEmpty()) {
                m_textFile = aFileName;
                ShowEncoding(table.Encoding);
            }
            return usable;
        }
        const QStringList tables = koAccessTableNames(aFileName);
        // The table chooser is shown only when there is a choice. The first table is read at once;
        // an empty table list passes an empty table name.
        if (tables.size() > 1) {
            const QSignalBlocker blocker(cbTable);
            cbTable->addItems(tables);
            cbTable->setCurrentIndex(0);
            lblTable->setVisible(true);
            cbTable->setVisible(true);
        }
        // Kept for LoadAccessTable, which reads the same file again when another table is chosen.
        m_accessFile = aFileName;
        return LoadTable(koReadAccessTable(aFileName, tables.value(0)));
    } catch (const std::exception &error) {
        ClearList();
        ShowMsgDlg(windowTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    }
    return false;
}

void TfrmEvidenceBaseSznStudentuImport::LoadAccessTable(const QString &aTable)
{
    try {
        LoadTable(koReadAccessTable(m_accessFile, aTable));
    } catch (const std::exception &error) {
        // Unlike ClearList, this keeps the Access file and its table chooser, so another table can
        // be tried.
        m_rows.clear();
        grdPreview->setRowCount(0);
        wzrdImport->SetButtonEnabled(TkoWizardButton::Next, false);
        ShowMsgDlg(windowTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    }
}

void TfrmEvidenceBaseSznStudentuImport::ShowEncoding(const QString &aEncoding)
{
    // An encoding not in the list makes findData return -1, and the first entry, UTF-8, is shown.
    cbEncoding->setCurrentIndex(std::max(0, cbEncoding->findData(aEncoding)));
    lblEncoding->setVisible(true);
    cbEncoding->setVisible(true);
}

// Forgets the list read before: a file that cannot be read leaves nothing to import.
void TfrmEvidenceBaseSznStudentuImport::ClearList()
{
    m_rows.clear();
    m_accessFile.clear();
    m_textFile.clear();
    lblEncoding->setVisible(false);
    cbEncoding->setVisible(false);
    lblCut->setVisible(false);
    cbTable->clear();
    lblTable->setVisible(false);
    cbTable->setVisible(false);
    grdPreview->clear();
    grdPreview->setRowCount(0);
    grdPreview->setVisible(false);
    // lblFound is not a member, so it is looked up by object name; the name must match the one set
    // in BuildSelectSource.
    findChild<QLabel *>(QStringLiteral("lblFound"))->setVisible(false);
    lblProblems->setVisible(false);
    wzrdImport->SetButtonEnabled(TkoWizardButton::Next, false);
}

void TfrmEvidenceBaseSznStudentuImport::LoadFromClipboard()
{
    try {
        const QString text = QApplication::clipboard()->text();
        // Checked before ClearList, so a clipboard that is too large keeps the list already
        // loaded.
        if (text.size() > koImportMaxFileSize)
            throw koException(QStringLiteral("Obsah schránky je příliš velký."));
        // The clipboard gives text, not bytes: there is no encoding to choose.
        ClearList();
        LoadTable(koParseDelimitedText(text));
    } catch (const std::exception &error) {
        ShowMsgDlg(windowTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    }
}

bool TfrmEvidenceBaseSznStudentuImport::LoadTable(const TkoImportTable &aTable)
{
    // Resets only the list and its messages. The file, table and encoding state belong to the
    // callers, so reading again with another encoding or table keeps them.
    m_rows.clear();
    grdPreview->clear();
    grdPreview->setRowCount(0);
    lblProblems->setVisible(false);
    lblCut->setVisible(false);
    QList<int> columns;
    bool hasSurname = false;
    // columns holds, for each source column position, the target Column or -1; a list without any
    // surname header is refused outright.
    for (const QString &header : aTable.Headers) {
        columns << columnOfHeader(header);
        hasSurname = hasSurname || columns.last() == cPrijmeni;
    }
    if (!hasSurname) {
        ShowMsgDlg(windowTitle(),
                   QStringLiteral("V prvním řádku seznamu chybí sloupec „Příjmení“. Názvy sloupců mohou být: %1.")
                       .arg(QStringList{"Jméno", "Příjmení", "Rodné číslo", "Třída", "Ulice", "Město", "PSČ", "Stát",
                                        "Datum narození", "Telefon", "Mobil", "E-Mail"}
                                .join(QStringLiteral(", "))),
                   mtError, {mbOK});
        wzrdImport->SetButtonEnabled(TkoWizardButton::Next, false);
        return false;
    }
    QStringList problems;
    QStringList cut;
    QSet<QString> numbers;
    // Starts at 1 for the header row, so the first data row reports as row 2; rows skipped below
    // for having no name still advance it.
    int sourceRow = 1;
    for (const QStringList &row : aTable.Rows) {
        ++sourceRow;
        QString values[cCount];
        // Cells past the header count are ignored and missing cells stay empty; when two headers
        // map to the same column, the later one's value wins.
        for (int i = 0; i < columns.size() && i < row.size(); ++i)
            if (columns[i] >= 0)
                values[columns[i]] = row[i].trimmed();
        TkoImportedStudent student;
        student.SourceRow = sourceRow;
        // Each value cut to its column's length; what was cut is said on the page.
        const auto fitted = [&](int aColumn, int aLength) {
            if (values[aColumn].size() > aLength) {
                cut << QStringLiteral("řádek %1: %2").arg(sourceRow).arg(QString::fromUtf8(columnCaptions[aColumn]));
                return values[aColumn].left(aLength);
            }
            return values[aColumn];
        };
        // A row with neither name nor surname is skipped without any message.
        if (values[cPrijmeni].isEmpty() && values[cJmeno].isEmpty())
            continue;
        // For example, a 40-character surname keeps its first 30 characters and adds "řádek N:
        // Příjmení" to the list of shortened values.
        student.Jmeno = fitted(cJmeno, 30);
        student.Prijmeni = fitted(cPrijmeni, 30);
        student.Ulice = fitted(cUlice, 50);
        student.Mesto = fitted(cMesto, 50);
        student.PSC = fitted(cPSC, 6);
        student.Mobil = fitted(cMobil, 50);
        student.Telefon = fitted(cTelefon, 50);
        student.EMail = fitted(cEMail, 70);
        student.Trida = fitted(cTrida, 15);
        student.Stat = fitted(cStat, 50);
        student.DatumNarozeni = dateOf(values[cDatumNarozeni]);
        QString rc = koNormalizeRodneCislo(values[cRodneCislo]);
        // A sheet that keeps the birth number as a number has dropped its leading zero (born 2000-2009).
        if (rc.size() == 9 && !IsValidRodneCislo(rc) && IsValidRodneCislo(QLatin1Char('0') + rc))
            rc.prepend(QLatin1Char('0'));
        // An invalid or repeated birth number makes the whole list unusable. Validity is checked
        // before repetition, so an invalid number that appears twice is reported as invalid both
        // times.
        if (!rc.isEmpty()) {
            if (!IsValidRodneCislo(rc))
                problems << QStringLiteral("řádek %1: rodné číslo „%2“ není platné").arg(sourceRow).arg(values[cRodneCislo]);
            else if (numbers.contains(rc))
                problems << QStringLiteral("řádek %1: rodné číslo „%2“ je v seznamu podruhé")
                                .arg(sourceRow)
                                .arg(values[cRodneCislo]);
            numbers.insert(rc);
            student.RodneCislo = rc;
            // The birth number supplies the birth date only when the date column gave none.
            if (!student.DatumNarozeni.isValid() && IsValidRodneCislo(rc))
                student.DatumNarozeni = GetDatumNarozeni(rc);
        }
        m_rows << student;
    }
    // The preview shows every kept row, those with problems included, so the rows named in the
    // message can be found.
    grdPreview->setColumnCount(cCount);
    QStringList captions;
    for (const char *caption : columnCaptions)
        captions << QString::fromUtf8(caption);
    grdPreview->setHorizontalHeaderLabels(captions);
    grdPreview->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const TkoImportedStudent &s = m_rows[r];
        const QString cells[cCount] = {s.Jmeno, s.Prijmeni, s.Ulice, s.Mesto, s.PSC, s.RodneCislo, s.Mobil,
                                       s.Telefon, s.EMail, s.Trida, s.Stat,
                                       s.DatumNarozeni.isValid() ? s.DatumNarozeni.toString(QStringLiteral("d.M.yyyy"))
                                                                 : QString()};
        for (int c = 0; c < cCount; ++c)
            grdPreview->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    fitColumns(grdPreview);
    grdPreview->setVisible(true);
    findChild<QLabel *>(QStringLiteral("lblFound"))->setVisible(true);
    if (!problems.isEmpty()) {
        // At most 10 problems are listed, and more add an ellipsis. The shortened-values note also
        // gives the total: 14 shortened values show the first 10 and " … (celkem 14)".
        lblProblems->setText(QStringLiteral("Seznam nelze naimportovat, opravte jej a načtěte znovu: %1%2.")
                                 .arg(problems.mid(0, 10).join(QStringLiteral("; ")),
                                      problems.size() > 10 ? QStringLiteral(" …") : QString()));
        lblProblems->setVisible(true);
    }
    if (!cut.isEmpty()) {
        lblCut->setText(QStringLiteral("Příliš dlouhé údaje byly zkráceny na délku, kterou seznam studentů ukládá: "
                                       "%1%2.")
                            .arg(cut.mid(0, 10).join(QStringLiteral("; ")),
                                 cut.size() > 10 ? QStringLiteral(" … (celkem %1)").arg(cut.size()) : QString()));
        lblCut->setVisible(true);
    }
    // With no student rows and no other problem, the message separates a sheet of only blank rows
    // (EmptyRows from the reader) from one whose rows all lacked a name.
    if (m_rows.isEmpty() && problems.isEmpty()) {
        lblProblems->setText(aTable.EmptyRows > 0
                                 ? QStringLiteral("Seznam nelze naimportovat: pod řádkem s názvy sloupců není žádný "
                                                  "student, jen %1 prázdných řádků.")
                                       .arg(aTable.EmptyRows)
                                 : QStringLiteral("Seznam nelze naimportovat: pod řádkem s názvy sloupců není žádný "
                                                  "student se jménem nebo příjmením."));
        lblProblems->setVisible(true);
    }
    const bool usable = !m_rows.isEmpty() && problems.isEmpty();
    wzrdImport->SetButtonEnabled(TkoWizardButton::Next, usable);
    // Enter goes on with the list read, instead of pressing the read button again.
    if (usable)
        wzrdImport->Button(TkoWizardButton::Next)->setFocus();
    return usable;
}

// Replacing the list removes every student and account: the person is told how many, first.
bool TfrmEvidenceBaseSznStudentuImport::ConfirmReplace()
{
    // Update mode changes no existing student and needs no confirmation.
    if (!rbReplace->isChecked())
        return true;
    const auto counts = koAppServices->QueryOpen(
        koEvidenceBase,
        QStringLiteral("SELECT COUNT(*) AS N, SUM(CASE WHEN UserID > 0 THEN 1 ELSE 0 END) AS A FROM sznStudentu"));
    const int students = counts->FieldByName(QStringLiteral("N"))->AsInteger();
    const int accounts = counts->FieldByName(QStringLiteral("A"))->IsNull() ? 0 : counts->FieldByName(QStringLiteral("A"))->AsInteger();
    return ShowMsgDlg(windowTitle(),
                      QStringLiteral("Přepsáním seznamu budou odstraněni všichni dosavadní studenti (%1) a jejich "
                                     "uživatelské účty (%2); jejich dosavadní výsledky zkoušení zůstanou bez studenta. "
                                     "Třídy zůstanou zachovány.\n\nOpravdu seznam studentů přepsat?")
                          .arg(students)
                          .arg(accounts),
                      mtWarning, {mbYes, mbNo})
           == mrYes;
}

// Returns the class ID for a class text, or -1 for empty text. aKnown caches normalized name to ID
// for one import, so each class is looked up or created once. When several classes share a name,
// the lookup takes the lowest ID. A missing class is appended with the year and letter from
// koParseTrida. It is called while DoImport's transaction is open.
int TfrmEvidenceBaseSznStudentuImport::GetTridaID(const QString &aText, QHash<QString, int> &aKnown)
{
    if (aText.trimmed().isEmpty())
        return -1;
    int rocnik = 1;
    QString oznaceni;
    koParseTrida(aText, rocnik, oznaceni);
    const QString nazev = koTridaNazev(aText);
    // The cache key is the normalized name, not the raw text.
    if (const auto it = aKnown.constFind(nazev); it != aKnown.constEnd())
        return *it;
    const auto found = koAppServices->QueryOpen(
        koEvidenceBase, QStringLiteral("SELECT ID FROM sznTrid WHERE Nazev = ? ORDER BY ID"), {nazev});
    int id = -1;
    if (found && !found->IsEmpty()) {
        id = found->FieldByName(QStringLiteral("ID"))->AsInteger();
    } else {
        auto classes = koEvidenceBase->OpenTable(QStringLiteral("sznTrid"));
        classes->Append();
        classes->FieldByName(QStringLiteral("Rocnik"))->SetAsInteger(rocnik);
        classes->FieldByName(QStringLiteral("Oznaceni"))->SetAsString(oznaceni);
        classes->FieldByName(QStringLiteral("Nazev"))->SetAsString(nazev);
        classes->Post();
        // The new class's ID is read back from the posted row.
        id = classes->FieldByName(QStringLiteral("ID"))->AsInteger();
    }
    aKnown.insert(nazev, id);
    return id;
}

// The accounts are made first (their passwords hashed on worker threads while the window stays responsive),
// then the records in one transaction; the accounts (another database) are removed again when the import fails,
// and the replaced students' accounts go only once the new list is saved.
void TfrmEvidenceBaseSznStudentuImport::DoImport()
{
    const bool replace = rbReplace->isChecked();
    // Accounts are generated only in each-student mode; otherwise the records get UserID -1 and
    // the summary has no logins.
    const bool accounts = koEvidenceBase->StudentLoginMode() == CONST_PS_EachLoginAndPass;
    // -1 when the group list is empty.
    const int32_t group = dtGroup->currentIndex() >= 0 ? dtGroup->currentData().toInt() : -1;
    QList<int32_t> created;
    QList<int32_t> replacedAccounts;
    m_imported.clear();
    wzrdImport->SetBusy(true);
    wzrdImport->ResetCancel();
    bool inTransaction = false;
    try {
        QSet<QString> known;
        const auto existing = koAppServices->QueryOpen(
            koEvidenceBase, QStringLiteral("SELECT ID, UserID, RodneCislo FROM sznStudentu ORDER BY ID"));
        // Replace collects the existing students' account IDs, to be deleted later. Update
        // collects their normalized birth numbers, so students already in the list are not added
        // again.
        for (existing->First(); !existing->Eof(); existing->Next()) {
            Field *user = existing->FieldByName(QStringLiteral("UserID"));
            if (replace && !user->IsNull() && user->AsInteger() > 0)
                replacedAccounts << user->AsInteger();
            else if (!replace)
                known.insert(koNormalizeRodneCislo(existing->FieldByName(QStringLiteral("RodneCislo"))->AsString()));
        }
        // Without this right the import is refused before any account or record changes.
        if (!TkoEvidenceBase::HoldsWholeListRight(QStringLiteral("ShowSznStud"), QStringLiteral("OnlyOwnStudRecord")))
            throw koException(QString::fromUtf8(_STR_EB_ImportNotAllowed));
        // Every account the import removes must be the user's to manage, before anything changes.
        for (const int32_t user : std::as_const(replacedAccounts))
            if (koAppServices->UserAccountExists(koEvidenceBase, user)
                && !koAppServices->UserAccountMayManage(koEvidenceBase, user))
                throw koException(QString::fromUtf8(_STR_EB_ImportAccountNotManaged));
        QList<TkoImportedStudent> added;
        // Students without a birth number are always added; in replace mode known stays empty, so
        // everyone is added.
        for (const TkoImportedStudent &student : std::as_const(m_rows))
            if (student.RodneCislo.isEmpty() || !known.contains(student.RodneCislo))
                added << student;
        const int accountSteps = accounts ? int(added.size()) : 0;
        // The bar gets two extra steps. For example, 30 new students with accounts give a maximum
        // of 62: the bar starts at 1, reaches 31 after account creation and 61 after the records,
        // and the end sets it to 62.
        pbMain->setMaximum(accountSteps + int(added.size()) + 2);
        pbMain->setValue(1);
        // Holds -1 for every student unless accounts are created; index i matches added[i].
        QList<int32_t> userIDs(added.size(), -1);
        if (accounts && !added.isEmpty()) {
            QStringList baseNames;
            for (const TkoImportedStudent &student : std::as_const(added))
                baseNames << koLoginBaseName(student.Prijmeni, QStringLiteral("student"));
            QStringList logins;
            QStringList passwords;
            // The callback moves the bar, lets the window process events for at most 15 ms per
            // call, and returns false once Cancel has been requested.
            created = koAppServices->UserAccountsCreate(
                koEvidenceBase, baseNames, group, logins, passwords, [this](int aDone) {
                    pbMain->setValue(1 + aDone);
                    QApplication::processEvents(QEventLoop::AllEvents, 15);
                    return !wzrdImport->CancelRequested();
                });
            // Fewer results than students means creation stopped early; the throw lets the catch
            // below delete the accounts made so far.
            if (created.size() != added.size() || logins.size() != added.size() || passwords.size() != added.size())
                throw koException(QStringLiteral("Import byl přerušen; seznam studentů zůstal beze změny."));
            for (int i = 0; i < added.size(); ++i) {
                added[i].Login = logins[i];
                added[i].Password = passwords[i];
                userIDs[i] = created[i];
            }
        }
        // Records are written only after all accounts exist, inside one transaction, so a failure
        // rolls back the replace-mode deletion as well as every inserted row.
        koAppServices->TransactionStart();
        inTransaction = true;
        if (replace)
            koAppServices->QueryExec(koEvidenceBase, QStringLiteral("DELETE FROM sznStudentu"));
        QHash<QString, int> classes;
        auto students = koEvidenceBase->OpenTable(QStringLiteral("sznStudentu"));
        for (int i = 0; i < added.size(); ++i) {
            // Keeps Cancel clickable during the record loop; a cancel here rolls everything back
            // through the catch.
            QApplication::processEvents();
            if (wzrdImport->CancelRequested())
                throw koException(QStringLiteral("Import byl přerušen; seznam studentů zůstal beze změny."));
            pbMain->setValue(pbMain->value() + 1);
            TkoImportedStudent student = added[i];
            students->Append();
            students->FieldByName(QStringLiteral("Jmeno"))->SetAsString(student.Jmeno);
            students->FieldByName(QStringLiteral("Prijmeni"))->SetAsString(student.Prijmeni);
            students->FieldByName(QStringLiteral("RodneCislo"))->SetAsString(student.RodneCislo);
            students->FieldByName(QStringLiteral("Ulice"))->SetAsString(student.Ulice);
            students->FieldByName(QStringLiteral("PSC"))->SetAsString(student.PSC);
            students->FieldByName(QStringLiteral("Mesto"))->SetAsString(student.Mesto);
            students->FieldByName(QStringLiteral("Stat"))->SetAsString(student.Stat);
            if (student.DatumNarozeni.isValid())
                students->FieldByName(QStringLiteral("DatumNarozeni"))->SetValue(student.DatumNarozeni.startOfDay());
            students->FieldByName(QStringLiteral("EMail"))->SetAsString(student.EMail);
            students->FieldByName(QStringLiteral("Telefon"))->SetAsString(student.Telefon);
            students->FieldByName(QStringLiteral("Mobil"))->SetAsString(student.Mobil);
            students->FieldByName(QStringLiteral("TridaID"))->SetAsInteger(GetTridaID(student.Trida, classes));
            // The summary shows the normalized class name, while the record itself stores only the
            // class ID.
            if (!student.Trida.trimmed().isEmpty())
                student.Trida = koTridaNazev(student.Trida);
            students->FieldByName(QStringLiteral("GroupID"))->SetAsInteger(group);
            students->FieldByName(QStringLiteral("UserID"))->SetAsInteger(userIDs[i]);
            students->Post();
            m_imported << student;
        }
        koAppServices->TransactionCommit();
    } catch (const std::exception &error) {
        // Only a started transaction is rolled back. Accounts made earlier are deleted one by one,
        // and a failed deletion is only logged, so the others are still deleted.
        if (inTransaction)
            koAppServices->TransactionRollback();
        for (const int32_t user : std::as_const(created)) {
            try {
                koAppServices->UserAccountDelete(koEvidenceBase, user);
            } catch (const std::exception &deleteError) {
                qWarning("Account %d of a failed import not deleted: %s", user, deleteError.what());
            }
        }
        m_imported.clear();
        wzrdImport->SetBusy(false);
        ShowMsgDlg(windowTitle(),
                   QStringLiteral("Import se nezdařil, seznam studentů zůstal beze změny: %1")
                       .arg(QString::fromUtf8(error.what())),
                   mtError, {mbOK});
        // Goes back to the page added before the import page, the options page, so the choices can
        // be changed and the import tried again.
        wzrdImport->SetActivePage(m_pageImporting - 1);
        return;
    }
    // Accounts of replaced students are deleted only after the commit; failures are logged and do
    // not undo the import.
    for (const int32_t user : std::as_const(replacedAccounts)) {
        try {
            koAppServices->UserAccountDelete(koEvidenceBase, user);
        } catch (const std::exception &error) {
            qWarning("Account %d of a replaced student not deleted: %s", user, error.what());
        }
    }
    pbMain->setValue(pbMain->maximum());
    wzrdImport->SetBusy(false);
    wzrdImport->SetActivePage(m_pageFinish);
}

void TfrmEvidenceBaseSznStudentuImport::ShowSummary()
{
    QCollator czech{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
    // Sorted by surname, then first name under Czech collation, then birth number; PrintLogins
    // walks the same order.
    std::sort(m_imported.begin(), m_imported.end(), [&czech](const auto &aLeft, const auto &aRight) {
        const int bySurname = czech.compare(aLeft.Prijmeni, aRight.Prijmeni);
        if (bySurname != 0)
            return bySurname < 0;
        const int byName = czech.compare(aLeft.Jmeno, aRight.Jmeno);
        return byName != 0 ? byName < 0 : aLeft.RodneCislo < aRight.RodneCislo;
    });
    grdSummary->clear();
    grdSummary->setColumnCount(6);
    grdSummary->setHorizontalHeaderLabels({QStringLiteral("Příjmení"), QStringLiteral("Jméno"),
                                           QStringLiteral("Rodné číslo"), QStringLiteral("Třída"),
                                           QStringLiteral("Přihlašovací jméno"), QStringLiteral("Heslo")});
    grdSummary->setRowCount(int(m_imported.size()));
    for (int r = 0; r < m_imported.size(); ++r) {
        const TkoImportedStudent &s = m_imported[r];
        const QString cells[] = {s.Prijmeni, s.Jmeno, s.RodneCislo, s.Trida, s.Login, s.Password};
        for (int c = 0; c < 6; ++c)
            grdSummary->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    fitColumns(grdSummary);
    const bool anyLogin = std::any_of(m_imported.cbegin(), m_imported.cend(),
                                      [](const TkoImportedStudent &s) { return !s.Login.isEmpty(); });
    // With no logins (shared mode) there is nothing to print, so Finish does not ask.
    m_printed = !anyLogin;
    btnPrint->setEnabled(anyLogin);
}

void TfrmEvidenceBaseSznStudentuImport::PrintLogins()
{
    QStringList lines;
    for (const TkoImportedStudent &s : std::as_const(m_imported)) {
        // Students without a generated login are left out of the printout.
        if (s.Login.isEmpty())
            continue;
        lines << QStringLiteral("%1 %2 (%3)\n%4\n").arg(s.Prijmeni, s.Jmeno, s.RodneCislo,
                                                        QString::fromUtf8(_STR_ShowUserLoginAndPass).arg(s.Login, s.Password));
    }
    // Printed only when the printout really went to the printer; a cancelled print dialog changes nothing.
    if (TfrmEvidenceBasePersons::PrintLoginSheet(this, lines.join(QStringLiteral("\n------------------------------\n"))))
        m_printed = true;
}

bool TfrmEvidenceBaseSznStudentuImport::FinishAllowed()
{
    if (m_printed)
        return true;
    // Yes means going back to print, so it blocks Finish; No lets the wizard finish, and the
    // generated passwords can no longer be read from it.
    return ShowMsgDlg(windowTitle(),
                      QStringLiteral("Nebyl vytištěn seznam studentů s vygenerovanými přihlašovacími jmény a hesly.\n"
                                     "Pokud průvodce ukončíte, nebude již možné získat přehled vygenerovaných hesel.\n\n"
                                     "Vrátit se k tisku přihlašovacích jmen a hesel?"),
                      mtWarning, {mbYes, mbNo})
           != mrYes;
}
