#include "tstEventLog.h"

#include <koApplicationServices.h>
#include <koException.h>
#include <koModulePackage.h>

#include <stdexcept>

// A main module for the all-or-nothing installation: two tables, a default group, and an installed handler
// that writes into both tables inside a transaction of its own and then fails as KOLMAR_TEST_INSTALL_FAILS
// says: "koException", "std", "other" (not a std::exception) or "open" (leaves its transaction open).
class TstInstall : public TstLoggedModule<TkoMainModule>
{
public:
    TstInstall()
        : TstLoggedModule(QStringLiteral("tstInstall"))
    {
        AfterSuccessfullyInstalled = [this](TkoCustomModule *) { Installed(); };
    }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QStringLiteral("TstInstall"), TkoModuleKind::Main,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TstInstall>()); },
            TkoHandlerTable().Add(QStringLiteral("NicExecute"), &TstInstall::NicExecute),
            &TkoMainModule::StaticModuleClass()};
        return cls;
    }

    void NicExecute(TkoCustomModule *, const TkoArgs &) {}

private:
    void Installed()
    {
        Log(QStringLiteral("installed"));
        koAppServices->TransactionStart();
        koAppServices->QueryExec(this, QStringLiteral("INSERT INTO tblTstInstPrvni (Nazev) VALUES (?)"),
                                 QVariantList{QStringLiteral("z instalace")});
        koAppServices->QueryExec(this, QStringLiteral("INSERT INTO tblTstInstDruha (Pocet) VALUES (?)"), QVariantList{7});
        const QByteArray failure = qgetenv("KOLMAR_TEST_INSTALL_FAILS");
        if (failure == "open")
            return;
        koAppServices->TransactionCommit();
        if (failure == "koException")
            throw koException(QStringLiteral("Instalace modulu tstInstall selhala."));
        if (failure == "std")
            throw std::runtime_error("tstInstall: out of luck");
        if (failure == "other")
            throw 42;
    }
};

KOLMAR_MODULE_PACKAGE(TstInstall::StaticModuleClass())
