#pragma once

#include "koCompExport.h"
#include "koFieldInterfaces.h"
#include "koNextCtrl.h"
#include "koPanelStyle.h"

#include <QFrame>

// The styled panel of the detail forms. It shows its parent's background (or nothing at all when Transparent,
// or the Style's background with UseStyle), draws the BorderStyle's lines, and forwards loading, saving and the
// read-only switch to the controls it holds, so one call covers a whole tree of panels and page controls.
class KOCOMP_EXPORT TkoPanel : public QFrame, public IkoFieldEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoFieldEditor)
    Q_PROPERTY(TkoNextControl *koNextControl READ koNextControl CONSTANT)
    Q_PROPERTY(bool UseStyle READ UseStyle WRITE SetUseStyle)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    explicit TkoPanel(QWidget *aParent = nullptr);

    TkoNextControl *koNextControl() const { return m_nextControl; }

    bool UseStyle() const { return m_useStyle; }
    void SetUseStyle(bool aUseStyle);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool aTransparent);
    // Owned; assigning copies.
    TkoNavBarStyle *Style() const { return m_style; }
    void SetStyle(const TkoNavBarStyle &aStyle) { m_style->Assign(aStyle); }
    TkoBorderStyle *BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(const TkoBorderStyle &aStyle) { m_borderStyle->Assign(aStyle); }

    // For each direct child that is a field editor, in child order.
    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;
    // For each direct child: a field control becomes read-only when not aEnabled; a control is a tab stop
    // only when aEnabled (one that never was keeps its own focus policy); nested panels and page controls are
    // switched the same way.
    void SetControlsEnabled(bool aEnabled);
    // Sizes the panel to its content; nothing here, panels that grow with their content replace it.
    Q_INVOKABLE virtual void SetCorrectHeight();

protected:
    virtual void StyleChanged();
    virtual void BorderStyleChanged();
    void paintEvent(QPaintEvent *aEvent) override;

private:
    TkoNextControl *m_nextControl;
    TkoNavBarStyle *m_style;
    TkoBorderStyle *m_borderStyle;
    bool m_useStyle = false;
    bool m_transparent = false;
};

// The read-only switch of TkoPanel over the direct children of any widget (a panel, a tab sheet).
KOCOMP_EXPORT void koSetControlsEnabled(QWidget *aParent, bool aEnabled);
