// The pages of the thematic units window: the learning text, the notes, the open questions and the attached
// files, with the enabling of their own controls and their commands.
#include "frmVyukaTemCelkyUnit.h"

#include "dmVyukaTemCelkyUnit.h"
#include "koVyukaResourcesUnit.h"
#include "koVyukaTemFiles.h"
#include "koVyukaUnit.h"
#include "koVyukaUtils.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koErrorDialog.h>
#include <koGrid.h>
#include <koGridView.h>
#include <koPanel.h>
#include <koProgressIntfUnit.h>
#include <koRichMemo.h>
#include <koTextAndMediaIntfUnit.h>
// after the grid view and panel, whose full types its inline setters need
#include <koFormDataController.h>

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// Each of these three checks is false for a null dataset, so the callers need no null test of
// their own.
bool isEditing(DataSet *aDataSet)
{
    return aDataSet && aDataSet->IsEditing();
}

bool isBrowsing(DataSet *aDataSet)
{
    // Only the Browse state counts: an inserted or edited record, or a dataset in any other state,
    // gives false.
    return aDataSet && aDataSet->State() == DataSetState::Browse;
}

bool hasRecords(DataSet *aDataSet)
{
    // An inactive dataset counts as having no records, whatever it held before.
    return aDataSet && aDataSet->Active() && !aDataSet->IsEmpty();
}

// Loads a memo from the current record, or empties it when there is none.
void loadMemo(TkoRichMemo *aMemo, DataSet *aDataSet)
{
    if (hasRecords(aDataSet)) {
        aMemo->LoadData(aDataSet);
        return;
    }
    // The read-only flag is lifted only for the clearing and then set back to what it was, so
    // emptying a memo does not change whether it accepts typing.
    const bool readOnly = aMemo->GetReadOnly();
    aMemo->SetReadOnly(false);
    aMemo->SetEditValue(QVariant());
    aMemo->SetReadOnly(readOnly);
}

bool askConfirmCancel()
{
    return ShowMsgDlg(QString::fromUtf8(_STR_QuestionCaption), QString::fromUtf8(_STR_ConfirmCancelChanges),
                      mtConfirmation, {mbYes, mbNo})
           == mrYes;
}

// The shell icon of a file as a stored picture (PNG bytes): the icon the desktop gives its type.
QByteArray fileIcon(const QString &aPath)
{
    QFileIconProvider provider;
    // The icon is taken at 32 by 32 pixels; when the provider gives no picture, the buffer stays
    // empty and an empty array is returned as the thumbnail.
    const QPixmap pixmap = provider.icon(QFileInfo(aPath)).pixmap(32, 32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!pixmap.isNull())
        pixmap.save(&buffer, "PNG");
    return bytes;
}

QByteArray readFile(const QString &aPath, bool *aOk = nullptr)
{
    QFile file(aPath);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (aOk)
        *aOk = ok;
    // An unreadable file and an empty file both give an empty array, so callers that care pass aOk
    // to tell them apart.
    return ok ? file.readAll() : QByteArray();
}

} // namespace

void TfrmVyukaTemCelky::SetDefaultFont(TkoRichMemo *aMemo)
{
    DataSet *units = Units();
    // The default is applied only to an empty memo and only when a unit record exists, so a text
    // that already has content keeps its own fonts.
    if (!aMemo || !hasRecords(units) || !aMemo->IsEmpty())
        return;
    const QString name = units->FieldByName(QStringLiteral("DefaultFontName"))->AsString();
    const int size = units->FieldByName(QStringLiteral("DefaultFontSize"))->AsInteger();
    // Only the font for the next typed text is changed; an empty DefaultFontName keeps the family
    // and a DefaultFontSize of 0 or less keeps the size, e.g. name "Arial" with size 0 changes
    // only the family.
    QFont font = aMemo->InnerRichMemo()->currentFont();
    if (!name.isEmpty())
        font.setFamily(name);
    if (size > 0)
        font.setPointSize(size);
    aMemo->InnerRichMemo()->setCurrentFont(font);
}

