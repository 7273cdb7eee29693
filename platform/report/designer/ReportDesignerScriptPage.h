#pragma once

#include "koReportDesignerExport.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class ReportDesignerDocument;

// The script page: the report's events (the report's GlobalOnCreate and GlobalOnDestroy, each band's and
// group's, each component's) with the function each one calls, the functions other layers offer to scripts
// by category with their signatures, and the script's text. A chosen event gets a handler (a function named
// after the object and the event, added to the text and assigned); the syntax check compiles the text
// without running it and names the line of the first error, and an event that names a function the
// script does not define is reported.
class KOREPORTDESIGNER_EXPORT ReportDesignerScriptPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReportDesignerScriptPage(ReportDesignerDocument *document, QWidget *parent = nullptr);

    // Puts the edited text into the template (one undo step when it changed).
    void commit();
    // Checks the edited text; true when it compiles and every event's function exists. The result is
    // shown under the text.
    bool check();
    // Creates (or shows) the handler of the chosen event.
    void createHandler();
    QString messageText() const;
    QPlainTextEdit *editor() const { return m_editor; }
    QTreeWidget *events() const { return m_events; }
    QTreeWidget *functions() const { return m_functions; }

    // The problems of a script: a syntax error with its line, events naming functions it lacks.
    static QStringList problems(const QString &script, const QList<QPair<QString, QString>> &events);

public slots:
    // Shows the template as it stands (when the page is hidden, once it is shown again).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillFunctions();
    void showSignature(QTreeWidgetItem *item);
    QList<QPair<QString, QString>> assignedEvents() const;
    void setMessage(const QString &text, bool error);

    ReportDesignerDocument *m_document;
    QTreeWidget *m_events;
    QTreeWidget *m_functions;
    QLabel *m_signature;
    QPlainTextEdit *m_editor;
    QLabel *m_message;
    bool m_loading = false;
    bool m_stale = false;
    bool m_edited = false; // the editor holds typing not yet in the template
};
