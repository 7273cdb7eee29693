/*
 * Runs the school records module: it answers the framework's user queries, opens its list and
 * settings windows, and keeps the sheets other modules add to its three lists. The constructor
 * wires framework callbacks to member functions and publishes the object in the global
 * koEvidenceBase, which the static HoldsWholeListRight depends on. Settings live in the prmSkoly
 * table; EnsureSettingsRow fills it after installation, and readers fall back to defaults when the
 * row is missing or NULL. StaticModuleClass maps handler names to member functions, and each of
 * these either shows a form or passes a sheet class to one of the sheet collections.
 */
#include "koEvidenceBaseUnit.h"

#include "frmEvidenceBaseNastaveniUnit.h"
#include "frmEvidenceBaseSznUnit.h"
#include "koEvidenceBaseIntfUnit.h"
#include "koEvidenceBaseResourceUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koModulePackage.h>
#include <koOpenArrayUtils.h>
#include <koProgressIntfUnit.h>
#include <koSheetCollection.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

// Set by the constructor and cleared by the destructor; HoldsWholeListRight returns false while it
// is null.
TkoEvidenceBase *koEvidenceBase = nullptr;

namespace {

// The splash picture: a school building under the module's caption.
QImage splashLogo()
{
    // Draws on a transparent 240x120 canvas: the building's body spans x 40–200 and y 50–110. The
    // roof base at y 52 lies on the body's top edge and is drawn afterwards, so it covers that
    // edge.
    QImage image(240, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 3));
    p.setBrush(QColor(0xde, 0xeb, 0xf7));
    p.drawRect(40, 50, 160, 60);
    QPainterPath roof;
    roof.moveTo(30, 52);
    roof.lineTo(120, 10);
    roof.lineTo(210, 52);
    roof.closeSubpath();
    p.setBrush(QColor(0xc0, 0x39, 0x2b));
    p.drawPath(roof);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    for (int x : {58, 88, 138, 168})
        p.drawRect(x, 64, 16, 16);
    // The door spans x 110–130, centred under the roof's apex at x 120, and ends at y 110, the
    // body's bottom edge.
    p.drawRect(110, 78, 20, 32);
    return image;
}

} // namespace

TkoEvidenceBase::TkoEvidenceBase()
{
    // This name is also the module name passed to TableOpen and FunctionIsAllowed, so changing it
    // changes which tables and rights are looked up.
    setObjectName(QStringLiteral("koEvidenceBase"));
    SetModuleCaption(QString::fromUtf8(_STR_EB_ModuleCaption));
    SetModuleDescription(QString::fromUtf8(_STR_EB_ModuleDescription));
    SetSplashLogo(splashLogo());
    // Each collection is created with the module as its parent. Other modules add frames to these
    // collections through the Register/Unregister handlers.
    shcSznZam = new TkoSheetCollection(this);
    shcSznZam->setObjectName(QStringLiteral("shcSznZam"));
    shcSznTrid = new TkoSheetCollection(this);
    shcSznTrid->setObjectName(QStringLiteral("shcSznTrid"));
    shcSznStudentu = new TkoSheetCollection(this);
    shcSznStudentu->setObjectName(QStringLiteral("shcSznStudentu"));
    // The global pointer is published only after the collections exist, because handlers reached
    // through it use them.
    koEvidenceBase = this;
    // Every class gets the tab of its students.
    shcSznTrid->RegisterSheetFrameClass<TframeEvidenceBaseSznStudentu>();

    // The settings row exists from the installation on: no later lookup has to ask for it.
    AfterSuccessfullyInstalled = [this](TkoCustomModule *) { EnsureSettingsRow(); };
    OnGetInstalledVersion = [this](TkoCustomModule *) { return Version().AsString(); };
    // These framework callbacks delegate to the public members below, which the framework calls
    // with the user ID in question.
    OnUserCanChangePassword = [this](int32_t aUserID) { return UserCanChangePassword(aUserID); };
    OnUserGetFullName = [this](int32_t aUserID, QString &aFullName) { aFullName = UserFullName(aUserID); };
    OnUserMayManageAccount = [this](int32_t aUserID) { return UserMayManageAccount(aUserID); };
    // Each entry maps a right that limits a user to their own record to the list right it narrows.
    // UserMayManageAccount passes the same pairs to HoldsWholeListRight.
    NarrowingFunctions.insert(QStringLiteral("OnlyOwnStudRecord"), QStringLiteral("ShowSznStud"));
    NarrowingFunctions.insert(QStringLiteral("OnlyOwnZamRecord"), QStringLiteral("ShowSznZam"));
}

