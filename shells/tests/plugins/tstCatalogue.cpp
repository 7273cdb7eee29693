#include <koCallArgs.h>
#include <koException.h>
#include <koModuleKinds.h>
#include <koModulePackage.h>

#include <QFile>
#include <QGuiApplication>

namespace {

// Each run of a function appends "<function>" to the file named by KOLMAR_TEST_EVENT_LOG.
void logRun(const QString &aFunction)
{
    const QByteArray path = qgetenv("KOLMAR_TEST_EVENT_LOG");
    if (path.isEmpty())
        return;
    QFile file(QString::fromLocal8Bit(path));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(aFunction.toUtf8() + '\n');
}

} // namespace

// A module whose functions cover every case of the client's catalogue: listed and hidden procedures, a
// procedure without rights, a function that is not a procedure, categories that differ in letter case, a
// child function, and a function the teachers' group is not given.
class TstCatalogue : public TkoExtenderModule
{
public:
    TstCatalogue()
    {
        setObjectName(QStringLiteral("tstCatalogue"));
        SetModuleCaption(QStringLiteral("Katalog funkcí pro zkoušky"));
        SetModuleDescription(QStringLiteral("Modul, jehož funkce pokrývají všechny případy rozcestníku."));
        SetAutorCompany(QStringLiteral("Základní škola Příkladová"));
        SetAutorAddress(QStringLiteral("Školní 12, Brno"));
        SetAutorEMail(QStringLiteral("skola@example.cz"));
        SetAutorWeb(QStringLiteral("https://example.cz"));
    }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QStringLiteral("TstCatalogue"), TkoModuleKind::Extender,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TstCatalogue>()); },
            TkoHandlerTable()
                .Add(QStringLiteral("ListedExecute"), &TstCatalogue::ListedExecute)
                .Add(QStringLiteral("HiddenExecute"), &TstCatalogue::HiddenExecute)
                .Add(QStringLiteral("FreeExecute"), &TstCatalogue::FreeExecute)
                .Add(QStringLiteral("EchoExecute"), &TstCatalogue::EchoExecute)
                .Add(QStringLiteral("LowerCaseExecute"), &TstCatalogue::LowerCaseExecute)
                .Add(QStringLiteral("ParentExecute"), &TstCatalogue::ParentExecute)
                .Add(QStringLiteral("ChildExecute"), &TstCatalogue::ChildExecute)
                .Add(QStringLiteral("ForbiddenExecute"), &TstCatalogue::ForbiddenExecute)
                .Add(QStringLiteral("OpensWindowExecute"), &TstCatalogue::OpensWindowExecute)
                .Add(QStringLiteral("ThrowsExecute"), &TstCatalogue::ThrowsExecute),
            &TkoExtenderModule::StaticModuleClass()};
        return cls;
    }

    void ListedExecute(TkoCustomModule *, const TkoArgs &) { logRun(QStringLiteral("Listed")); }
    void HiddenExecute(TkoCustomModule *, const TkoArgs &) { logRun(QStringLiteral("Hidden")); }
    void FreeExecute(TkoCustomModule *, const TkoArgs &) { logRun(QStringLiteral("Free")); }
    void EchoExecute(TkoCustomModule *, const TkoArgs &, QString &aResult) { aResult = QStringLiteral("Echo"); }
    void LowerCaseExecute(TkoCustomModule *, const TkoArgs &) { logRun(QStringLiteral("LowerCase")); }
    void ParentExecute(TkoCustomModule *, const TkoArgs &) { logRun(QStringLiteral("Parent")); }
    void ChildExecute(TkoCustomModule *, const TkoArgs &) { logRun(QStringLiteral("ParentEdit")); }
    void ForbiddenExecute(TkoCustomModule *, const TkoArgs &) { logRun(QStringLiteral("Forbidden")); }
    // A module's window closing while the catalogue is hidden must not count as the program's last window.
    void OpensWindowExecute(TkoCustomModule *, const TkoArgs &)
    {
        logRun(QStringLiteral("OpensWindow:quitOnLastWindowClosed=%1").arg(QGuiApplication::quitOnLastWindowClosed()));
    }
    void ThrowsExecute(TkoCustomModule *, const TkoArgs &)
    {
        logRun(QStringLiteral("Throws"));
        throw koException(QStringLiteral("Funkce selhala při zkoušce."));
    }
};

KOLMAR_MODULE_PACKAGE(TstCatalogue::StaticModuleClass())
