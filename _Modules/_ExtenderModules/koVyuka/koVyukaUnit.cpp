/*
 * Implements the teaching extender module: the constructor names it, points the global koVyuka at
 * it and hooks the data upgrade after install and the release of package objects before
 * destruction. StaticModuleClass registers a factory and a table binding each callable name to a
 * member handler. The Show handlers open one form each and turn exceptions into a message; the
 * delete handler first checks the caller's rights against the windows that delete a table's rows,
 * and the file handler passes an ID on to koVyukaExecuteTemFile. FindOrCreateStyle grows the style
 * repository with chapter variants of stlVMItemsContent.
 */
#include "koVyukaUnit.h"

#include "dmVyukaDeleteUnit.h"
#include "dmVyukaGenerovaniVariaciUnit.h"
#include "dmVyukaTemCelkyUnit.h"
#include "frmVyukaTemCelkyUnit.h"
#include "frmVyukaTiskVariaciUnit.h"
#include "frmVyukaVysledkyUnit.h"
#include "frmVyukaZkouseniVariaciUnit.h"
#include "frmVyukaVMUnit.h"
#include "koVyukaIntfUnit.h"
#include "koVyukaResourcesUnit.h"
#include "koVyukaStyles.h"
#include "koVyukaTemFiles.h"
#include "koVyukaUpgrade.h"
#include "repVyukaTemCelkyUnit.h"

#include <koApplicationServices.h>
#include <koErrorDialog.h>
#include <koFunctions.h>
#include <koModulePackage.h>
#include <koOpenArrayUtils.h>
#include <koProgressIntfUnit.h>
#include <koVyukaCompModuleLinkInfoUnit.h>

#include <QHash>

// Set by the constructor and cleared by the destructor only while it still points to that object,
// so a later instance that overwrote it is not reset.
TkoVyuka *koVyuka = nullptr;

namespace {

// The data modules' and the report form's code lives in this package: they must not outlive the module object.
void destroyPackageObjects()
{
    // Runs from OnToBeDestroyed and again from the destructor; the report form goes first, the
    // delete data module last.
    repVyukaTemCelkyDestroy();
    dmVyukaGenerovaniVariaciDestroy();
    dmVyukaTemCelkyDestroy();
    dmVyukaDeleteDestroy();
}

} // namespace

TkoVyuka::TkoVyuka()
    : m_styles(std::make_unique<TkoVyukaStyleRepository>())
{
    setObjectName(QStringLiteral("koVyuka"));
    SetModuleCaption(QString::fromUtf8(_STR_Kolmar_Scholix));
    SetModuleDescription(QString::fromUtf8(_STR_ModuleDescription));
    SetIntfUses(QStringLiteral("koModuleIntf, KolmarIntf, DB;"));
    koVyuka = this;
    // Runs the data upgrade with this module as soon as the framework reports a successful
    // install.
    AfterSuccessfullyInstalled = [this](TkoCustomModule *) { koVyukaUpgradeData(this); };
    OnToBeDestroyed = [](TkoCustomModule *) { destroyPackageObjects(); };
}

TkoVyuka::~TkoVyuka()
{
    destroyPackageObjects();
    if (koVyuka == this)
        koVyuka = nullptr;
}