TkoEvidenceBase::~TkoEvidenceBase()
{
    // Removes the class the constructor registered. Any frames added by other modules stay until
    // those modules unregister them.
    shcSznTrid->UnregisterSheetFrameClass(&TframeEvidenceBaseSznStudentu::staticMetaObject);
    // A newer instance may already have replaced the global pointer; clearing it in that case
    // would hide the live module.
    if (koEvidenceBase == this)
        koEvidenceBase = nullptr;
}

const TkoModuleClass &TkoEvidenceBase::StaticModuleClass()
{
    // Built once, on the first call. Callers reach the handlers by these exact strings, so
    // renaming a string breaks every caller that uses the old name. The final argument names
    // TkoMainModule's class as the parent class.
    static const TkoModuleClass cls{
        QStringLiteral("TkoEvidenceBase"), TkoModuleKind::Main,
        [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoEvidenceBase>()); },
        TkoHandlerTable()
            .Add(QStringLiteral("koEvidenceBaseShowSznStudExecute"), &TkoEvidenceBase::koEvidenceBaseShowSznStudExecute)
            .Add(QStringLiteral("koEvidenceBaseShowSznZamExecute"), &TkoEvidenceBase::koEvidenceBaseShowSznZamExecute)
            .Add(QStringLiteral("koEvidenceBaseShowSznTridExecute"), &TkoEvidenceBase::koEvidenceBaseShowSznTridExecute)
            .Add(QStringLiteral("koEvidenceBaseShowNastaveniExecute"),
                 &TkoEvidenceBase::koEvidenceBaseShowNastaveniExecute)
            .Add(QStringLiteral("koEvidenceBaseRegisterSheetSznZamExecute"),
                 &TkoEvidenceBase::koEvidenceBaseRegisterSheetSznZamExecute)
            .Add(QStringLiteral("koEvidenceBaseUnregisterSheetSznZamExecute"),
                 &TkoEvidenceBase::koEvidenceBaseUnregisterSheetSznZamExecute)
            .Add(QStringLiteral("koEvidenceBaseRegisterSheetSznTridExecute"),
                 &TkoEvidenceBase::koEvidenceBaseRegisterSheetSznTridExecute)
            .Add(QStringLiteral("koEvidenceBaseUnregisterSheetSznTridExecute"),
                 &TkoEvidenceBase::koEvidenceBaseUnregisterSheetSznTridExecute)
            .Add(QStringLiteral("koEvidenceBaseRegisterSheetSznStudentuExecute"),
                 &TkoEvidenceBase::koEvidenceBaseRegisterSheetSznStudentuExecute)
            .Add(QStringLiteral("koEvidenceBaseUnregisterSheetSznStudentuExecute"),
                 &TkoEvidenceBase::koEvidenceBaseUnregisterSheetSznStudentuExecute)
            .Add(QStringLiteral("koEvidenceBaseSelectZamestnanceExecute"),
                 &TkoEvidenceBase::koEvidenceBaseSelectZamestnanceExecute)
            .Add(QStringLiteral("koEvidenceBaseSelectTriduExecute"), &TkoEvidenceBase::koEvidenceBaseSelectTriduExecute)
            .Add(QStringLiteral("koEvidenceBaseSelectStudentaExecute"),
                 &TkoEvidenceBase::koEvidenceBaseSelectStudentaExecute)
            .Add(QStringLiteral("koEvidenceBaseStudentHasAccountExecute"),
                 &TkoEvidenceBase::koEvidenceBaseStudentHasAccountExecute),
        &TkoMainModule::StaticModuleClass()};
    return cls;
}