void TfrmVyukaTemCelky::SetMemosWritable(std::initializer_list<TkoRichMemo *> aMemos, bool aWritable)
{
    for (TkoRichMemo *memo : aMemos) {
        const bool wasReadOnly = memo->GetReadOnly();
        memo->SetReadOnly(!aWritable);
        // The default font is set only when a memo goes from read-only to writable, so repeated
        // updates during one edit do not reset a font the user chose meanwhile.
        if (aWritable && wasReadOnly)
            SetDefaultFont(memo);
    }
}

// --- pages 0 and 1: the unit's texts ---

void TfrmVyukaTemCelky::UpdateUcebniTextControls()
{
    DataSet *units = Units();
    loadMemo(dtUcebniText, units);
    const bool editing = isEditing(units);
    mnuTemCelekPost->setEnabled(editing);
    mnuTemCelekStorno->setEnabled(editing);
    // Edit is offered only in browse mode with a current unit record; Post and Cancel only while
    // the unit is being edited.
    mnuTemCelekEdit->setEnabled(isBrowsing(units) && hasRecords(units));
    SetMemosWritable({dtUcebniText}, editing);
}

void TfrmVyukaTemCelky::UpdateDulezitePoznamkyControls()
{
    DataSet *units = Units();
    for (TkoRichMemo *memo : {dtDPProUcitele, dtDPProStudenty, dtDPZapis})
        loadMemo(memo, units);
    const bool editing = isEditing(units);
    mnuTemCelekPost->setEnabled(editing);
    mnuTemCelekStorno->setEnabled(editing);
    mnuTemCelekEdit->setEnabled(isBrowsing(units) && hasRecords(units));
    SetMemosWritable({dtDPZapis, dtDPProStudenty, dtDPProUcitele}, editing);
}

void TfrmVyukaTemCelky::mnuTemCelekEditClick()
{
    DataSet *units = Units();
    if (!isBrowsing(units) || !hasRecords(units))
        return;
    // UpdateControls runs before the focus is set, because it is what makes the memos writable;
    // the focus then goes to the first memo of the sheet shown, the notes or the learning text.
    units->Edit();
    UpdateControls();
    (SelectedSheetTemCelek() == pgPoznamky ? dtDPZapis : dtUcebniText)->setFocus();
}

void TfrmVyukaTemCelky::mnuTemCelekPostClick()
{
    DataSet *units = Units();
    if (!isEditing(units))
        return;
    // Only the memos of the sheet shown are written back to the record; the other sheet's memos
    // are not saved by this Post.
    if (SelectedSheetTemCelek() == pgPoznamky) {
        for (TkoRichMemo *memo : {dtDPZapis, dtDPProStudenty, dtDPProUcitele})
            memo->SaveData(units);
    } else {
        dtUcebniText->SaveData(units);
    }
    // The change date is set before Post so it is saved with the same record.
    units->FieldByName(QStringLiteral("DatumPosledniZmeny"))->SetAsDateTime(QDateTime::currentDateTime());
    units->Post();
    UpdateControls();
}

void TfrmVyukaTemCelky::mnuTemCelekStornoClick()
{
    DataSet *units = Units();
    if (!isEditing(units) || !askConfirmCancel())
        return;
    // Cancel runs only when the person confirms dropping the changes.
    units->Cancel();
    UpdateControls();
}

// --- page 2: open questions ---

void TfrmVyukaTemCelky::UpdatePrikladyControls()
{
    DataSet *priklady = Priklady();
    const bool editing = isEditing(priklady);
    // The memos and the GUID label are reloaded only when there is a record or one is being
    // edited; otherwise they keep their content, and the panel is hidden below.
    if (hasRecords(priklady) || editing) {
        for (TkoRichMemo *memo : {dtPrikladyVysledek, dtPrikladyReseni, dtPrikladyNavod, dtPrikladyZadani})
            loadMemo(memo, priklady);
        lblPrikladyGUID->setText(priklady->FieldByName(QStringLiteral("GUID"))->AsString());
    }
    const bool browsing = isBrowsing(priklady);
    const bool any = hasRecords(priklady);
    mnuPrikladyPost->setEnabled(editing);
    mnuPrikladyStorno->setEnabled(editing);
    mnuPrikladyAdd->setEnabled(browsing);
    for (QAction *item : {mnuPrikladyDel, mnuPrikladyEdit, mnuPrikladyCopy})
        item->setEnabled(browsing && any);
    // The grid is disabled during an edit so the current open question cannot change while its
    // texts are in the memos.
    grdPriklady->setEnabled(!editing);
    SetMemosWritable({dtPrikladyZadani, dtPrikladyNavod, dtPrikladyReseni, dtPrikladyVysledek}, editing);
    pnlPriklady->setVisible(editing || any);
}

