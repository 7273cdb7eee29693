// The main module of the shells' tests: an installed version and a splash logo of its own, and a log of the
// moments the shell tells it the program ends (the file named by KOLMAR_SHELL_TEST_LOG, one line each).
#include <koCallArgs.h>
#include <koModuleKinds.h>
#include <koModulePackage.h>

#include <QFile>
#include <QPainter>

class TstShellMain : public TkoMainModule
{
public:
    TstShellMain()
    {
        setObjectName(QStringLiteral("tstShellMain"));
        OnGetInstalledVersion = [](TkoCustomModule *) { return QStringLiteral("3.7"); };
        SetSplashLogo(Logo());
        OnToBeDestroyed = [](TkoCustomModule *) {
            QFile log(qEnvironmentVariable("KOLMAR_SHELL_TEST_LOG"));
            if (log.fileName().isEmpty() || !log.open(QIODevice::Append))
                return;
            log.write("ToBeDestroyed\n");
        };
    }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QStringLiteral("TstShellMain"), TkoModuleKind::Main,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TstShellMain>()); },
            TkoHandlerTable().Add(QStringLiteral("NothingExecute"), &TstShellMain::NothingExecute),
            &TkoMainModule::StaticModuleClass()};
        return cls;
    }

    void NothingExecute(TkoCustomModule *, const TkoArgs &) {}

private:
    // Wider than the splash's room, so that it is narrowed.
    static QImage Logo()
    {
        QImage logo(300, 120, QImage::Format_ARGB32_Premultiplied);
        logo.fill(QColor(0xc0, 0x30, 0x30));
        QPainter painter(&logo);
        painter.setPen(Qt::white);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(48);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(logo.rect(), Qt::AlignCenter, QString::fromUtf8("Škola"));
        return logo;
    }
};

KOLMAR_MODULE_PACKAGE(TstShellMain::StaticModuleClass())
