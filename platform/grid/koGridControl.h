#pragma once

#include "koGridExport.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class GridCardView;
class GridView;
class QTabWidget;

// How a detail level is shown: on a tab below the master (the records of the master's focused record), or nested
// in the master view (under every master record, as its child rows).
enum class GridLevelDisplay { Tabs, Nested };

// A grid of levels: a master view and detail views linked to it by key fields. The detail views lie on tabs
// captioned with their level captions below the master; each shows the records whose detail key equals the
// master key of the master's focused record. Detail views may be table or card views; a table view may instead
// be shown nested in the master view.
class KOGRID_EXPORT GridControl : public QWidget
{
    Q_OBJECT

public:
    explicit GridControl(QWidget *parent = nullptr);
    ~GridControl() override;

    GridView *MasterView() const { return m_master; }
    void SetMasterCaption(const QString &caption) { m_masterCaption = caption; }
    QString MasterCaption() const { return m_masterCaption; }

    GridView *AddDetailView(const QString &name, const QString &caption, const QString &masterKeyField,
                            const QString &detailKeyField);
    GridCardView *AddDetailCardView(const QString &name, const QString &caption, const QString &masterKeyField,
                                    const QString &detailKeyField);
    int DetailCount() const;
    QWidget *DetailView(int index) const;
    QString LevelCaption(int index) const;
    // Shows a detail table view on its tab or nested in the master (one nested level at a time; card views stay
    // on their tabs).
    void SetLevelDisplay(int index, GridLevelDisplay display);
    GridLevelDisplay LevelDisplay(int index) const;

    // The view that has (or last had) the focus: the master or a detail view.
    QWidget *FocusedView() const { return m_focused; }
    std::function<void(QWidget *previous, QWidget *now)> onFocusedViewChanged;
    // Opens every group of every table view.
    void ExpandAll();
    // Applies the master's focused record to the detail views (done on every change of the master's focus).
    void RefreshDetails();

signals:
    void FocusedViewChanged(QWidget *previous, QWidget *now);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Level {
        QPointer<QWidget> view;
        QString caption;
        QString masterKeyField;
        QString detailKeyField;
        GridLevelDisplay display = GridLevelDisplay::Tabs;
    };
    QVariant MasterValue(const QString &field) const;
    void LinkToMaster(GridView *view, const QString &masterKeyField, const QString &detailKeyField);
    void Watch(QWidget *view);

    GridView *m_master;
    QTabWidget *m_tabs;
    QString m_masterCaption;
    QList<Level> m_levels;
    QPointer<QWidget> m_focused;
};