void TfrmVyukaTemCelky::mnuPrikladyAddClick()
{
    DataSet *priklady = Priklady();
    const int32_t unitID = TemCelekID();
    if (!isBrowsing(priklady) || unitID < 0)
        return;
    {
        TkoSuppressUpdates suppress(this);
        // The next number is fetched before Append, while the dataset is still browsing; the new
        // record then gets a fresh GUID, the unit and that number.
        const int32_t custID = dm->GetNewPrikladID(unitID);
        priklady->Append();
        priklady->FieldByName(QStringLiteral("GUID"))->SetAsString(CreateNewGUID());
        priklady->FieldByName(QStringLiteral("TemCelekID"))->SetAsInteger(unitID);
        priklady->FieldByName(QStringLiteral("CustID"))->SetAsInteger(custID);
    }
    UpdateControls();
    dtPrikladyZadani->setFocus();
}

void TfrmVyukaTemCelky::mnuPrikladyEditClick()
{
    DataSet *priklady = Priklady();
    if (!isBrowsing(priklady) || !hasRecords(priklady))
        return;
    priklady->Edit();
    UpdateControls();
    dtPrikladyZadani->setFocus();
}

void TfrmVyukaTemCelky::mnuPrikladyPostClick()
{
    DataSet *priklady = Priklady();
    if (!isEditing(priklady))
        return;
    // The four memos are written into the record before Post, since the record itself holds only
    // what SaveData puts there.
    for (TkoRichMemo *memo : {dtPrikladyZadani, dtPrikladyNavod, dtPrikladyReseni, dtPrikladyVysledek})
        memo->SaveData(priklady);
    priklady->FieldByName(QStringLiteral("DatumPosledniZmeny"))->SetAsDateTime(QDateTime::currentDateTime());
    priklady->Post();
    // The summary is recounted after Post, so the RecordCount it reads includes the question just
    // saved.
    UpdateTemCelekDatumPosledniZmeny();
    UpdateControls();
}

void TfrmVyukaTemCelky::mnuPrikladyStornoClick()
{
    DataSet *priklady = Priklady();
    if (!isEditing(priklady) || !askConfirmCancel())
        return;
    {
        TkoSuppressUpdates suppress(this);
        // The cancel runs inside the TkoSuppressUpdates scope, which ends before the single
        // UpdateControls call.
        priklady->Cancel();
    }
    UpdateControls();
}

void TfrmVyukaTemCelky::mnuPrikladyDelClick()
{
    DataSet *priklady = Priklady();
    if (!isBrowsing(priklady) || !hasRecords(priklady))
        return;
    if (ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_DeletePriklad), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // The row is deleted through koVyukaIntf by its ID, so the dataset is refreshed afterwards and
    // the summary recounted.
    koVyukaIntf->DeleteRecords(koVyuka, QStringLiteral("sznPriklady"), QString::number(FieldInt(priklady, "ID")));
    {
        TkoSuppressUpdates suppress(this);
        priklady->Refresh();
    }
    UpdateTemCelekDatumPosledniZmeny();
    UpdateControls();
}