const TkoModuleClass &TkoVyuka::StaticModuleClass()
{
    // Built once on first call; the handler names are the strings callers use to invoke these
    // member functions by name, and the last argument links to the parent class's description.
    static const TkoModuleClass cls{
        QStringLiteral("TkoVyuka"), TkoModuleKind::Extender,
        [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoVyuka>()); },
        TkoHandlerTable()
            .Add(QStringLiteral("koVyukaShowTemCelkyExecute"), &TkoVyuka::koVyukaShowTemCelkyExecute)
            .Add(QStringLiteral("koVyukaShowVyukMatExecute"), &TkoVyuka::koVyukaShowVyukMatExecute)
            .Add(QStringLiteral("koVyukaShowTiskVariaciExecute"), &TkoVyuka::koVyukaShowTiskVariaciExecute)
            .Add(QStringLiteral("koVyukaShowZkouseniVariaciExecute"), &TkoVyuka::koVyukaShowZkouseniVariaciExecute)
            .Add(QStringLiteral("koVyukaShowVysledkyExecute"), &TkoVyuka::koVyukaShowVysledkyExecute)
            .Add(QStringLiteral("koVyukaDeleteRecordsExecute"), &TkoVyuka::koVyukaDeleteRecordsExecute)
            .Add(QStringLiteral("koVyukaExecuteTemFilesExecute"), &TkoVyuka::koVyukaExecuteTemFilesExecute),
        &TkoExtenderModule::StaticModuleClass()};
    return cls;
}

void TkoVyuka::koVyukaShowTemCelkyExecute(TkoCustomModule *, const TkoArgs &)
{
    try {
        // Errors from creating or showing the form stay inside the handler and reach the user as a
        // message.
        ShowForm(this, &TfrmVyukaTemCelky::staticMetaObject, QString::fromUtf8(_STR_WAIT_NacteniSznTemCelku), 5);
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    }
}

void TkoVyuka::koVyukaShowVyukMatExecute(TkoCustomModule *, const TkoArgs &)
{
    try {
        ShowForm(this, &TfrmVyukaVM::staticMetaObject, QString::fromUtf8(_STR_WAIT_NacteniSznVM), 5);
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    }
}

void TkoVyuka::koVyukaShowTiskVariaciExecute(TkoCustomModule *, const TkoArgs &)
{
    try {
        ShowForm(this, &TfrmVyukaTiskVariaci::staticMetaObject, QString::fromUtf8(_STR_WAIT_NacteniSznVM), 5);
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    }
}

void TkoVyuka::koVyukaShowZkouseniVariaciExecute(TkoCustomModule *, const TkoArgs &)
{
    // The examined person comes from a link module; without one the user is told in plain words what is
    // missing, and nothing opens.
    if (!koVyukaModuleLink) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_ZkouseniNeedsEvidence), mtInformation, {mbOK});
        return;
    }
    try {
        // A false result ends the call without a message; only an exception is reported.
        if (!koVyukaModuleLinkInfoInitialize())
            return;
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
        return;
    }
    try {
        ShowForm(this, &TfrmVyukaZkouseniVariaci::staticMetaObject, QString::fromUtf8(_STR_WAIT_NacteniSznVM), 5);
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    }
}

void TkoVyuka::koVyukaShowVysledkyExecute(TkoCustomModule *, const TkoArgs &)
{
    try {
        ShowForm(this, &TfrmVyukaVysledky::staticMetaObject, QString::fromUtf8(_STR_WAIT_NacteniSznVysledku), 5);
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    }
}

namespace {

// The windows that delete rows of each table: a call by name deletes only for a user who may open one of them.
QStringList windowsDeleting(const QString &aTableName)
{
    // Built once; value gives an empty list for an unknown table, so such a call is allowed only
    // when the starting check already allowed it.
    static const QHash<QString, QStringList> windows{
        {QStringLiteral("sznTemCelky"), {QStringLiteral("ShowTemCelky")}},
        {QStringLiteral("sznTemFiles"), {QStringLiteral("ShowTemCelky")}},
        {QStringLiteral("sznOtazky"), {QStringLiteral("ShowTemCelky")}},
        {QStringLiteral("sznPriklady"), {QStringLiteral("ShowTemCelky")}},
        {QStringLiteral("sznVMList"), {QStringLiteral("ShowVyukMat")}},
        {QStringLiteral("sznVMItems"), {QStringLiteral("ShowVyukMat")}},
        {QStringLiteral("sznVMItemTst"), {QStringLiteral("ShowVyukMat")}},
        {QStringLiteral("sznVMItemPrk"), {QStringLiteral("ShowVyukMat")}},
        {QStringLiteral("sznGVListsByListID"), {QStringLiteral("ShowVyukMat"), QStringLiteral("ShowTiskVariaci")}},
        {QStringLiteral("sznGVLists"), {QStringLiteral("ShowTiskVariaci")}},
        {QStringLiteral("sznGVItems"), {QStringLiteral("ShowVysledky"), QStringLiteral("ShowTiskVariaci")}}};
    return windows.value(aTableName);
}

} // namespace

