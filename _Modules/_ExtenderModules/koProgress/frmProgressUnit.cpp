#include "frmProgressUnit.h"

#include "koProgressResUnit.h"

#include <koClock.h>
#include <koFormHeader.h>
#include <koPanel.h>
#include <koPanelStyle.h>
#include <koProgressBar.h>

#include <QApplication>
#include <QScreen>
#include <QStyle>

TfrmProgress *frmProgress = nullptr;

namespace {

// The event that brings the bar widgets up to date when the event loop runs before the next refresh.
QEvent::Type updateBarsEvent()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// The header's picture, made once: the style reads its icon from image files, and a loop may open a window
// for every item.
const QImage &headerPicture(const QStyle *aStyle)
{
    static const QImage picture = aStyle->standardIcon(QStyle::SP_BrowserReload).pixmap(24, 24).toImage();
    return picture;
}

} // namespace

TfrmProgress::TfrmProgress(QWidget *aParent)
    : QWidget(aParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // The bar only shows how far the work is: the keys a person types meanwhile stay with their window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QString::fromUtf8(_STR_PRG_WindowCaption));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(411, 100);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_panel = new TkoPanel(this);
    m_panel->setGeometry(rect());
    m_panel->Style()->SetBackColor(QColor(240, 240, 240));
    m_panel->Style()->SetBackColor2(QColor(218, 218, 218));
    m_panel->Style()->SetGradientMode(TkoNavBarStyle::Gradient::ForwardDiagonal);
    m_panel->SetUseStyle(true);
    // A frame for the borderless window; its content keeps the panel's border width of 8 pixels.
    m_panel->BorderStyle()->SetTransparent(false);
    m_panel->BorderStyle()->SetWidth(1);
    for (auto edge : {TkoBorderStyle::Edge::Left, TkoBorderStyle::Edge::Right, TkoBorderStyle::Edge::Top,
                      TkoBorderStyle::Edge::Bottom}) {
        m_panel->BorderStyle()->SetDraw(edge, true);
        m_panel->BorderStyle()->SetColor(edge, QColor(128, 128, 128));
    }

    m_header = new TkoFormHeader(m_panel);
    m_header->setGeometry(BorderWidth, BorderWidth, width() - 2 * BorderWidth, TkoFormHeader::HeaderHeight);
    m_header->SetHeaderCaption(QString::fromUtf8(_STR_PRG_Wait));
    m_header->SetHeaderPicture(headerPicture(style()));
    m_refreshedAt = koMonotonicMs();
}

TkoProgressBar *TfrmProgress::Bar(int aIndex)
{
    if (aIndex < 0 || aIndex >= m_open.size())
        return nullptr;
    UpdateBars();
    return m_bars.value(aIndex);
}

int TfrmProgress::BarTop(int aIndex) const
{
    return m_header->height() + aIndex * 30 + 36;
}

void TfrmProgress::NewProgress(const QString &aCaption, int aMaxValue)
{
    // A bar's range starts at 0: a negative maximum is an empty range, as the bar itself takes it.
    m_open.append(TOpenBar{aCaption, qMax(0, aMaxValue), 0});
    m_heightBars = int(m_open.size());
    Changed();
    // The first bar shows at once; a bar stacked under it for a short inner phase (opened and closed many
    // times a second by a loop) waits for the next repaint like a step does.
    RefreshSoon(m_open.size() == 1);
}

void TfrmProgress::StepIt()
{
    if (m_open.isEmpty())
        return;
    TOpenBar &bar = m_open.last();
    if (bar.Value < bar.Maximum) {
        ++bar.Value;
        Changed();
    }
    // A full bar is painted with the next repaint too: a short phase fills its bar and closes it many times
    // a second.
    RefreshSoon(false);
}

