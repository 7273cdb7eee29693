/*
 * Keeps at most one modeless wait window, with a spinning indicator and a caption.
 * ShowTextProgress creates it on demand and CloseTextProgress frees it, and a QPointer in a
 * function-local static holds it, so it reads as null once deleted. A 25 ms timer advances a phase
 * counter and repaints the window, and paintEvent turns the phase into which of twelve dots is
 * brightest. TkoWaitWindowsAside hides the wait window and the splash while it lives, then shows
 * again those it hid that still exist.
 */
#include "frmTextProgressUnit.h"

#include "frmSplashUnit.h"
#include "koResStrShell.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QtMath>

namespace {

constexpr int kWidth = 380;
constexpr int kHeight = 84;
constexpr int kIndicator = 40;

QPointer<TfrmTextProgress> &progressWindow()
{
    static QPointer<TfrmTextProgress> window;
    return window;
}

// The window stays on top of the program's main window, centred on it.
QRect centreArea()
{
    // The wait window itself is skipped as the main window. Without a main window the primary
    // screen's free area is used; without a screen, a rect of the window's own size puts it at the
    // origin.
    if (QWidget *main = QApplication::activeWindow(); main && !qobject_cast<TfrmTextProgress *>(main))
        return main->frameGeometry();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect(0, 0, kWidth, kHeight);
}

} // namespace

TfrmTextProgress::TfrmTextProgress(QWidget *aParent)
    : QWidget(aParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmTextProgress"));
    setWindowTitle(QString::fromUtf8(_STR_TextProgressCaption));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);

    m_lblCaption = new QLabel(this);
    m_lblCaption->setObjectName(QStringLiteral("lblCaption"));
    m_lblCaption->setTextFormat(Qt::RichText);
    m_lblCaption->setWordWrap(true);
    m_lblCaption->setGeometry(kIndicator + 28, 8, kWidth - kIndicator - 40, kHeight - 16);
    m_lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_tmrWorking = new QTimer(this);
    m_tmrWorking->setObjectName(QStringLiteral("tmrWorking"));
    m_tmrWorking->setInterval(25);
    connect(m_tmrWorking, &QTimer::timeout, this, &TfrmTextProgress::tmrWorkingTimer);
    m_tmrWorking->start();

    move(centreArea().center() - rect().center());
}

void TfrmTextProgress::tmrWorkingTimer()
{
    // The phase runs 0 to 47, so at 25 ms one full turn of the ring takes 1200 ms.
    m_phase = (m_phase + 1) % 48;
    repaint();
}

void TfrmTextProgress::paintEvent(QPaintEvent *aEvent)
{
    QWidget::paintEvent(aEvent);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // A ring of twelve dots whose bright dot goes round.
    const QPointF centre(16 + kIndicator / 2.0, kHeight / 2.0);
    // Each dot leads for four ticks (100 ms), and twelve dots times four ticks matches the modulus
    // of 48.
    const int lead = (m_phase / 4) % 12;
    for (int dot = 0; dot < 12; ++dot) {
        // The dots sit 30 degrees apart on a circle of radius 16 px around (36, 42).
        const double angle = dot * M_PI / 6;
        const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * (kIndicator / 2.0 - 4);
        // Age is how many steps a dot trails the lead, 0 to 11; adding 12 keeps the remainder
        // non-negative. The alpha then falls from 255 for the lead to 57 for the oldest dot.
        const int age = (lead - dot + 12) % 12;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1f, 0x4e, 0x8c, 255 - age * 18));
        painter.drawEllipse(at, 3.5, 3.5);
    }
}

void ShowTextProgress(const QString &aText)
{
    if (!progressWindow()) {
        progressWindow() = new TfrmTextProgress;
        // The caption is cleared only when the window is new; later calls just replace the text.
        progressWindow()->lblCaption()->clear();
        progressWindow()->show();
    }
    // Any "<b>" makes the text count as rich text and pass unchanged. Other text is escaped, so "a
    // < b" shows literally, in bold.
    const QString text = aText.contains(QLatin1String("<b>")) ? aText : QStringLiteral("<b>%1</b>").arg(aText.toHtmlEscaped());
    progressWindow()->lblCaption()->setText(text);
    progressWindow()->repaint();
    // User input is left queued, so clicks cannot run other code in the middle of the operation.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CloseTextProgress()
{
    delete progressWindow().data();
    progressWindow() = nullptr;
}

TfrmTextProgress *frmTextProgress()
{
    return progressWindow();
}

TkoWaitWindowsAside::TkoWaitWindowsAside()
{
    // Only visible windows are hidden and remembered, so one that was already hidden stays hidden
    // afterwards.
    for (QWidget *window : {static_cast<QWidget *>(progressWindow().data()), static_cast<QWidget *>(frmSplash())}) {
        if (window && window->isVisible()) {
            window->hide();
            m_hidden.append(window);
        }
    }
}

TkoWaitWindowsAside::~TkoWaitWindowsAside()
{
    for (const QPointer<QWidget> &window : std::as_const(m_hidden)) {
        // A window deleted in the meantime reads as null through its QPointer and is skipped.
        if (window)
            window->show();
    }
}