// --- windows ---

void TkoEvidenceBase::koEvidenceBaseShowSznStudExecute(TkoCustomModule *, const TkoArgs &)
{
    // Each Show handler ignores its caller and arguments and opens its form, showing the matching
    // wait text while the form loads.
    ShowForm(this, &TfrmEvidenceBaseSznStudentu::staticMetaObject,
             QString::fromUtf8(_STR_WAIT_NacteniSeznamuStudentu), 5);
}

void TkoEvidenceBase::koEvidenceBaseShowSznZamExecute(TkoCustomModule *, const TkoArgs &)
{
    ShowForm(this, &TfrmEvidenceBaseSznZam::staticMetaObject, QString::fromUtf8(_STR_WAIT_NacteniSeznamuZam), 5);
}

void TkoEvidenceBase::koEvidenceBaseShowSznTridExecute(TkoCustomModule *, const TkoArgs &)
{
    ShowForm(this, &TfrmEvidenceBaseSznTrid::staticMetaObject, QString::fromUtf8(_STR_WAIT_NacteniSeznamuTrid), 5);
}

void TkoEvidenceBase::koEvidenceBaseShowNastaveniExecute(TkoCustomModule *, const TkoArgs &)
{
    ShowForm(this, &TfrmEvidenceBaseNastaveni::staticMetaObject, QString::fromUtf8(_STR_WAIT_NacteniNastaveni), 5);
}

void TkoEvidenceBase::koEvidenceBaseSelectZamestnanceExecute(TkoCustomModule *, const TkoArgs &aParams,
                                                             int32_t &aResult)
{
    // The Select handlers pass aParams on to the form and return ShowSelectForm's result to the
    // caller through aResult.
    aResult = ShowSelectForm(this, &TfrmEvidenceBaseSznZam::staticMetaObject,
                             QString::fromUtf8(_STR_WAIT_NacteniSeznamuZam), 5, aParams);
}

void TkoEvidenceBase::koEvidenceBaseSelectTriduExecute(TkoCustomModule *, const TkoArgs &aParams, int32_t &aResult)
{
    aResult = ShowSelectForm(this, &TfrmEvidenceBaseSznTrid::staticMetaObject,
                             QString::fromUtf8(_STR_WAIT_NacteniSeznamuTrid), 5, aParams);
}

void TkoEvidenceBase::koEvidenceBaseSelectStudentaExecute(TkoCustomModule *, const TkoArgs &aParams,
                                                          int32_t &aResult)
{
    aResult = ShowSelectForm(this, &TfrmEvidenceBaseSznStudentu::staticMetaObject,
                             QString::fromUtf8(_STR_WAIT_NacteniSeznamuStudentu), 5, aParams);
}

// --- sheets of other modules ---

void TkoEvidenceBase::RegisterIn(TkoSheetCollection *aCollection, const TkoArgs &aParams)
{
    const QMetaObject *frameClass = nullptr;
    // Only the first argument is read. Anything that is not a QWidget subclass is ignored
    // silently, so an invalid request changes nothing.
    if (!ExtractClass(aParams, 0, frameClass) || !frameClass || !frameClass->inherits(&QWidget::staticMetaObject))
        return;
    TkoSheetFrameClass sheet;
    sheet.metaObject = frameClass;
    sheet.isSheetFrame = true;
    // The factory builds frames through Qt's meta-object system. This needs an invokable
    // constructor that takes a QWidget parent; without one, newInstance yields nullptr and so does
    // the cast.
    sheet.create = [frameClass](QWidget *aParent) -> QWidget * {
        return qobject_cast<QWidget *>(frameClass->newInstance(Q_ARG(QWidget *, aParent)));
    };
    aCollection->RegisterSheetFrameClass(sheet);
}