void TfrmVyukaTemCelky::mnuPrikladyCopyClick()
{
    DataSet *priklady = Priklady();
    if (!isBrowsing(priklady) || !hasRecords(priklady))
        return;
    // The four texts are copied out before Add, because Append moves the current record to the
    // new, empty one.
    static const char *const texts[] = {"Zadani", "Navod", "Reseni", "Vysledek"};
    QVariantList stored;
    for (const char *name : texts)
        stored << priklady->FieldByName(QString::fromLatin1(name))->Value();
    koProgressIntf->New(koVyuka, QString::fromUtf8(_STR_WAIT_CopyingOtazku), 8);
    try {
        // The copy is saved empty first (new GUID, next number, summary), then given the stored texts as they are.
        mnuPrikladyAddClick();
        koProgressIntf->StepIt(koVyuka);
        mnuPrikladyPostClick();
        koProgressIntf->StepIt(koVyuka);
        priklady->Edit();
        for (int i = 0; i < 4; ++i)
            priklady->FieldByName(QString::fromLatin1(texts[i]))->SetValue(stored.at(i));
        priklady->Post();
        koProgressIntf->StepIt(koVyuka);
        // The copy is left open in edit mode, so the person can change it right away.
        mnuPrikladyEditClick();
    } catch (...) {
        // The progress window is closed before the exception is passed on, so a failed copy does
        // not leave it open.
        koProgressIntf->Close(koVyuka);
        throw;
    }
    koProgressIntf->Close(koVyuka);
}

// --- page 4: attached files ---

void TfrmVyukaTemCelky::UpdateFilesControls()
{
    DataSet *files = Files();
    // In browse mode adding is always possible and the record commands need at least one file;
    // while editing every command and the grid are disabled; any other state leaves the controls
    // as they were.
    if (isBrowsing(files)) {
        const bool any = hasRecords(files);
        btnTemFilesInsert->setEnabled(true);
        btnTemFilesFromFile->setEnabled(true);
        for (QAction *item : {btnTemFilesRemove, btnTemFilesEdit, btnTemFilesRun, btnTemFilesRename, btnTemFilesSave})
            item->setEnabled(any);
        grdTemFiles->setEnabled(true);
    } else if (isEditing(files)) {
        for (QAction *item : {btnTemFilesInsert, btnTemFilesFromFile, btnTemFilesRemove, btnTemFilesEdit, btnTemFilesRun,
                              btnTemFilesRename, btnTemFilesSave})
            item->setEnabled(false);
        grdTemFiles->setEnabled(false);
    }
}

void TfrmVyukaTemCelky::btnTemFilesFromFileClick()
{
    const QString path = GetOpenFileName(this);
    // A cancelled open dialog only refreshes the controls.
    if (path.isEmpty()) {
        UpdateControls();
        return;
    }
    const QFileInfo info(path);
    bool readable = false;
    const QByteArray data = readFile(path, &readable);
    if (!readable) {
        ShowError(QString::fromUtf8(_STR_FileNotRead).arg(path));
        UpdateControls();
        return;
    }
    QString name = AskText(QString::fromUtf8(_STR_EnterTemFilesNazev), info.fileName());
    // An empty answer falls back to the file name, e.g. "notes.pdf" for "C:/work/notes.pdf".
    if (name.isEmpty())
        name = info.fileName();
    DataSet *files = Files();
    // The new row is posted inside a transaction and committed before the summary is recounted.
    koAppServices->TransactionStart();
    try {
        files->Append();
        files->FieldByName(QStringLiteral("GUID"))->SetAsString(CreateNewGUID());
        files->FieldByName(QStringLiteral("Nazev"))->SetAsString(name);
        files->FieldByName(QStringLiteral("Data"))->SetAsBytes(data);
        files->FieldByName(QStringLiteral("DatumPosledniZmeny"))->SetAsDateTime(QDateTime::currentDateTime());
        files->FieldByName(QStringLiteral("FileName"))->SetAsString(info.fileName());
        files->FieldByName(QStringLiteral("Poznamka"))->SetAsString(QString());
        files->FieldByName(QStringLiteral("TemCelekID"))->SetAsInteger(TemCelekID());
        // The thumbnail is the desktop icon of the chosen file, stored as PNG bytes.
        files->FieldByName(QStringLiteral("Thumbnail"))->SetAsBytes(fileIcon(path));
        files->Post();
        koAppServices->TransactionCommit();
        UpdateTemCelekDatumPosledniZmeny();
    } catch (const std::exception &e) {
        // Undone, and said: a file the user chose must not vanish without a word.
        if (files->IsEditing())
            files->Cancel();
        // The row is cancelled first while still in insert mode, then the transaction is rolled
        // back.
        koAppServices->TransactionRollback();
        ShowError(QString::fromUtf8(_STR_TemFileNotInserted) + QStringLiteral("\r\n\r\n") + QString::fromUtf8(e.what()));
    }
    UpdateControls();
}

