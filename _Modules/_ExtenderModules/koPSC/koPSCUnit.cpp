/*
 * Implements the module object the module manager loads: StaticModuleClass registers its handlers
 * by name, the window handlers open list or selection windows with a progress text, and the
 * information handlers read one postal code with its town, state, district and region through a
 * single parameterized query. After installation ImportShippedData fills empty tables from the
 * lists bundled with the module inside one transaction, translating shipped district IDs into
 * database IDs. The global koPSC points at the live module object, and the windows pass it on
 * their calls.
 */
#include "koPSCUnit.h"

#include "dmPSCImportDataUnit.h"
#include "frmPSCSznUnit.h"
#include "koPSCIntfUnit.h"
#include "koPSCResUnit.h"

#include <koApplicationServices.h>
#include <koCouples.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koMemTable.h>
#include <koModulePackage.h>
#include <koOpenArrayUtils.h>
#include <koProgressIntfUnit.h>

#include <QRegularExpression>

TkoPSC *koPSC = nullptr;

namespace {

// The postal code with its town, state, district and region; the first of the postal code's rows by ID.
const QString infoSQL = QStringLiteral(
    "SELECT pscSznPSC.ID, pscSznPSC.PSC, pscSznPSC.Mesto, pscSznPSC.Stat, pscSznOkr.Okres, pscSznKrj.Kraj "
    "FROM pscSznPSC "
    "LEFT OUTER JOIN pscSznOkr ON (pscSznPSC.OkresID = pscSznOkr.ID) "
    "LEFT OUTER JOIN pscSznKrj ON (pscSznOkr.KrajID = pscSznKrj.ID) "
    "WHERE %1 ORDER BY pscSznPSC.ID");

// aPSC is what the caller gets for CONST_PSC_IT_PSC: the stored code for a lookup by ID, the text
// as given for a lookup by code. An unknown kind, such as 5 or -1, gives empty text.
QString infoOf(DataSet &aRow, int32_t aInfoType, const QString &aPSC)
{
    switch (aInfoType) {
    case CONST_PSC_IT_PSC:
        return aPSC;
    case CONST_PSC_IT_Mesto:
        return aRow.FieldByName(QStringLiteral("Mesto"))->AsString();
    case CONST_PSC_IT_Okres:
        return aRow.FieldByName(QStringLiteral("Okres"))->AsString();
    case CONST_PSC_IT_Kraj:
        return aRow.FieldByName(QStringLiteral("Kraj"))->AsString();
    case CONST_PSC_IT_Stat:
        return aRow.FieldByName(QStringLiteral("Stat"))->AsString();
    default:
        return {};
    }
}

// Turns a table that could not be opened into koException naming the table, so the import's
// rollback runs.
std::unique_ptr<DataSet> openTable(std::unique_ptr<DataSet> aTable, const char *aName)
{
    if (!aTable)
        throw koException(QString::fromUtf8(_STR_PSC_TableNotOpened).arg(QString::fromLatin1(aName)));
    return aTable;
}

} // namespace

TkoPSC::TkoPSC()
{
    setObjectName(QStringLiteral("koPSC"));
    SetModuleCaption(QString::fromUtf8(_STR_PSC_ModuleCaption));
    SetModuleDescription(QString::fromUtf8(_STR_PSC_ModuleDescription));
    koPSC = this;
    // A throw from the import passes out of this handler; the tests expect the installation to
    // fail then, with the error shown.
    AfterSuccessfullyInstalled = [this](TkoCustomModule *) { ImportShippedData(); };
}

TkoPSC::~TkoPSC()
{
    // Clears the global only while it still names this object.
    if (koPSC == this)
        koPSC = nullptr;
}

