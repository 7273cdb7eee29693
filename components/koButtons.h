#pragma once

#include "koCompExport.h"
#include "koFieldInterfaces.h"
#include "koNextCtrl.h"

#include <QPointer>
#include <QPushButton>
#include <QVariant>

#include <functional>

#include "koDataSrc.h"

// The library's button: ReadOnly is the negation of enabled, so switching a panel read-only disables it.
class KOCOMP_EXPORT TkoButton : public QPushButton, public IkoFieldControl
{
    Q_OBJECT
    Q_INTERFACES(IkoFieldControl)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TkoNextControl *koNextControl READ koNextControl CONSTANT)

public:
    explicit TkoButton(QWidget *aParent = nullptr);
    explicit TkoButton(const QString &aText, QWidget *aParent = nullptr);

    bool GetReadOnly() const override { return !isEnabled(); }
    void SetReadOnly(bool aReadOnly) override { setEnabled(!aReadOnly); }
    TkoNextControl *koNextControl() const { return m_nextControl; }

private:
    TkoNextControl *m_nextControl;
};

using TkoEditLookupEvent = std::function<void(QObject *aSender, const QVariant &aCurrentID, QVariant &aSelectedID)>;

// A button beside an editor that holds the ID of a record of another list: it opens that list to pick a record
// (OnEditLookup, usually the list's select function). Clicking it, or F12 in the linked editor while the button
// is enabled, runs the lookup: OnEditLookup gets the editor's value; then the data source's data set is
// refreshed (the picked record may be new), the editor takes the selected value and the focus. A handler that
// sets no selection leaves the editor as it was. A handler of the button's own (OnClick) replaces the lookup
// on click.
class KOCOMP_EXPORT TkoLinkedButton : public TkoButton
{
    Q_OBJECT

public:
    explicit TkoLinkedButton(QWidget *aParent = nullptr);
    ~TkoLinkedButton() override;

    // A data-bound editor of the library (one that has an edit value).
    QWidget *LinkedEditor() const { return m_editor; }
    void SetLinkedEditor(QWidget *aEditor);
    DataSource *GetDataSource() const { return m_dataSource; }
    void SetDataSource(DataSource *aDataSource) { m_dataSource = aDataSource; }

    TkoEditLookupEvent OnEditLookup;
    std::function<void(QObject *aSender)> OnClick;

    void Lookup();

protected:
    virtual void TriggerEditLookup(QObject *aSender, const QVariant &aCurrentID, QVariant &aSelectedID);
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    QPointer<QWidget> m_editor;
    QPointer<DataSource> m_dataSource;
};

// A small side button of a picture editor: 25 x 25 pixels, no caption, not a tab stop. LeftOffset is the gap to
// the picture; TopOffset is kept but takes no part in the placement.
class KOCOMP_EXPORT TkoImageButton : public TkoButton
{
    Q_OBJECT

public:
    explicit TkoImageButton(QWidget *aParent = nullptr);

    int LeftOffset = 2;
    int TopOffset = 2;
};
