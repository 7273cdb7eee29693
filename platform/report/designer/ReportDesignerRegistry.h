#pragma once

#include "koReportDesignerExport.h"

#include "ReportModel.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// A pop-up menu item that a palette entry adds to its components in the designer.
struct KOREPORTDESIGNER_EXPORT ReportDesignerMenuItem
{
    QString caption;
    // Runs on the component (the parent is for dialogs); true when it changed the component.
    std::function<bool(ReportComponent &component, QWidget *parent)> run;
    // A check item shows this state; empty for a plain item.
    std::function<bool(const ReportComponent &component)> checked;
};

// One entry of the designer's component palette. The built-in entries cover every kind the engine draws;
// another layer adds its own entries, which then replace the built-in entry of their kind and decide the
// description and the pop-up menu of every component of that kind.
struct KOREPORTDESIGNER_EXPORT ReportDesignerPaletteItem
{
    QString className;        // unique; the name new components are numbered after (without a leading "T")
    ComponentKind kind = ComponentKind::Label;
    QString page;             // "Standard Components", "Data Components", "Advanced Components" or another
    QString caption;          // the palette button's text and tool tip
    int position = -1;        // place on its page; -1: at the end
    // The text the designer's tree and canvas show for a component; empty: its name.
    std::function<QString(const ReportComponent &component)> description;
    QList<ReportDesignerMenuItem> menuItems;
};

// How the data page names and treats the database (given by the layer that opens the designer).
struct KOREPORTDESIGNER_EXPORT ReportDesignerDataSettings
{
    QString databaseName;
    QString sessionType;
    bool allowEditSql = true;
    QString collation;
    QString databaseType;
    bool caseSensitive = true;
    QString sqlType;
    // The designer window's caption.
    QString caption = QString::fromUtf8("Návrhář tiskových sestav");
    // Where the designer keeps its settings in the per-user settings store.
    QString settingsKey = QStringLiteral("Software\\ReportDesigner");
};

// The process-wide list of palette entries and the data settings. Registration happens when a library loads,
// on the UI thread.
class KOREPORTDESIGNER_EXPORT ReportDesignerRegistry
{
public:
    // Adds or replaces (same class name) an entry.
    static void registerItem(const ReportDesignerPaletteItem &item);
    static void unregisterItem(const QString &className);
    // The palette by pages: built-in entries, and the registered ones at their positions; a registered entry
    // takes the place of the built-in entry of its kind.
    static QList<ReportDesignerPaletteItem> items();
    // The entry that speaks for components of the kind: the last registered one, else the built-in one.
    static ReportDesignerPaletteItem itemFor(ComponentKind kind);
    // The Czech caption of a palette page key.
    static QString pageCaption(const QString &page);

    static void setDataSettings(const ReportDesignerDataSettings &settings);
    static ReportDesignerDataSettings dataSettings();
};
