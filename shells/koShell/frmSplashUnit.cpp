#include "frmSplashUnit.h"

#include "dmModuleManagerUnit.h"
#include "koShellDialog.h"

#include <koModuleKinds.h>
#include <koModuleManager.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 270;
constexpr int kLogoMaxWidth = 150;
constexpr int kLogoMaxHeight = 62;
// The light band at the bottom of the system's picture holds the status line and the main module's logo.
constexpr int kBandTop = 196;

QPointer<TfrmSplash> &splashWindow()
{
    static QPointer<TfrmSplash> window;
    return window;
}

// The busy cursor is set once by ShowSplash and taken back once by CloseSplash.
bool &busyCursorSet()
{
    static bool set = false;
    return set;
}

void processEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TfrmSplash::TfrmSplash(QWidget *aParent)
    : QWidget(aParent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(kWidth, kHeight);

    m_imgKolmar = new QLabel(this);
    m_imgKolmar->setObjectName(QStringLiteral("imgKolmar"));
    m_imgKolmar->setGeometry(0, 0, kWidth, kHeight);
    m_imgKolmar->setPixmap(KolmarPicture(size()));

    m_imgProdukt = new QLabel(this);
    m_imgProdukt->setObjectName(QStringLiteral("imgProdukt"));
    m_imgProdukt->setGeometry(12, kBandTop + 6, kLogoMaxWidth, kLogoMaxHeight);
    m_imgProdukt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_imgProdukt->hide();

    m_lblAppVersion = new QLabel(this);
    m_lblAppVersion->setObjectName(QStringLiteral("lblAppVersion"));
    m_lblAppVersion->setGeometry(kLogoMaxWidth + 24, kBandTop + 8, kWidth - kLogoMaxWidth - 36, 22);
    m_lblAppVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    koShellLabelLook(m_lblAppVersion, QColor(0x1b, 0x2a, 0x4a), true);
    m_lblAppVersion->hide();

    m_lblInfo = new QLabel(this);
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setGeometry(12, kHeight - 30, kWidth - 24, 22);
    m_lblInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    koShellLabelLook(m_lblInfo, QColor(0x1b, 0x2a, 0x4a), false);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QPixmap TfrmSplash::KolmarPicture(const QSize &aSize)
{
    QPixmap picture(aSize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, aSize.height());
    sky.setColorAt(0.0, QColor(0x1f, 0x4e, 0x8c));
    sky.setColorAt(0.72, QColor(0x4a, 0x86, 0xc8));
    sky.setColorAt(0.721, QColor(0xee, 0xf2, 0xf8));
    sky.setColorAt(1.0, QColor(0xdd, 0xe5, 0xf0));
    painter.fillRect(picture.rect(), sky);

    // An open book: two pages and a spine.
    painter.setPen(QPen(QColor(0x1b, 0x2a, 0x4a), 2));
    painter.setBrush(QColor(0xfb, 0xfb, 0xf5));
    const QPointF left[] = {{34, 70}, {88, 60}, {88, 132}, {34, 142}};
    const QPointF right[] = {{88, 60}, {142, 70}, {142, 142}, {88, 132}};
    painter.drawPolygon(left, 4);
    painter.drawPolygon(right, 4);
    painter.setPen(QPen(QColor(0x9a, 0xa8, 0xbd), 1));
    for (int line = 0; line < 5; ++line) {
        const double y = 82 + line * 11;
        painter.drawLine(QPointF(44, y), QPointF(80, y - 6));
        painter.drawLine(QPointF(96, y - 6), QPointF(132, y));
    }

    // The lettering is in the application's font, whose regular and bold faces the splash's own labels load
    // anyway: a family of its own would load two more faces at every start.
    QFont title = QApplication::font();
    title.setPixelSize(54);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(160, 58, aSize.width() - 160, 64), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kolmar"));
    QFont subtitle = QApplication::font();
    subtitle.setPixelSize(15);
    painter.setFont(subtitle);
    painter.drawText(QRect(164, 120, aSize.width() - 164, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8("Modulární systém pro školy"));
    painter.setPen(QPen(QColor(0x1b, 0x2a, 0x4a), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    return picture;
}

void TfrmSplash::SetSplashInfo(const QString &aText)
{
    m_lblInfo->setText(aText);
    repaint();
    processEvents();
    if (m_imgProdukt->isVisible())
        return;
    ShowMainModule();
    repaint();
    processEvents();
}

void TfrmSplash::ShowMainModule()
{
    if (!dmModuleManager || !dmModuleManager->koModuleManager())
        return;
    TkoMainModule *mainModule = dmModuleManager->koModuleManager()->koModuleCollection().GetkoMainModule();
    if (!mainModule)
        return;
    // Deep copies: a text or picture that still points into the package would outlive it once the package is
    // unloaded (a string literal of the module, for one), and the splash may still be shown then.
    const QString version = mainModule->TriggerGetInstalledVersion();
    m_lblAppVersion->setText(QString(version.constData(), version.size()));
    const QImage logo = mainModule->SplashLogo().copy();
    if (!logo.isNull()) {
        // Made to fit its place in the band, keeping its proportions.
        const QImage shown = logo.width() > kLogoMaxWidth || logo.height() > kLogoMaxHeight
                                 ? logo.scaled(kLogoMaxWidth, kLogoMaxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                 : logo;
        m_imgProdukt->setPixmap(QPixmap::fromImage(shown));
        // The status line keeps to the right of the logo.
        m_lblInfo->setGeometry(kLogoMaxWidth + 24, m_lblInfo->y(), kWidth - kLogoMaxWidth - 36, m_lblInfo->height());
    }
    m_lblAppVersion->show();
    m_imgProdukt->show();
}

void ShowSplash(const QString &aAppName, const QString &aVersion)
{
    Q_UNUSED(aAppName);
    if (!busyCursorSet()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busyCursorSet() = true;
    }
    if (!splashWindow())
        splashWindow() = new TfrmSplash;
    splashWindow()->lblAppVersion()->setText(aVersion);
    splashWindow()->show();
    processEvents();
}

void UpdateSplash(const QString &aText)
{
    if (splashWindow())
        splashWindow()->SetSplashInfo(aText);
}

void CloseSplash()
{
    delete splashWindow().data();
    splashWindow() = nullptr;
    if (busyCursorSet()) {
        QApplication::restoreOverrideCursor();
        busyCursorSet() = false;
    }
}

bool IsSplashShown()
{
    return !splashWindow().isNull();
}

TfrmSplash *frmSplash()
{
    return splashWindow();
}