void TkoEvidenceBase::UnregisterFrom(TkoSheetCollection *aCollection, const TkoArgs &aParams)
{
    const QMetaObject *frameClass = nullptr;
    // Unlike RegisterIn, no QWidget check is made here: any non-null class is handed to the
    // collection to remove.
    if (ExtractClass(aParams, 0, frameClass) && frameClass)
        aCollection->UnregisterSheetFrameClass(frameClass);
}

void TkoEvidenceBase::koEvidenceBaseRegisterSheetSznZamExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    RegisterIn(shcSznZam, aParams);
}

void TkoEvidenceBase::koEvidenceBaseUnregisterSheetSznZamExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    UnregisterFrom(shcSznZam, aParams);
}

void TkoEvidenceBase::koEvidenceBaseRegisterSheetSznTridExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    RegisterIn(shcSznTrid, aParams);
}

void TkoEvidenceBase::koEvidenceBaseUnregisterSheetSznTridExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    UnregisterFrom(shcSznTrid, aParams);
}

void TkoEvidenceBase::koEvidenceBaseRegisterSheetSznStudentuExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    RegisterIn(shcSznStudentu, aParams);
}

void TkoEvidenceBase::koEvidenceBaseUnregisterSheetSznStudentuExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    UnregisterFrom(shcSznStudentu, aParams);
}

// --- settings and users ---

void TkoEvidenceBase::koEvidenceBaseStudentHasAccountExecute(TkoCustomModule *, const TkoArgs &, bool &aResult)
{
    // True only in the own-accounts mode. Because StudentLoginMode falls back to that mode, a
    // missing settings row also gives true.
    aResult = StudentLoginMode() == CONST_PS_EachLoginAndPass;
}

int TkoEvidenceBase::StudentLoginMode()
{
    // Ordered by ID, so if prmSkoly holds several rows, the one with the lowest ID decides.
    const auto row = koAppServices->QueryOpen(
        this, QStringLiteral("SELECT PrihlasovaniStudentu FROM prmSkoly ORDER BY ID"));
    if (!row || row->IsEmpty())
        return CONST_PS_EachLoginAndPass;
    Field *mode = row->FieldByName(QStringLiteral("PrihlasovaniStudentu"));
    // A NULL mode counts as the default, the same as a missing row.
    return mode->IsNull() ? CONST_PS_EachLoginAndPass : mode->AsInteger();
}

void TkoEvidenceBase::EnsureSettingsRow()
{
    // Throws koException when prmSkoly cannot be opened; during installation the exception reaches
    // whoever ran AfterSuccessfullyInstalled.
    auto settings = OpenTable(QStringLiteral("prmSkoly"));
    // Any existing row, whatever its contents, is left untouched, so repeated calls add nothing.
    if (!settings->IsEmpty())
        return;
    settings->Append();
    settings->FieldByName(QStringLiteral("PrihlasovaniStudentu"))->SetAsInteger(CONST_PS_EachLoginAndPass);
    // -1 in both IDs marks that no shared student account or group exists yet.
    settings->FieldByName(QStringLiteral("StudentUserID"))->SetAsInteger(-1);
    settings->FieldByName(QStringLiteral("StudentGroupID"))->SetAsInteger(-1);
    settings->FieldByName(QStringLiteral("StudentUserName"))->SetAsString(QString::fromUtf8(_STR_DefaultUserName));
    settings->Post();
}

QString TkoEvidenceBase::UserFullName(int32_t aUserID)
{
    // Students are searched first. A user linked to both a student and an employee record
    // therefore gets the student's name, and within a table the lowest ID wins.
    for (const char *table : {"sznStudentu", "sznUcitelu"}) {
        const auto row = koAppServices->QueryOpen(
            this,
            QStringLiteral("SELECT ID, Prijmeni, Jmeno FROM %1 WHERE UserID = ? ORDER BY ID").arg(QLatin1String(table)),
            {aUserID});
        if (row && !row->IsEmpty())
            return QString::fromUtf8(_STR_FullName)
                .arg(row->FieldByName(QStringLiteral("Prijmeni"))->AsString(),
                     row->FieldByName(QStringLiteral("Jmeno"))->AsString());
    }
    return {};
}

