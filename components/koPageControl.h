#pragma once

#include "koCompExport.h"
#include "koLoadable.h"
#include "koSheetCollection.h"

#include <QPointer>
#include <QTabWidget>

// What a page control needs of the form's data controller: frames to tell about the current record, and a
// moment to tell them.
class KOCOMP_EXPORT IkoSheetFrameNotifier
{
public:
    virtual ~IkoSheetFrameNotifier() = default;

    // Registers a frame that wants the current record's ID (IkoSheetFrame::UpdateContent).
    virtual void CurrentIDChangedNotification(QWidget *aFrame) = 0;
    // Sends the current record's ID to the registered frames that can take the focus.
    virtual void CurrentIDChanged() = 0;
};

#define IkoSheetFrameNotifier_iid "Kolmar.IkoSheetFrameNotifier"
Q_DECLARE_INTERFACE(IkoSheetFrameNotifier, IkoSheetFrameNotifier_iid)

// A page control that, at the form's loaded moment, adds one tab sheet for each sheet frame class of its
// SheetCollection, after the designed sheets, captioned by the frame. A set FormDataController (an object that
// implements IkoSheetFrameNotifier) learns of every frame and tells them the current record when the page
// changes. SetControlsEnabled switches the controls of every sheet as a panel does.
class KOCOMP_EXPORT TkoPageControl : public QTabWidget, public TkoLoadable
{
    Q_OBJECT
    Q_INTERFACES(TkoLoadable)

public:
    explicit TkoPageControl(QWidget *aParent = nullptr);

    TkoSheetCollection *SheetCollection() const { return m_sheetCollection; }
    void SetSheetCollection(TkoSheetCollection *aCollection) { m_sheetCollection = aCollection; }
    QObject *FormDataController() const { return m_formDataController; }
    void SetFormDataController(QObject *aController) { m_formDataController = aController; }

    // Adds the sheets of the collection (nothing without one).
    virtual void CreateCustomSheets();
    void SetControlsEnabled(bool aEnabled);
    // The frames the custom sheets hold, in sheet order.
    QList<QWidget *> CustomFrames() const;

    // CreateCustomSheets.
    void Loaded() override;

private:
    IkoSheetFrameNotifier *Notifier() const;

    QPointer<TkoSheetCollection> m_sheetCollection;
    QPointer<QObject> m_formDataController;
    QList<QPointer<QWidget>> m_frames;
};
