/*
 * Implements a standard module that links the evidence and teaching modules. Its constructor
 * publishes itself through a global pointer, creates the teaching module link, and registers the
 * class and student results tabs with the evidence base interface. When the teaching module asks
 * for person and class details, ModuleLinkInfoRequired picks its source from the school's login
 * mode. In shared-account mode it uses a stored name or asks the user; in per-user mode it uses
 * the current user's student record. The tabs are unregistered either when the module is about to
 * be destroyed or in its destructor, and a registration flag makes the second call do nothing.
 */
#include "koVyukaEvidenceLinkUnit.h"

#include "frmVyukaEvidenceLinkUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koEvidenceBaseIntfUnit.h>
#include <koModulePackage.h>
#include <koSettingsStore.h>
#include <koVyukaCompModuleLinkInfoUnit.h>

// The constructor sets this pointer and the destructor clears it. The destructor clears it only
// while it still points to that instance.
TkoVyukaEvidenceLink *koVyukaEvidenceLink = nullptr;

namespace {

// Settings key whose Jmeno and Trida values hold a stored name and class for shared-account mode.
const QString userInfoKey = QStringLiteral("Software\\Orvenik\\Kolmar\\ScholixUserInfo");
const char zarazeniColName[] = "Třída";

// Runs the name-and-class dialog modally and returns false on cancel. When no class text was
// chosen, the class ID is -1 even if the combo holds a value.
bool askWithDialog(QString &aFullName, QString &aClass, int32_t &aClassID)
{
    TfrmVyukaEvidenceLinkEnterNameAndZarazeni dialog;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    aFullName = dialog.GetOsobaFullName();
    aClass = dialog.GetZarazeniOznaceni();
    aClassID = aClass.isEmpty() ? -1 : dialog.GetZarazeniID();
    return true;
}

} // namespace

// The default asks with the dialog. Because it is a replaceable function, the prompt can be
// swapped without touching ModuleLinkInfoRequired.
std::function<bool(QString &, QString &, int32_t &)> TkoVyukaEvidenceLink::AskNameAndClass = askWithDialog;

TkoVyukaEvidenceLink::TkoVyukaEvidenceLink()
{
    setObjectName(QStringLiteral("koVyukaEvidenceLink"));
    SetModuleCaption(QStringLiteral("koVyukaEvidenceLink"));
    SetModuleDescription(QStringLiteral("Propojení modulú evidence a výuka."));
    koVyukaEvidenceLink = this;
    koVyukaModuleLink = new TkoVyukaModuleLink(this);
    koVyukaModuleLink->setObjectName(QStringLiteral("koVyukaModuleLink"));
    koVyukaModuleLink->SetZarazeniColName(QString::fromUtf8(zarazeniColName));
    koVyukaModuleLink->OnModuleLinkInfoRequired = [this](QObject *, TkoVyukaModuleLinkInfo &aInfo) {
        return ModuleLinkInfoRequired(aInfo);
    };
    RegisterSheets(true);
    // Unregisters before destruction. The destructor's later call then finds m_registered already
    // false and does nothing.
    OnToBeDestroyed = [this](TkoCustomModule *) { RegisterSheets(false); };
}

TkoVyukaEvidenceLink::~TkoVyukaEvidenceLink()
{
    RegisterSheets(false);
    if (koVyukaEvidenceLink == this)
        koVyukaEvidenceLink = nullptr;
}

const TkoModuleClass &TkoVyukaEvidenceLink::StaticModuleClass()
{
    // Built once on first use. The factory creates a new module instance on each call.
    static const TkoModuleClass cls{
        QStringLiteral("TkoVyukaEvidenceLink"), TkoModuleKind::Standard,
        [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoVyukaEvidenceLink>()); }, TkoHandlerTable(),
        &TkoStandardModule::StaticModuleClass()};
    return cls;
}