bool TkoEvidenceBase::UserCanChangePassword(int32_t aUserID)
{
    // Returns false only when the user is the shared students' account stored in the settings. A
    // missing row or NULL ID allows the change.
    const auto row =
        koAppServices->QueryOpen(this, QStringLiteral("SELECT StudentUserID FROM prmSkoly ORDER BY ID"));
    if (!row || row->IsEmpty())
        return true;
    Field *shared = row->FieldByName(QStringLiteral("StudentUserID"));
    return shared->IsNull() || shared->AsInteger() != aUserID;
}

bool TkoEvidenceBase::HoldsWholeListRight(const QString &aListRight, const QString &aOwnRight)
{
    // Static, so it reads the module through the global pointer. Without services or a module
    // object, nobody holds the right.
    if (!koAppServices || !koEvidenceBase)
        return false;
    // Administrators pass without any check of rights.
    if (koAppServices->GetCurrentUserIsAdmin())
        return true;
    const QString module = koEvidenceBase->objectName();
    if (!koAppServices->FunctionIsAllowed(koEvidenceBase, module, aListRight))
        return false;
    // An empty aOwnRight means the list has no narrowing right. Otherwise holding the narrowing
    // right denies the whole list: ShowSznStud together with OnlyOwnStudRecord gives false.
    return aOwnRight.isEmpty() || !koAppServices->FunctionIsAllowed(koEvidenceBase, module, aOwnRight);
}

bool TkoEvidenceBase::UserMayManageAccount(int32_t aUserID)
{
    const bool students = HoldsWholeListRight(QStringLiteral("ShowSznStud"), QStringLiteral("OnlyOwnStudRecord"));
    const bool employees = HoldsWholeListRight(QStringLiteral("ShowSznZam"), QStringLiteral("OnlyOwnZamRecord"));
    const bool settings = HoldsWholeListRight(QStringLiteral("ShowNastaveni"), QString());
    // -1 asks whether the user may create accounts at all, and any one of the three whole rights
    // is enough.
    if (aUserID == -1)
        return students || employees || settings;
    // True when the given table has a record linked to aUserID.
    const auto recordOf = [this, aUserID](const char *aTable) {
        const auto row = koAppServices->QueryOpen(
            this, QStringLiteral("SELECT ID FROM %1 WHERE UserID = ? ORDER BY ID").arg(QLatin1String(aTable)),
            {aUserID});
        return row && !row->IsEmpty();
    };
    // Each right covers only its own table: the student right matters only for a student-linked
    // account, and the employee right only for a teacher-linked one.
    if (students && recordOf("sznStudentu"))
        return true;
    if (employees && recordOf("sznUcitelu"))
        return true;
    // The settings right covers only the shared students' account stored in
    // prmSkoly.StudentUserID.
    if (settings) {
        const auto row = koAppServices->QueryOpen(
            this, QStringLiteral("SELECT ID FROM prmSkoly WHERE StudentUserID = ? ORDER BY ID"), {aUserID});
        if (row && !row->IsEmpty())
            return true;
    }
    return false;
}

std::unique_ptr<DataSet> TkoEvidenceBase::OpenTable(const QString &aTableName)
{
    // Opened under the module's object name, so only this module's tables are found.
    auto table = koAppServices->TableOpen(this, objectName(), aTableName);
    if (!table)
        throw koException(QString::fromUtf8(_STR_EB_TableNotOpened).arg(aTableName));
    return table;
}

// Passes the class description to the framework's module-package macro.
KOLMAR_MODULE_PACKAGE(TkoEvidenceBase::StaticModuleClass())
