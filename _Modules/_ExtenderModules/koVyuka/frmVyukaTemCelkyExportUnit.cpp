/*
 * Exports a chosen thematic unit, and on request all the units below it, to a .tem archive file
 * through a six-page wizard. The constructor adds the pages in order, each built by a Create
 * method that keeps its widgets in members. The wizard's enter hook (EnterPage) fills the unit
 * tree on the first visit, writes the summary and starts the export. The next hook (NextPage)
 * checks the destination before leaving it. UpdatePageDest decides whether Next is enabled for a
 * path, and ChooseDestination and ConfirmOverwrite share m_confirmedPath so the same file is never
 * asked about twice.
 */
#include "frmVyukaTemCelkyExportUnit.h"

#include "frmVyukaArchiveWizardParts.h"
#include "koVyukaArchive.h"
#include "koVyukaArchiveStr.h"
#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koErrorDialog.h>
#include <koDataError.h>
#include <koFileDialogs.h>
#include <koFormHeader.h>
#include <koWizard.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Turns a UTF-8 text from the string tables into a QString.
QString t(const char *aText)
{
    return QString::fromUtf8(aText);
}

// Filter of the save dialog; the pattern in parentheses lists only files with the .tem extension.
const char kFilter[] = "Kolmar - Scholix v1.20 a novější (*.tem)";

// Every page is a plain widget with a vertical layout and 8-pixel margins. Callers later cast
// widget->layout() back to QVBoxLayout, which holds only because the layout is created here.
QWidget *page(QWidget *aParent)
{
    auto *widget = new QWidget(aParent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(8, 8, 8, 8);
    return widget;
}

} // namespace

