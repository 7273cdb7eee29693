#include "frmProgressUnit.h"

#include "koProgressResUnit.h"

#include <koFormHeader.h>
#include <koPanel.h>
#include <koPanelStyle.h>
#include <koProgressBar.h>

#include <QApplication>
#include <QScreen>
#include <QStyle>

TfrmProgress *frmProgress = nullptr;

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
    m_header->SetHeaderPicture(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(24, 24).toImage());
    m_sinceRefresh.start();
}

TkoProgressBar *TfrmProgress::Bar(int aIndex) const
{
    return aIndex >= 0 && aIndex < m_bars.size() ? m_bars.at(aIndex).data() : nullptr;
}

TkoProgressBar *TfrmProgress::SpareBar(const QString &aCaption)
{
    // A closed bar is kept hidden for the next one: a loop opens and closes inner bars for every item. The one
    // that showed the same caption is taken first, so that the phases of a loop take turns without laying out
    // their captions anew; a new bar is made while there are few spares.
    m_spare.removeIf([](const QPointer<TkoProgressBar> &aBar) { return aBar.isNull(); });
    for (qsizetype i = m_spare.size() - 1; i >= 0; --i)
        if (m_spare.at(i)->Caption()->text() == aCaption)
            return m_spare.takeAt(i).data();
    return m_spare.size() < MaxSpareBars ? nullptr : m_spare.takeFirst().data();
}

void TfrmProgress::NewProgress(const QString &aCaption, int aMaxValue)
{
    TkoProgressBar *bar = SpareBar(aCaption);
    if (!bar) {
        bar = new TkoProgressBar(m_panel);
        bar->SetCaptionSpacing(1);
    }
    bar->setGeometry(16, m_header->height() + m_progressCount * 30 + 36, width() - 32, bar->height());
    // A caption that stays needs no new layout of its text.
    const bool newCaption = bar->Caption()->text() != aCaption;
    if (newCaption)
        bar->Caption()->setText(aCaption);
    bar->setRange(0, aMaxValue);
    bar->setValue(0);
    bar->setObjectName(QStringLiteral("koProgressBar%1").arg(m_progressCount));
    m_bars.append(bar);
    bar->show();
    if (newCaption)
        bar->PlaceCaption();
    resize(width(), bar->y() + bar->height() + 24);
    m_panel->setGeometry(rect());
    ++m_progressCount;
    // The first bar shows at once; a bar stacked under it for a short inner phase (opened and closed many
    // times a second by a loop) waits for the next repaint like a step does.
    RefreshSoon(m_progressCount == 1);
}

void TfrmProgress::StepIt()
{
    TkoProgressBar *bar = Bar(m_progressCount - 1);
    if (!bar)
        return;
    // The bar would repaint itself at once on every visible change; the repaint waits for Refresh instead.
    bar->setUpdatesEnabled(false);
    bar->setValue(qMin(bar->value() + 1, bar->maximum()));
    bar->setUpdatesEnabled(true);
    // A full bar is painted with the next repaint too: a short phase fills its bar and closes it many times
    // a second.
    RefreshSoon(false);
}

void TfrmProgress::CloseProgress()
{
    if (m_progressCount > 0) {
        if (TkoProgressBar *bar = m_bars.takeLast().data()) {
            bar->hide();
            bar->setObjectName(QString());
            m_spare.append(bar);
        }
        --m_progressCount;
        if (m_progressCount > 0)
            RefreshSoon(false);
    }
    if (m_progressCount == 0)
        hide();
}

void TfrmProgress::showEvent(QShowEvent *aEvent)
{
    QWidget::showEvent(aEvent);
    update();
}

void TfrmProgress::RefreshSoon(bool aNow)
{
    if (aNow)
        Refresh(true);
    else if (m_sinceRefresh.elapsed() >= RepaintInterval)
        Refresh(false);
}

void TfrmProgress::Refresh(bool aWhole)
{
    // The whole window when it shows; later only what changed since (a stepped bar, a bar shown or hidden
    // marks itself), painted with the pending events.
    if (aWhole && isVisible())
        repaint();
    // Input and timers of the caller's windows run while the bar is shown.
    QCoreApplication::processEvents();
    m_sinceRefresh.restart();
}