const TkoModuleClass &TkoPSC::StaticModuleClass()
{
    // Built once on first call; each handler name is mapped to its method, and the class derives
    // from the extender module class.
    static const TkoModuleClass cls{
        QStringLiteral("TkoPSC"), TkoModuleKind::Extender,
        [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoPSC>()); },
        TkoHandlerTable()
            .Add(QStringLiteral("koPSCprocShowSznPSCExecute"), &TkoPSC::koPSCprocShowSznPSCExecute)
            .Add(QStringLiteral("koPSCSelectSznPSCExecute"), &TkoPSC::koPSCSelectSznPSCExecute)
            .Add(QStringLiteral("koPSCprocShowSznOkrExecute"), &TkoPSC::koPSCprocShowSznOkrExecute)
            .Add(QStringLiteral("koPSCSelectSznOkrExecute"), &TkoPSC::koPSCSelectSznOkrExecute)
            .Add(QStringLiteral("koPSCSelectSznKrjExecute"), &TkoPSC::koPSCSelectSznKrjExecute)
            .Add(QStringLiteral("koPSCprocShowSznKrjExecute"), &TkoPSC::koPSCprocShowSznKrjExecute)
            .Add(QStringLiteral("koPSCGetPSCInfoByIDExecute"), &TkoPSC::koPSCGetPSCInfoByIDExecute)
            .Add(QStringLiteral("koPSCGetPSCInfoByPSCExecute"), &TkoPSC::koPSCGetPSCInfoByPSCExecute),
        &TkoExtenderModule::StaticModuleClass()};
    return cls;
}

// --- windows ---

void TkoPSC::koPSCprocShowSznPSCExecute(TkoCustomModule *, const TkoArgs &)
{
    ShowForm(this, &TfrmPSCSznPSC::staticMetaObject, QString::fromUtf8(_STR_WAIT_LoadingSznPSC), 5);
}

void TkoPSC::koPSCSelectSznPSCExecute(TkoCustomModule *, const TkoArgs &aParams, int32_t &aResult)
{
    aResult = ShowSelectForm(this, &TfrmPSCSznPSC::staticMetaObject, QString::fromUtf8(_STR_WAIT_LoadingSznPSC), 5,
                             aParams);
}

void TkoPSC::koPSCprocShowSznOkrExecute(TkoCustomModule *, const TkoArgs &)
{
    ShowForm(this, &TfrmPSCSznOkr::staticMetaObject, QString::fromUtf8(_STR_WAIT_LoadingSznOkr), 5);
}

void TkoPSC::koPSCSelectSznOkrExecute(TkoCustomModule *, const TkoArgs &aParams, int32_t &aResult)
{
    aResult = ShowSelectForm(this, &TfrmPSCSznOkr::staticMetaObject, QString::fromUtf8(_STR_WAIT_LoadingSznOkr), 5,
                             aParams);
}

void TkoPSC::koPSCSelectSznKrjExecute(TkoCustomModule *, const TkoArgs &aParams, int32_t &aResult)
{
    aResult = ShowSelectForm(this, &TfrmPSCSznKrj::staticMetaObject, QString::fromUtf8(_STR_WAIT_LoadingSznKrj), 5,
                             aParams);
}

void TkoPSC::koPSCprocShowSznKrjExecute(TkoCustomModule *, const TkoArgs &)
{
    ShowForm(this, &TfrmPSCSznKrj::staticMetaObject, QString::fromUtf8(_STR_WAIT_LoadingSznKrj), 5);
}

// --- information ---

void TkoPSC::koPSCGetPSCInfoByIDExecute(TkoCustomModule *, const TkoArgs &aParams, QString &aResult)
{
    // Cleared first, so every early return and every missing row yields empty text.
    aResult.clear();
    int32_t id = 0;
    int32_t infoType = 0;
    // Both parameters are required; without either the result stays empty.
    if (!ExtractInteger(aParams, 0, id) || !ExtractInteger(aParams, 1, infoType))
        return;
    // The ID is bound to the ? of the condition; with no row the result stays empty, also for
    // CONST_PSC_IT_PSC.
    const auto row = koAppServices->QueryOpen(this, infoSQL.arg(QStringLiteral("pscSznPSC.ID = ?")), {id});
    if (row && !row->IsEmpty())
        aResult = infoOf(*row, infoType, row->FieldByName(QStringLiteral("PSC"))->AsString());
}

void TkoPSC::koPSCGetPSCInfoByPSCExecute(TkoCustomModule *, const TkoArgs &aParams, QString &aResult)
{
    // Cleared first, so every early return and every missing row yields empty text.
    aResult.clear();
    QString psc;
    int32_t infoType = 0;
    if (!ExtractString(aParams, 0, psc) || !ExtractInteger(aParams, 1, infoType))
        return;
    const auto row =
        koAppServices->QueryOpen(this, infoSQL.arg(QStringLiteral("pscSznPSC.PSC = ?")), {NormalizePSC(psc)});
    if (row && !row->IsEmpty())
        aResult = infoOf(*row, infoType, psc);
}