void TfrmVyukaTemCelky::btnTemFilesRunClick()
{
    // A negative ID means there is no current file, so nothing is run.
    const int32_t id = FieldInt(Files(), "ID");
    if (id >= 0)
        koVyukaIntf->ExecuteTemFiles(koVyuka, id);
}

void TfrmVyukaTemCelky::btnTemFilesEditClick()
{
    DataSet *files = Files();
    if (!isBrowsing(files) || !hasRecords(files))
        return;
    // The form is disabled for the whole edit, and every path below, normal, failed or thrown,
    // enables it again and closes the progress window.
    koProgressIntf->New(koVyuka, QString::fromUtf8(_STR_WAIT_EdittingFile), 0);
    setEnabled(false);
    try {
        files->Edit();
        UpdateControls();
        const QString stored = files->FieldByName(QStringLiteral("FileName"))->AsString();
        // An empty plain name is refused with its own message, before any temporary file is
        // created.
        const QString plain = koVyukaPlainFileName(stored);
        QTemporaryDir folder;
        // Whatever keeps the file from its application is said, with its reason; the record stays unchanged.
        QString failure;
        if (plain.isEmpty()) {
            failure = QString::fromUtf8(_STR_TemFileNotOpened).arg(stored, QString::fromUtf8(_STR_TemFileBadName));
        } else if (!folder.isValid()) {
            failure = QString::fromUtf8(_STR_TemFileNotOpened).arg(plain, folder.errorString());
        } else {
            // The copy lives in a temporary folder that QTemporaryDir removes when it goes out of
            // scope at the end of this block, after the file has been read back.
            const QString path = folder.filePath(plain);
            QFile out(path);
            const QByteArray data = files->FieldByName(QStringLiteral("Data"))->AsBytes();
            // A failed open, a short write or a failed flush all count as failure, so a partial
            // copy is never opened.
            if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.flush()) {
                failure = QString::fromUtf8(_STR_TemFileNotOpened).arg(plain, out.errorString());
            } else {
                out.close();
                const QString refusal = koVyukaOpenFile(path);
                if (!refusal.isEmpty()) {
                    failure = QString::fromUtf8(_STR_TemFileNotOpened).arg(plain, refusal);
                } else {
                    // The desktop gives no process to wait for: the user says when the application is done.
                    ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_TemFileEditFinished).arg(plain), mtInformation,
                               {mbOK});
                    bool ok = false;
                    // An unreadable result keeps the stored data; the record is still posted with
                    // it unchanged.
                    const QByteArray changed = readFile(path, &ok);
                    if (ok) {
                        files->FieldByName(QStringLiteral("Data"))->SetAsBytes(changed);
                        files->FieldByName(QStringLiteral("DatumPosledniZmeny"))->SetAsDateTime(QDateTime::currentDateTime());
                    }
                }
            }
        }
        if (!failure.isEmpty()) {
            // On failure the edit is cancelled and the form restored before the message appears,
            // so the record is untouched and the window is usable again.
            files->Cancel();
            setEnabled(true);
            koProgressIntf->Close(koVyuka);
            UpdateControls();
            ShowError(failure);
            return;
        }
        // The summary is recounted only after the changed record is posted.
        files->Post();
        UpdateTemCelekDatumPosledniZmeny();
        UpdateControls();
    } catch (...) {
        if (files->IsEditing())
            files->Cancel();
        setEnabled(true);
        koProgressIntf->Close(koVyuka);
        throw;
    }
    setEnabled(true);
    koProgressIntf->Close(koVyuka);
}

