/*
 * Builds a plug-in package whose main module logs its life events and answers a user's full name
 * and info request. Its handlers cover each result form the table accepts: none, bool, int32_t,
 * QString, QVariant and QObject pointer. One handler throws, so a test can check how the manager
 * handles a failing call. Results are derived from the first argument where there is one.
 */
#include "tstEventLog.h"

#include <koException.h>
#include <koModulePackage.h>

// The main module of the tests: functions of every kind, one under rights, one that throws.
class TstMain : public TstLoggedModule<TkoMainModule>
{
public:
    TstMain()
        : TstLoggedModule(QStringLiteral("tstMain"))
    {
        // Only user 1 gets a name; for any other ID, aFullName is left as the caller passed it.
        OnUserGetFullName = [](int32_t aUserID, QString &aFullName) {
            if (aUserID == 1)
                aFullName = QStringLiteral("Správce Testovací");
        };
        OnUserShowInfo = [this](int32_t aUserID) { Log(QStringLiteral("userInfo:%1").arg(aUserID)); };
    }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QStringLiteral("TstMain"), TkoModuleKind::Main,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TstMain>()); },
            TkoHandlerTable()
                .Add(QStringLiteral("PlainExecute"), &TstMain::PlainExecute)
                .Add(QStringLiteral("SecuredExecute"), &TstMain::SecuredExecute)
                .Add(QStringLiteral("ThrowsExecute"), &TstMain::ThrowsExecute)
                .Add(QStringLiteral("IsTrueExecute"), &TstMain::IsTrueExecute)
                .Add(QStringLiteral("TwiceExecute"), &TstMain::TwiceExecute)
                .Add(QStringLiteral("EchoExecute"), &TstMain::EchoExecute)
                .Add(QStringLiteral("AnswerExecute"), &TstMain::AnswerExecute)
                .Add(QStringLiteral("SelfExecute"), &TstMain::SelfExecute),
            &TkoMainModule::StaticModuleClass()};
        return cls;
    }

    void PlainExecute(TkoCustomModule *aCaller, const TkoArgs &aParams)
    {
        // Logs the caller's name, or "-" when there is none, and the first argument as an integer,
        // or -1 when there are no arguments. For example, a call from tstStandard with 5 logs
        // "tstMain:Plain:tstStandard:5".
        Log(QStringLiteral("Plain:%1:%2")
                .arg(aCaller ? aCaller->objectName() : QStringLiteral("-"))
                .arg(aParams.isEmpty() ? -1 : aParams.at(0).asInteger()));
    }
    void SecuredExecute(TkoCustomModule *, const TkoArgs &) { Log(QStringLiteral("Secured")); }
    void ThrowsExecute(TkoCustomModule *, const TkoArgs &) { throw koException(QStringLiteral("Obsluha selhala.")); }
    void IsTrueExecute(TkoCustomModule *, const TkoArgs &, bool &aResult) { aResult = true; }
    void TwiceExecute(TkoCustomModule *, const TkoArgs &aParams, int32_t &aResult)
    {
        // For example, an argument of 21 gives 42, and no arguments give 0.
        aResult = aParams.isEmpty() ? 0 : aParams.at(0).asInteger() * 2;
    }
    void EchoExecute(TkoCustomModule *, const TkoArgs &aParams, QString &aResult)
    {
        aResult = aParams.isEmpty() ? QString() : aParams.at(0).asText();
    }
    void AnswerExecute(TkoCustomModule *, const TkoArgs &, QVariant &aResult) { aResult = 42; }
    // Hands back the module itself, so a test can compare it with the instance the manager holds.
    void SelfExecute(TkoCustomModule *, const TkoArgs &, QObject *&aResult) { aResult = this; }
};

KOLMAR_MODULE_PACKAGE(TstMain::StaticModuleClass())