// A static, replaceable function that returns the chosen path, or an empty string when the dialog
// is not accepted. ChooseDestination takes the empty string to mean no change.
std::function<QString(QWidget *, const QString &)> TfrmVyukaTemCelkyExport::GetSaveFileName =
    [](QWidget *aParent, const QString &aProposed) {
        QFileDialog dialog(aParent, QStringLiteral("Vyberte soubor pro export"), QString(), t(kFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("tem"));
        // The dialog asks before an existing file is replaced.
        if (koExecFileDialog(dialog, QStringLiteral("Export"), aProposed) != QDialog::Accepted)
            return QString();
        // value(0) yields an empty string if the dialog reports no file.
        return dialog.selectedFiles().value(0);
    };

TfrmVyukaTemCelkyExport::TfrmVyukaTemCelkyExport(QWidget *aParent) : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmVyukaTemCelkyExport"));
    setWindowTitle(QStringLiteral("Kolmar - Klient (Scholix)"));
    resize(720, 520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Header = new TkoFormHeader(this);
    Header->SetHeaderCaption(QStringLiteral("Export tematických celků"));
    Header->SetHeaderPicture(style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(24, 24).toImage());
    layout->addWidget(Header);
    wzrdExport = new TkoWizard(this);
    layout->addWidget(wzrdExport, 1);
    using B = TkoWizardButton;
    // The order of these calls gives each page its place. EnterPage and NextPage recognise pages
    // by the page constants, so the two must stay in the same order.
    wzrdExport->AddPage(CreateWelcome(), QStringLiteral("Úvod"), QStringLiteral("Úvod"), B::Next | B::Cancel);
    wzrdExport->AddPage(CreateSource(), QStringLiteral("Výběr dat"), QStringLiteral("Výběr dat"),
                        B::Back | B::Next | B::Cancel);
    wzrdExport->AddPage(CreateDest(), QStringLiteral("Kam exportovat"), QStringLiteral("Vyberte způsob a cíl exportu."),
                        B::Back | B::Next | B::Cancel);
    wzrdExport->AddPage(CreatePrepared(), QStringLiteral("Zahájení exportu"),
                        QStringLiteral("Informace o vybraném tematickém celku a cílovém souboru."),
                        B::Back | B::Next | B::Cancel);
    // The export page offers only Cancel and the last page only Finish, so no page can be
    // revisited once the export has started.
    wzrdExport->AddPage(CreateExporting(), QStringLiteral("Export ..."),
                        QStringLiteral("Probíhá zpracování dat a export tematických celků."), TkoWizardButtons(B::Cancel));
    wzrdExport->AddPage(CreateFinished(), QStringLiteral("Konec"), QStringLiteral("Konec"), TkoWizardButtons(B::Finish));
    // EnterPage runs each time a page becomes active. NextPage can veto a move by returning -1.
    wzrdExport->SetEnterHook([this](int aPage) { EnterPage(aPage); });
    wzrdExport->SetNextHook([this](int aFrom, int aProposed) { return NextPage(aFrom, aProposed); });
    connect(wzrdExport, &TkoWizard::Finished, this, &QDialog::accept);
    connect(wzrdExport, &TkoWizard::Cancelled, this, &QDialog::reject);
    // Activating the first page runs the enter hook, which has nothing to do for the welcome page.
    wzrdExport->SetActivePage(pageWelcome);
}

TfrmVyukaTemCelkyExport::~TfrmVyukaTemCelkyExport()
{
    koVyukaClearUnitTree(tlTemCelky); // a deep tree is taken apart without recursion
}

QWidget *TfrmVyukaTemCelkyExport::CreateWelcome()
{
    QWidget *widget = page(this);
    auto *text = new QLabel(QStringLiteral(
                                "Tento průvodce uloží vybraný tematický celek do souboru archivu (*.tem), který lze "
                                "přenést do jiné instalace programu a tam naimportovat.\n\n"
                                "Archiv obsahuje tematický celek a podle volby i všechny jeho podřízené celky, jejich "
                                "učební texty, otevřené a testové otázky s odpověďmi a přiložené soubory.\n\n"
                                "Pokračujte tlačítkem \"Další\"."),
                            widget);
    text->setWordWrap(true);
    widget->layout()->addWidget(text);
    static_cast<QVBoxLayout *>(widget->layout())->addStretch(1);
    return widget;
}

QWidget *TfrmVyukaTemCelkyExport::CreateSource()
{
    QWidget *widget = page(this);
    tlTemCelky = new QTreeWidget(widget);
    tlTemCelky->setObjectName(QStringLiteral("tlTemCelky"));
    tlTemCelky->setColumnCount(1);
    tlTemCelky->setHeaderLabels({QStringLiteral("Název tematického celku")});
    tlTemCelky->header()->setStretchLastSection(true);
    cbIncludeSub = new QCheckBox(QStringLiteral("Exportovat včetně podřízených tematických celků"), widget);
    cbIncludeSub->setChecked(true);
    widget->layout()->addWidget(tlTemCelky);
    widget->layout()->addWidget(cbIncludeSub);
    // Next stays disabled while no unit is current, for example when the database holds no units.
    connect(tlTemCelky, &QTreeWidget::currentItemChanged, this,
            [this] { wzrdExport->SetButtonEnabled(TkoWizardButton::Next, tlTemCelky->currentItem() != nullptr); });
    return widget;
}

QWidget *TfrmVyukaTemCelkyExport::CreateDest()
{
    QWidget *widget = page(this);
    dtExportToFile = new QRadioButton(QStringLiteral("Export do souboru"), widget);
    dtExportToFile->setChecked(true);
    auto *label = new QLabel(QStringLiteral("Zadejte název souboru"), widget);
    auto *row = new QHBoxLayout;
    dtDestFileName = new QLineEdit(widget);
    dtDestFileName->setObjectName(QStringLiteral("dtDestFileName"));
    btnDestFileName = new QToolButton(widget);
    btnDestFileName->setText(QStringLiteral("..."));
    btnDestFileName->setToolTip(QStringLiteral("Vyberte soubor pro export"));
    row->addWidget(dtDestFileName, 1);
    row->addWidget(btnDestFileName);
    auto *layout = static_cast<QVBoxLayout *>(widget->layout());
    layout->addWidget(dtExportToFile);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addStretch(1);
    label->setBuddy(dtDestFileName);
    connect(dtExportToFile, &QRadioButton::clicked, this, &TfrmVyukaTemCelkyExport::UpdatePageDest);
    connect(dtDestFileName, &QLineEdit::textChanged, this, &TfrmVyukaTemCelkyExport::UpdatePageDest);
    connect(btnDestFileName, &QToolButton::clicked, this, &TfrmVyukaTemCelkyExport::ChooseDestination);
    return widget;
}

QWidget *TfrmVyukaTemCelkyExport::CreatePrepared()
{
    QWidget *widget = page(this);
    auto *layout = static_cast<QVBoxLayout *>(widget->layout());
    auto *caption = new QLabel(QStringLiteral("<b>Vybraný tematický celek</b>"), widget);
    lblTemCelek = new QLabel(widget);
    lblIncludeSub = new QLabel(widget);
    auto *destCaption = new QLabel(QStringLiteral("<b>Cíl exportu</b>"), widget);
    lblDest = new QLabel(widget);
    lblDest->setWordWrap(true);
    lblTemCelek->setWordWrap(true);
    for (QWidget *w : {static_cast<QWidget *>(caption), static_cast<QWidget *>(lblTemCelek),
                       static_cast<QWidget *>(lblIncludeSub), static_cast<QWidget *>(destCaption),
                       static_cast<QWidget *>(lblDest)})
        layout->addWidget(w);
    layout->addStretch(1);
    return widget;
}

QWidget *TfrmVyukaTemCelkyExport::CreateExporting()
{
    QWidget *widget = page(this);
    pbMain = koVyukaAddProgress(widget, QStringLiteral("Celkový průběh"));
    pbTask = koVyukaAddProgress(widget, QStringLiteral("Aktuální úloha"));
    static_cast<QVBoxLayout *>(widget->layout())->addStretch(1);
    return widget;
}

QWidget *TfrmVyukaTemCelkyExport::CreateFinished()
{
    QWidget *widget = page(this);
    lblResult = new QLabel(widget);
    lblResult->setWordWrap(true);
    widget->layout()->addWidget(lblResult);
    static_cast<QVBoxLayout *>(widget->layout())->addStretch(1);
    return widget;
}

void TfrmVyukaTemCelkyExport::EnterPage(int aPage)
{
    switch (aPage) {
    case pageSource:
        // The tree is filled only on the first visit, so going Back and then Next keeps the
        // person's selection. If the preselected ID is missing or not found, the first top-level
        // unit is used; with no units the item is null and Next stays off.
        if (tlTemCelky->topLevelItemCount() == 0) {
            koVyukaFillUnitTree(tlTemCelky, koVyukaDatabaseUnits());
            QTreeWidgetItem *item = m_preselectedID > -1 ? koVyukaFindUnitItem(tlTemCelky, m_preselectedID) : nullptr;
            if (!item)
                item = tlTemCelky->topLevelItem(0);
            koVyukaSetCurrentUnitItem(tlTemCelky, item);
            // The preselection is used once and is not applied again.
            m_preselectedID = -1;
        }
        // Checked again on every visit, because the Next button is shared by all pages.
        wzrdExport->SetButtonEnabled(TkoWizardButton::Next, tlTemCelky->currentItem() != nullptr);
        tlTemCelky->setFocus();
        break;
    case pageDest:
        UpdatePageDest();
        dtDestFileName->setFocus();
        break;
    case pagePreparedForExport: {
        // The summary repeats the current tree item, the sub-unit choice and the trimmed
        // destination in native separators.
        const QTreeWidgetItem *item = tlTemCelky->currentItem();
        lblTemCelek->setText(item ? item->text(0) : QString());
        lblIncludeSub->setText(QStringLiteral("Exportovat včetně podřízených tematických celků: %1")
                                   .arg(cbIncludeSub->isChecked() ? QStringLiteral("ANO") : QStringLiteral("NE")));
        lblDest->setText(QStringLiteral("Export tematických celků do souboru:\n%1")
                             .arg(QDir::toNativeSeparators(dtDestFileName->text().trimmed())));
        break;
    }
    case pageExporting:
        // The export starts on entering the page itself; there is no separate start button.
        DoExport();
        break;
    default:
        break;
    }
}

int TfrmVyukaTemCelkyExport::NextPage(int aFrom, int aProposed)
{
    // Returning -1 keeps the wizard on the destination page. Any other value lets it go to the
    // proposed page.
    if (aFrom == pageDest) {
        // A name typed without the archive's extension gets it, as the save dialog gives it: else the import's
        // file filter would not list the archive.
        const QString typed = dtDestFileName->text().trimmed();
        // Example: "C:\kurzy\fyzika" becomes "C:\kurzy\fyzika.tem", while "fyzika.TEM" is left as
        // typed because the check ignores case.
        if (!typed.isEmpty() && !typed.endsWith(QStringLiteral(".tem"), Qt::CaseInsensitive))
            dtDestFileName->setText(typed + QStringLiteral(".tem"));
        // UpdatePageDest is called first so the Next button reflects the possibly changed name
        // before it is read.
        UpdatePageDest();
        // Leaving is refused when the path is unusable or when the person declines to overwrite an
        // existing file.
        if (!wzrdExport->Button(TkoWizardButton::Next)->isEnabled() || !ConfirmOverwrite())
            return -1;
    }
    return aProposed;
}

void TfrmVyukaTemCelkyExport::UpdatePageDest()
{
    const QString path = dtDestFileName->text().trimmed();
    // Without the radio button checked the name field is disabled, but the path is still
    // validated.
    dtDestFileName->setEnabled(dtExportToFile->isChecked());
    const QFileInfo file(path);
    // A path is usable when it has a file name, its directory exists and it is not itself a
    // directory. Example: "C:\temp\" has no file name and is rejected. "C:\missing\a.tem" fails
    // because its directory does not exist.
    const bool usable = !path.isEmpty() && !file.fileName().isEmpty() && file.absoluteDir().exists() && !file.isDir();
    // Only the destination page's Next is touched, so text changes made while another page is
    // active leave that page's button alone.
    if (wzrdExport->ActivePage() == pageDest)
        wzrdExport->SetButtonEnabled(TkoWizardButton::Next, usable);
}

void TfrmVyukaTemCelkyExport::ChooseDestination()
{
    // Only the file name part of the typed path is proposed to the dialog, which chooses its own
    // folder.
    const QString chosen = GetSaveFileName(this, QFileInfo(dtDestFileName->text().trimmed()).fileName());
    if (chosen.isEmpty())
        return;
    QString path = chosen;
    // The extension is added here as well, so the remembered path matches what NextPage and
    // ConfirmOverwrite later compare against.
    if (!path.endsWith(QStringLiteral(".tem"), Qt::CaseInsensitive))
        path += QStringLiteral(".tem");
    // The dialog asked before an existing file; the same path needs no second question.
    m_confirmedPath = QFileInfo(path).absoluteFilePath();
    dtDestFileName->setText(QDir::toNativeSeparators(path));
    UpdatePageDest();
}

bool TfrmVyukaTemCelkyExport::ConfirmOverwrite()
{
    // Comparison uses absolute paths, so a relative name typed for a file already confirmed is not
    // asked about again.
    const QFileInfo file(dtDestFileName->text().trimmed());
    if (!file.exists() || file.absoluteFilePath() == m_confirmedPath)
        return true;
    if (ShowMsgDlg(koApplicationTitle(), t(_STR_ArchiveOverwrite).arg(QDir::toNativeSeparators(file.absoluteFilePath())),
                   mtConfirmation, {mbYes, mbNo})
        != mrYes)
        return false;
    // Remembering the answer means going Back and then Next again does not repeat the question.
    m_confirmedPath = file.absoluteFilePath();
    return true;
}

void TfrmVyukaTemCelkyExport::DoExport()
{
    // Pending events are handled so the export page is shown before the export blocks the dialog.
    koVyukaProcessEvents();
    // An earlier Cancel request is cleared so it cannot stop this run at once.
    wzrdExport->ResetCancel();
    wzrdExport->SetBusy(true);
    pbMain->setValue(0);
    pbTask->setValue(0);
    bool done = false;
    try {
        // The overall bar counts the units to be exported: one unit, or the unit with every unit
        // below it when the checkbox is set.
        const QList<int32_t> ids = koVyukaUnitsToExport(koVyukaCurrentUnit(tlTemCelky), cbIncludeSub->isChecked());
        pbMain->setRange(0, int(ids.size()));
        koVyukaExportArchive(ids, QFileInfo(dtDestFileName->text().trimmed()).absoluteFilePath(),
                             [this](int aDone, int aTotal) {
                                 pbMain->setValue(aDone);
                                 pbTask->setRange(0, aTotal);
                                 pbTask->setValue(aDone);
                                 koVyukaProcessEvents();
                                 return !wzrdExport->CancelRequested();
                             });
        // The overall bar is set to full even if the last callback reported less.
        pbMain->setValue(pbMain->maximum());
        done = true;
    } catch (const EAbort &) {
        // stopped by Cancel: nothing was written, the wizard closes below
    } catch (const std::exception &e) {
        ShowMsgDlg(koApplicationTitle(), t(_STR_ArchiveExportError).arg(QString::fromUtf8(e.what())), mtError, {mbOK});
    }
    wzrdExport->SetBusy(false);
    // A Cancel request closes the dialog as rejected, even after an error message has been shown.
    if (wzrdExport->CancelRequested()) {
        reject();
        return;
    }
    if (!done)
        return; // the export page stays, where Cancel closes the wizard
    // Reached only after a complete export; the result page names the absolute target path.
    lblResult->setText(QStringLiteral("Tematické celky byly vyexportovány do souboru:\n%1")
                           .arg(QDir::toNativeSeparators(QFileInfo(dtDestFileName->text().trimmed()).absoluteFilePath())));
    wzrdExport->SetActivePage(pageFinished);
}
