/*
 * Connects the variation generator to the application through one data module that is made on
 * first use. The constructor gives the generator its callbacks: queries go through the application
 * services in the koVyuka module, and progress phases go to the progress module. The record sink
 * on the database server's data connection is made only when the first generation runs. The three
 * exported functions each fetch the module, make sure the sink exists, call the generator and turn
 * both its reported failures and its exceptions into a message box. The batch call collects every
 * reason and shows them once, after the generator has returned.
 */
#include "dmVyukaGenerovaniVariaciUnit.h"

#include "koVyukaUnit.h"
#include "koVyukaVariaceRes.h"

#include <koApplicationServices.h>
#include <koDataSet.h>
#include <koDatabaseServer.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koModuleManager.h>
#include <koProgressIntfUnit.h>
#include <koSqlRecordSink.h>
#include <koVyukaGenerateVariationsGenerator.h>

#include <QDebug>

namespace {

std::unique_ptr<TdmVyukaGenerovaniVariaci> &instance()
{
    // A function-local static: made on the first dmVyukaGenerovaniVariaci call and freed only by
    // dmVyukaGenerovaniVariaciDestroy or at program exit.
    static std::unique_ptr<TdmVyukaGenerovaniVariaci> dm;
    return dm;
}

void showFailure(const QString &aReason)
{
    // An empty reason falls back to the generic "not generated" text followed by "unknown reason";
    // the catch-all branches rely on this by passing an empty string.
    ShowMsgDlg(koApplicationTitle(), aReason.isEmpty() ? QString::fromUtf8(_STR_VAR_VariaceNevygenerovana) + u' '
                                                             + QString::fromUtf8(_STR_VAR_NeznamyDuvod)
                                                       : aReason,
               mtError, {mbOK});
}

// Runs one generation: the generator's own failures and any error it raises are shown with their reason.
template <typename Call>
int32_t generate(Call aCall)
{
    try {
        TdmVyukaGenerovaniVariaci *dm = dmVyukaGenerovaniVariaci();
        // CONST_GENERATE_Chyba is the failure value the generator returns without throwing, so the
        // reason has to be read from LastError.
        const int32_t id = aCall(*dm);
        if (id == CONST_GENERATE_Chyba)
            showFailure(dm->koVariationsGenerator().LastError());
        return id;
    } catch (const std::exception &error) {
        showFailure(QString::fromUtf8(_STR_VAR_ChybaGeneratoru).arg(QString::fromUtf8(error.what())));
    } catch (...) {
        qWarning() << "Variation generation: an unknown error";
        showFailure(QString());
    }
    // Reached only after an exception, so the caller gets the same failure value as for a failure
    // the generator reported itself.
    return CONST_GENERATE_Chyba;
}

} // namespace

TdmVyukaGenerovaniVariaci *dmVyukaGenerovaniVariaci()
{
    if (!instance())
        instance() = std::make_unique<TdmVyukaGenerovaniVariaci>();
    return instance().get();
}

void dmVyukaGenerovaniVariaciDestroy()
{
    instance().reset();
}

TdmVyukaGenerovaniVariaci::TdmVyukaGenerovaniVariaci()
    : m_generator(std::make_unique<TkoVariationsGenerator>())
{
    setObjectName(QStringLiteral("dmVyukaGenerovaniVariaci"));
    // Empty SQL, or no application services, yields no data set instead of a query; parameters are
    // passed positionally with the SQL.
    m_generator->SetExecuteSQLQuery([](const QString &aSQL, const QVariantList &aParams) -> std::unique_ptr<DataSet> {
        if (aSQL.trimmed().isEmpty() || !koAppServices)
            return nullptr;
        return koAppServices->QueryOpen(koVyuka, aSQL, aParams);
    });
    // Each progress callback checks koProgressIntf when it is called, so generation still runs
    // when no progress module is present.
    m_generator->SetOnProgressStart([](const QString &aCaption, int aMax) {
        if (koProgressIntf)
            koProgressIntf->New(koVyuka, aCaption, aMax);
    });
    m_generator->SetOnProgressStepIt([] {
        if (koProgressIntf)
            koProgressIntf->StepIt(koVyuka);
    });
    m_generator->SetOnProgressStop([] {
        if (koProgressIntf)
            koProgressIntf->Close(koVyuka);
    });
}

TdmVyukaGenerovaniVariaci::~TdmVyukaGenerovaniVariaci() = default;

void TdmVyukaGenerovaniVariaci::EnsureOutput()
{
    // The sink is made only once; later generations reuse it and its connection.
    if (m_sink)
        return;
    auto *manager = qobject_cast<TkoModuleManager *>(koAppServices);
    TkoDatabaseServer *server = manager ? manager->koDatabaseServer() : nullptr;
    if (!server || !server->IsConnected())
        return; // the generator then says that it has no output
    // m_sink keeps ownership; the generator is given only the raw pointer.
    m_sink = std::make_unique<TkoSqlRecordSink>(server->Connection(false));
    m_generator->SetOutput(m_sink.get());
}

int32_t GenerateVMListVariation(int32_t aListID)
{
    return generate([aListID](TdmVyukaGenerovaniVariaci &aDM) {
        // EnsureOutput runs inside the try of generate, so an exception while making the sink is
        // shown like any generator error.
        aDM.EnsureOutput();
        return aDM.koVariationsGenerator().GenerateVMListVariation(aListID);
    });
}

QList<int32_t> GenerateVMListVariations(int32_t aListID, int aCount, const std::function<void()> &aStep)
{
    QList<int32_t> ids;
    QStringList errors;
    try {
        TdmVyukaGenerovaniVariaci *dm = dmVyukaGenerovaniVariaci();
        dm->EnsureOutput();
        // aStep is called for each variation the generator reports, whatever its ID, and the
        // generator appends its failure reasons to errors.
        ids = dm->koVariationsGenerator().GenerateVMListVariations(
            aListID, aCount, [&aStep](int32_t) {
                if (aStep)
                    aStep();
            },
            &errors);
    } catch (const std::exception &error) {
        errors << QString::fromUtf8(_STR_VAR_ChybaGeneratoru).arg(QString::fromUtf8(error.what()));
    } catch (...) {
        qWarning() << "Variation generation: an unknown error";
        // An unknown exception adds an empty reason. For example, {""} joins to "" and shows the
        // generic message, while {"A", ""} joins to "A\n" and is trimmed to "A".
        errors << QString();
    }
    if (!errors.isEmpty()) {
        // Duplicates are dropped in first-seen order: {"X", "X", "Y"} is shown as "X\nY".
        QStringList reasons;
        for (const QString &reason : std::as_const(errors))
            if (!reasons.contains(reason))
                reasons << reason;
        showFailure(reasons.join(QLatin1Char('\n')).trimmed());
    }
    // If the generator threw, ids was never assigned and an empty list is returned.
    return ids;
}

int32_t GenerateVMItemVariation(int32_t aItemID, bool aForPrint)
{
    return generate([aItemID, aForPrint](TdmVyukaGenerovaniVariaci &aDM) {
        aDM.EnsureOutput();
        return aDM.koVariationsGenerator().GenerateVMItemVariation(aItemID, aForPrint);
    });
}