void TfrmVyukaTemCelky::btnTemFilesRenameClick()
{
    DataSet *files = Files();
    if (!isBrowsing(files) || !hasRecords(files))
        return;
    const QString current = files->FieldByName(QStringLiteral("Nazev"))->AsString();
    const QString name = AskText(QString::fromUtf8(_STR_EnterTemFilesNazev), current);
    // An empty answer or the same name writes nothing.
    if (!name.isEmpty() && name != current) {
        files->Edit();
        files->FieldByName(QStringLiteral("Nazev"))->SetAsString(name);
        files->Post();
    }
    UpdateControls();
}

void TfrmVyukaTemCelky::btnTemFilesRemoveClick()
{
    DataSet *files = Files();
    if (!isBrowsing(files) || !hasRecords(files))
        return;
    if (ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_DeleteTemFile), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    koVyukaIntf->DeleteRecords(koVyuka, QStringLiteral("sznTemFiles"), QString::number(FieldInt(files, "ID")));
    {
        TkoSuppressUpdates suppress(this);
        // All datasets of the data module are refreshed after the delete, not only the file list.
        dm->RefreshAll();
    }
    UpdateTemCelekDatumPosledniZmeny();
    UpdateControls();
}

void TfrmVyukaTemCelky::btnTemFilesSaveClick()
{
    DataSet *files = Files();
    if (!hasRecords(files))
        return;
    const QString stored = files->FieldByName(QStringLiteral("FileName"))->AsString();
    const QString plain = koVyukaPlainFileName(stored);
    const QString suffix = QFileInfo(plain).suffix();
    // The save filter follows the stored extension, e.g. "report.docx" gives "*.docx", and a name
    // with no extension gives "*.*".
    const QString filter = suffix.isEmpty() ? QStringLiteral("*.*") : QStringLiteral("*.") + suffix;
    const QString path = GetSaveFileName(this, filter, plain);
    if (path.isEmpty())
        return;
    // An existing file is overwritten only after the person agrees; the %s in the warning is
    // replaced by the chosen path.
    if (QFileInfo::exists(path)
        && ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_WARNING_FileExists).replace(QStringLiteral("%s"), path),
                      mtWarning, {mbYes, mbNo})
               != mrYes)
        return;
    koProgressIntf->New(koVyuka, QString::fromUtf8(_STR_WAIT_SavingFile), 2);
    QFile out(path);
    // The file is truncated on open, so a shorter file replaces a longer one completely.
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate)
                         && out.write(files->FieldByName(QStringLiteral("Data"))->AsBytes()) >= 0;
    out.close();
    koProgressIntf->Close(koVyuka);
    if (!written)
        ShowError(QString::fromUtf8(_STR_FileNotWritten).arg(path));
}

// --- the unit's summary ---

void TfrmVyukaTemCelky::UpdateTemCelekDatumPosledniZmeny()
{
    DataSet *units = Units();
    // Without a current unit record there is nothing to update.
    if (!hasRecords(units))
        return;
    TkoSuppressUpdates suppress(this);
    // The unit is put into edit mode only when it is not already there; the Post at the end
    // commits any edit that was already in progress as well.
    if (!units->IsEditing())
        units->Edit();
    units->FieldByName(QStringLiteral("DatumPosledniZmeny"))->SetAsDateTime(QDateTime::currentDateTime());
    // The open question and file counts come from the RecordCount of their datasets, and a missing
    // dataset counts as 0.
    units->FieldByName(QStringLiteral("PocetOtevrenychOtazek"))->SetAsInteger(Priklady() ? Priklady()->RecordCount() : 0);
    units->FieldByName(QStringLiteral("PocetFiles"))->SetAsInteger(Files() ? Files()->RecordCount() : 0);
    // All kinds count. Counted in the table, not by lifting the kind filter, which would move the list of
    // test questions back to its first question.
    const auto all = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT Count(*) AS Pocet FROM sznOtazky WHERE TemCelekID = ?"),
                                              QVariantList{units->FieldByName(QStringLiteral("ID"))->Value()});
    units->FieldByName(QStringLiteral("PocetTestovychOtazek"))->SetAsInteger(all->FieldByName(QStringLiteral("Pocet"))->AsInteger());
    // The date and all three counts are saved with one Post, inside the same TkoSuppressUpdates
    // scope.
    units->Post();
}
