/*
 * Adds one tab sheet per sheet frame class of the attached collection when the form is loaded, and
 * links those frames to the form's data controller. The controller is looked up through Notifier
 * on each use, so it may be set, replaced or destroyed at any time; without one the frames are
 * still added and page changes notify nobody.
 */
#include "koPageControl.h"

#include "koGuard.h"
#include "koPanel.h"

#include <QApplication>
#include <QVBoxLayout>

TkoPageControl::TkoPageControl(QWidget *aParent)
    : QTabWidget(aParent)
{
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (IkoSheetFrameNotifier *notifier = Notifier())
            koRunGuarded([notifier] { notifier->CurrentIDChanged(); });
    });
}

IkoSheetFrameNotifier *TkoPageControl::Notifier() const
{
    return qobject_cast<IkoSheetFrameNotifier *>(m_formDataController.data());
}

void TkoPageControl::Loaded()
{
    CreateCustomSheets();
}

void TkoPageControl::CreateCustomSheets()
{
    if (!m_sheetCollection)
        return;
    for (int i = 0; i < m_sheetCollection->SheetCount(); ++i) {
        const TkoSheetFrameClass &frameClass = m_sheetCollection->Sheets(i);
        // Created without a parent and held by the unique_ptr until it is known to be a sheet
        // frame; addWidget later reparents it into the sheet, so release hands ownership to Qt.
        std::unique_ptr<QWidget> frame(frameClass.create(nullptr));
        IkoSheetFrame *sheetFrame = qobject_cast<IkoSheetFrame *>(frame.get());
        if (!sheetFrame)
            continue; // not a sheet frame after all: freed at once
        auto *sheet = new QWidget;
        // The sheet keeps a font of its own rather than following the page control's.
        sheet->setFont(QApplication::font());
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        const QString caption = sheetFrame->GetCaption();
        addTab(sheet, caption);
        QWidget *placed = frame.release();
        layout->addWidget(placed);
        m_frames.append(placed);
        if (IkoSheetFrameNotifier *notifier = Notifier())
            notifier->CurrentIDChangedNotification(placed);
    }
}

QList<QWidget *> TkoPageControl::CustomFrames() const
{
    QList<QWidget *> frames;
    // A QPointer goes null when its frame is destroyed, so such frames are left out.
    for (const QPointer<QWidget> &frame : m_frames) {
        if (frame)
            frames.append(frame);
    }
    return frames;
}

void TkoPageControl::SetControlsEnabled(bool aEnabled)
{
    for (int i = 0; i < count(); ++i)
        koSetControlsEnabled(widget(i), aEnabled);
}