void TfrmProgress::CloseProgress()
{
    if (!m_open.isEmpty()) {
        m_open.removeLast();
        // The window grown for bars that never showed is left as it showed.
        if (m_heightBars > m_shownHeightBars)
            m_heightBars = qMax(int(m_open.size()), m_shownHeightBars);
        Changed();
        if (!m_open.isEmpty())
            RefreshSoon(false);
    }
    if (m_open.isEmpty())
        hide();
}

void TfrmProgress::Changed()
{
    m_changed = true;
    if (m_updatePosted)
        return;
    // Painting that the event loop does before the next refresh (a modal window opened by the caller) shows
    // the bars as they are: the widgets are brought up to date by this event first.
    QCoreApplication::postEvent(this, new QEvent(updateBarsEvent()));
    m_updatePosted = true;
}

void TfrmProgress::UpdateBars()
{
    if (!m_changed)
        return;
    m_changed = false;
    for (qsizetype i = 0; i < m_open.size(); ++i) {
        const TOpenBar &open = m_open.at(i);
        if (i == m_bars.size()) {
            auto *made = new TkoProgressBar(m_panel);
            made->SetCaptionSpacing(1);
            made->setGeometry(16, BarTop(int(i)), width() - 32, made->height());
            m_bars.append(made);
        }
        TkoProgressBar *bar = m_bars.at(i);
        // A caption that stays needs no new layout of its text.
        const bool newCaption = bar->Caption()->text() != open.Caption;
        if (newCaption)
            bar->Caption()->setText(open.Caption);
        if (bar->minimum() != 0 || bar->maximum() != open.Maximum || bar->value() != open.Value) {
            // The bar would repaint itself at once on a visible change; it is painted with the pending events.
            bar->setUpdatesEnabled(false);
            if (bar->minimum() != 0 || bar->maximum() != open.Maximum)
                bar->setRange(0, open.Maximum);
            bar->setValue(open.Value);
            bar->setUpdatesEnabled(true);
        }
        const QString name = QStringLiteral("koProgressBar%1").arg(i);
        if (bar->objectName() != name)
            bar->setObjectName(name);
        if (bar->isHidden())
            bar->show(); // places the caption too
        else if (newCaption)
            bar->PlaceCaption();
    }
    // The places below the open bars show nothing.
    for (qsizetype i = m_open.size(); i < m_bars.size(); ++i) {
        TkoProgressBar *bar = m_bars.at(i);
        if (!bar->isHidden())
            bar->hide();
        if (!bar->objectName().isEmpty())
            bar->setObjectName(QString());
    }
    m_shownHeightBars = m_heightBars;
    if (m_heightBars > 0 && !m_bars.isEmpty()) {
        const int height = BarTop(m_heightBars - 1) + m_bars.first()->height() + 24;
        if (this->height() != height) {
            resize(width(), height);
            m_panel->setGeometry(rect());
        }
    }
}

bool TfrmProgress::event(QEvent *aEvent)
{
    if (aEvent->type() == QEvent::UpdateRequest) {
        // The window is about to paint what changed: the widgets first show the bars as they are.
        UpdateBars();
    } else if (aEvent->type() == updateBarsEvent()) {
        m_updatePosted = false;
        UpdateBars();
        return true;
    }
    return QWidget::event(aEvent);
}

void TfrmProgress::showEvent(QShowEvent *aEvent)
{
    UpdateBars();
    QWidget::showEvent(aEvent);
    update();
}

void TfrmProgress::RefreshSoon(bool aNow)
{
    if (aNow)
        Refresh(true);
    else if (koMonotonicMs() - m_refreshedAt >= RepaintInterval)
        Refresh(false);
}

void TfrmProgress::Refresh(bool aWhole)
{
    UpdateBars();
    // The whole window when it shows; later only what changed since (a stepped bar, a bar shown or hidden,
    // a caption changed, the window resized), painted with the pending events.
    if (aWhole && isVisible())
        repaint();
    // Input and timers of the caller's windows run while the bar is shown.
    QCoreApplication::processEvents();
    m_refreshedAt = koMonotonicMs();
}