void TkoVyuka::koVyukaDeleteRecordsExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    QString tableName;
    QString ids;
    // Both the table name and the id list are required; a missing one ends the call silently.
    if (!ExtractString(aParams, 0, tableName) || !ExtractString(aParams, 1, ids))
        return;
    // Anyone may call the procedure by name (a report script too): it deletes only with a right to a window
    // that deletes those rows.
    // Without anyone logged in only the system itself calls (the programs log a person in before any module
    // function or report runs).
    bool allowed = !koAppServices || koAppServices->GetCurrentUserID() < 0;
    // The || short-circuits, so the right checks stop at the first window allowed; e.g. sznGVItems
    // passes with a right to either ShowVysledky or ShowTiskVariaci.
    for (const QString &window : windowsDeleting(tableName))
        allowed = allowed || (koAppServices && koAppServices->FunctionIsAllowed(this, objectName(), window));
    if (!allowed) {
        // The refusal is logged as a warning and also shown to the user.
        qWarning("koVyuka: DeleteRecords of %s refused: the user has no right to a window deleting them",
                 qPrintable(tableName));
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_DeleteNotAllowed), mtError, {mbOK});
        return;
    }
    // The ids string is passed on as received.
    dmVyukaDelete()->DeleteRecords(tableName, ids);
}

void TkoVyuka::koVyukaExecuteTemFilesExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    int32_t id = 0;
    // Without an integer first argument nothing opens.
    if (!ExtractInteger(aParams, 0, id))
        return;
    koVyukaExecuteTemFile(this, id);
}

const TkoVyukaStyle *TkoVyuka::FindOrCreateStyle(int aSize, bool aBold, bool aItalic, bool aUnderline)
{
    // stlVMItemsContent is added by the repository's constructor and nothing removes styles, so
    // the base is found.
    const TkoVyukaStyle *base = m_styles->Find(QStringLiteral("stlVMItemsContent"));
    // A chapter without a font size (older data) is drawn in the base size; a font cannot have size 0, so
    // such a style would never be found again and one would be added on every call.
    if (aSize < 1)
        aSize = base->font.pointSize();
    // Matches on colours and font attributes, not on names, so the first fitting style in
    // repository order wins; with size 8 and no flags the base style itself fits, since its font
    // is size 8 and not bold.
    for (int i = 0; i < m_styles->Count(); ++i) {
        const TkoVyukaStyle &style = m_styles->At(i);
        if (style.color == base->color && style.textColor == base->textColor && style.font.pointSize() == aSize
            && style.font.bold() == aBold && style.font.italic() == aItalic && style.font.underline() == aUnderline)
            return &style;
    }
    // A new style copies the base's colours and font family, and its name encodes the settings:
    // size 12 with bold only gives stlVMItemsContent_12_100.
    TkoVyukaStyle style = *base;
    style.name = QStringLiteral("stlVMItemsContent_%1_%2%3%4").arg(aSize).arg(int(aBold)).arg(int(aItalic)).arg(int(aUnderline));
    style.font.setPointSize(aSize);
    style.font.setBold(aBold);
    style.font.setItalic(aItalic);
    style.font.setUnderline(aUnderline);
    // Add keeps the style on the heap, so the returned pointer stays valid while the module's
    // repository lives.
    return &m_styles->Add(style);
}

KOLMAR_MODULE_PACKAGE(TkoVyuka::StaticModuleClass())