QString TkoPSC::NormalizePSC(const QString &aText)
{
    // Three digits, any blanks, two digits. Example: " 100  00 " is trimmed to "100  00", matches
    // with 100 and 00 and becomes "100 00"; "1000" does not match and comes back as "1000".
    static const QRegularExpression code(QStringLiteral("^(\\d{3})\\s*(\\d{2})$"));
    const QString text = aText.trimmed();
    const QRegularExpressionMatch match = code.match(text);
    return match.hasMatch() ? match.captured(1) + QLatin1Char(' ') + match.captured(2) : text;
}

// --- import of the shipped lists ---

void TkoPSC::ImportShippedData()
{
    // Two steps, one per table; each table gets its own bar sized by its shipped row count.
    TkoProgressScope outer(this, QString::fromUtf8(_STR_WAIT_Importing), 2);
    // Maps shipped district IDs to the IDs the database gives them; it stays empty when pscSznOkr
    // already had rows.
    TCouples districtIDs;
    // One transaction spans both tables, so a failure on any postal code also undoes the
    // districts.
    koAppServices->TransactionStart();
    try {
        {
            // Each table is opened in its own block, so it and its in-memory list are released
            // before the next step.
            auto okr = openTable(koPSCIntf->OpenpscSznOkr(this), "pscSznOkr");
            // Only an empty table is filled, so installing over existing data adds nothing.
            if (okr->IsEmpty()) {
                TdmPSCImportData data;
                data.OpenSznOkr();
                MemTable &shipped = *data.memSznOkr();
                TkoProgressScope bar(this, QString::fromUtf8(_STR_WAIT_ImportingOkr), shipped.RecordCount());
                for (shipped.First(); !shipped.Eof(); shipped.Next()) {
                    okr->Append();
                    okr->FieldByName(QStringLiteral("Okres"))->SetAsString(
                        shipped.FieldByName(QStringLiteral("Nazev"))->AsString());
                    // No regions are shipped, so each district gets -1 as its region.
                    okr->FieldByName(QStringLiteral("KrajID"))->SetAsInteger(-1);
                    okr->Post();
                    // Read after Post, when the new row carries the ID the database assigned.
                    districtIDs.Add(shipped.FieldByName(QStringLiteral("ID"))->AsInteger(),
                                    okr->FieldByName(QStringLiteral("ID"))->AsInteger());
                    bar.Step();
                }
            }
        }
        outer.Step();
        {
            auto psc = openTable(koPSCIntf->OpenpscSznPSC(this), "pscSznPSC");
            if (psc->IsEmpty()) {
                TdmPSCImportData data;
                data.OpenSznPSC();
                MemTable &shipped = *data.memSznPSC();
                TkoProgressScope bar(this, QString::fromUtf8(_STR_WAIT_ImportingPSC), shipped.RecordCount());
                for (shipped.First(); !shipped.Eof(); shipped.Next()) {
                    psc->Append();
                    psc->FieldByName(QStringLiteral("PSC"))->SetAsString(
                        shipped.FieldByName(QStringLiteral("PSC"))->AsString());
                    psc->FieldByName(QStringLiteral("Mesto"))->SetAsString(
                        shipped.FieldByName(QStringLiteral("Mesto"))->AsString());
                    psc->FieldByName(QStringLiteral("OkresID"))->SetAsInteger(
                        districtIDs.FindNewValue(shipped.FieldByName(QStringLiteral("OkresID"))->AsInteger()));
                    // A missing state is stored as empty text, never as null.
                    psc->FieldByName(QStringLiteral("Stat"))->SetAsString(
                        shipped.FieldByName(QStringLiteral("Stat"))->AsString());
                    psc->Post();
                    bar.Step();
                }
            }
        }
        outer.Step();
        koAppServices->TransactionCommit();
    } catch (...) {
        // Rolls back and rethrows, so the installation reports the error.
        koAppServices->TransactionRollback();
        throw;
    }
}

KOLMAR_MODULE_PACKAGE(TkoPSC::StaticModuleClass())