void TkoVyukaEvidenceLink::RegisterSheets(bool aRegister)
{
    // Does nothing when the requested state is already in effect or a service is missing. In that
    // case m_registered stays unchanged.
    if (aRegister == m_registered || !koAppServices || !koEvidenceBaseIntf)
        return;
    try {
        if (aRegister) {
            koEvidenceBaseIntf->RegisterSheetSznTrid(this, &TframeVyukaEvidenceLinkVysledkyTrida::staticMetaObject);
            koEvidenceBaseIntf->RegisterSheetSznStudentu(this,
                                                         &TframeVyukaEvidenceLinkVysledkyStudent::staticMetaObject);
        } else {
            koEvidenceBaseIntf->UnregisterSheetSznTrid(this, &TframeVyukaEvidenceLinkVysledkyTrida::staticMetaObject);
            koEvidenceBaseIntf->UnregisterSheetSznStudentu(
                this, &TframeVyukaEvidenceLinkVysledkyStudent::staticMetaObject);
        }
        // The flag changes only when both calls succeed. After an exception it keeps its old
        // value, so a later call repeats both calls.
        m_registered = aRegister;
    } catch (const std::exception &error) {
        qWarning("koVyukaEvidenceLink: the results tabs could not be (un)registered: %s", error.what());
    }
}

bool TkoVyukaEvidenceLink::ModuleLinkInfoRequired(TkoVyukaModuleLinkInfo &aInfo)
{
    bool result = false;
    aInfo.ZarazeniColName = QString::fromUtf8(zarazeniColName);
    const auto settings = koAppServices->QueryOpen(
        this, QStringLiteral("SELECT PrihlasovaniStudentu FROM prmSkoly ORDER BY ID"));
    // The mode comes from the first prmSkoly row by ID. A missing table result, an empty result or
    // a null value gives -1.
    const int mode = settings && !settings->IsEmpty()
                             && !settings->FieldByName(QStringLiteral("PrihlasovaniStudentu"))->IsNull()
                         ? settings->FieldByName(QStringLiteral("PrihlasovaniStudentu"))->AsInteger()
                         : -1;
    // In shared-account mode the person is unknown, so OsobaID stays -1.
    if (mode == CONST_PS_OneLoginAndPass) {
        aInfo.OsobaID = -1;
        aInfo.ZarazeniID = -1;
        TkoSettingsStore registry;
        QString name;
        QString trida;
        if (registry.KeyExists(userInfoKey)) {
            name = registry.ReadString(userInfoKey, QStringLiteral("Jmeno"));
            trida = registry.ReadString(userInfoKey, QStringLiteral("Trida"));
        }
        // The user is prompted only when no stored name exists. If the user cancels, the result
        // stays false.
        if (name.isEmpty()) {
            QString typedName;
            QString typedClass;
            int32_t classID = -1;
            if (AskNameAndClass(typedName, typedClass, classID)) {
                aInfo.OsobaFullName = typedName;
                aInfo.ZarazeniOznaceni = typedClass;
                aInfo.ZarazeniID = typedClass.isEmpty() ? -1 : classID;
                result = true;
            }
        } else {
            aInfo.OsobaFullName = name;
            aInfo.ZarazeniOznaceni = trida;
            // A stored class is passed only as its label. Its ID is always -1.
            aInfo.ZarazeniID = -1;
            result = true;
        }
    } else if (mode == CONST_PS_EachLoginAndPass) {
        const int32_t userID = koAppServices->GetCurrentUserID();
        // Takes the user's first student record by ID. The outer join keeps the record when its
        // class is missing, and then Nazev is null.
        const auto student = koAppServices->QueryOpen(
            this,
            QStringLiteral("SELECT sznStudentu.TridaID, sznTrid.Nazev FROM sznStudentu "
                           "LEFT OUTER JOIN sznTrid ON (sznStudentu.TridaID = sznTrid.ID) "
                           "WHERE sznStudentu.UserID = ? ORDER BY sznStudentu.ID"),
            {userID});
        aInfo.OsobaID = userID;
        aInfo.OsobaFullName = koAppServices->GetCurrentUserFullName();
        // With no student record, the user is still reported, with no class.
        if (!student || student->IsEmpty()) {
            aInfo.ZarazeniID = -1;
            aInfo.ZarazeniOznaceni.clear();
        } else {
            Field *trida = student->FieldByName(QStringLiteral("TridaID"));
            aInfo.ZarazeniID = trida->IsNull() ? -1 : trida->AsInteger();
            aInfo.ZarazeniOznaceni = student->FieldByName(QStringLiteral("Nazev"))->AsString();
        }
        result = true;
    }
    // Stays false for any other mode, including -1. Then only ZarazeniColName has been set.
    return result;
}

// Hands the package the module class built once in StaticModuleClass.
KOLMAR_MODULE_PACKAGE(TkoVyukaEvidenceLink::StaticModuleClass())
