#pragma once

#include "koReportDesignerExport.h"

#include <QDialog>
#include <QMessageBox>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class ReportDesignerCanvas;
class ReportDesignerDataPage;
class ReportDesignerDocument;
class ReportDesignerProperties;
class ReportDesignerScriptPage;
class ReportPreview;
class SqlConnection;
class TkoSettingsStore;
struct Report;

// The report designer: a window that edits a copy of a report template on four pages (the layout with its
// palette, object tree and property inspector; the data views; the script; a preview) and hands the changed
// template back on saving. The data views read the given connection only through the report engine's data
// layer (one SELECT each, inside a transaction that is rolled back), so designing never writes to the
// database. The designer's own settings (zoom, grid, window placement) are kept per user in the settings store.
//
// Every command is an action named after it ("actSave", "actUndo", ...; palette entries "palette_<class>"),
// so menus, shortcuts, tests and scripts reach the same code.
class KOREPORTDESIGNER_EXPORT ReportDesigner : public QDialog
{
    Q_OBJECT

public:
    ReportDesigner(const Report &report, SqlConnection *connection, TkoSettingsStore *settings, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // Runs the designer modally; true when the person saved, and then the report holds the saved template.
    static bool edit(Report &report, SqlConnection *connection, TkoSettingsStore *settings, QWidget *parent = nullptr);

    ReportDesignerDocument *document() const { return m_document; }
    // The template last saved (empty before the first save).
    QByteArray savedTemplate() const { return m_saved; }
    // Loads the last saved template into the report; false when nothing was saved.
    bool savedInto(Report &report) const;

    QAction *action(const QString &name) const;
    ReportDesignerCanvas *canvas() const { return m_canvas; }
    ReportDesignerProperties *properties() const { return m_properties; }
    ReportDesignerDataPage *dataPage() const { return m_dataPage; }
    ReportDesignerScriptPage *scriptPage() const { return m_scriptPage; }
    ReportPreview *preview() const { return m_preview; }
    QTreeWidget *objectTree() const { return m_tree; }
    QTabWidget *pages() const { return m_pages; }

    // Questions and messages to the person; tests and command scripts answer them here. By default a
    // message box.
    void setQuestionHandler(std::function<QMessageBox::StandardButton(const QString &)> handler);
    void setMessageHandler(std::function<void(const QString &)> handler);
    // Generates the preview from the template as it stands; false with the message shown.
    bool refreshPreview();

public slots:
    // Hands the template back (the signal saved and savedTemplate) and marks it unchanged.
    void save();
    void reject() override;

signals:
    void saved(const QByteArray &templateXml);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addAction(const QString &name, const char *text, const QKeySequence &shortcut, const std::function<void()> &run);
    void buildActions();
    void buildMenus();
    QWidget *buildPalette();
    QWidget *buildDesignPage();
    void rebuildTree();
    void scheduleTreeRebuild();
    void syncTreeSelection();
    void updateActions();
    void showContextMenu(const QPoint &globalPos);
    void paste();
    void copy();
    void readSettings();
    void writeSettings();
    void message(const QString &text);
    bool askToSave();

    ReportDesignerDocument *m_document;
    SqlConnection *m_connection;
    TkoSettingsStore *m_settings;
    QTabWidget *m_pages = nullptr;
    QScrollArea *m_canvasArea = nullptr;
    ReportDesignerCanvas *m_canvas = nullptr;
    QTreeWidget *m_tree = nullptr;
    ReportDesignerProperties *m_properties = nullptr;
    ReportDesignerDataPage *m_dataPage = nullptr;
    ReportDesignerScriptPage *m_scriptPage = nullptr;
    ReportPreview *m_preview = nullptr;
    QSplitter *m_splitter = nullptr;
    QLabel *m_sectionLabel = nullptr;
    QSplitter *m_sideSplitter = nullptr;
    QList<QAction *> m_paletteActions;
    QByteArray m_saved;
    bool m_treePending = false;
    bool m_syncing = false;
    std::function<QMessageBox::StandardButton(const QString &)> m_question;
    std::function<void(const QString &)> m_message;
};
