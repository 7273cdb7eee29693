#pragma once

#include "koReportDesignerExport.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class ReportDesignerDocument;
class SqlConnection;

// The data page: the report's data views. A view is chosen from the list (or a new one started), its name,
// pipeline, SQL text, master view and link fields edited, and the edit applied as one undo step once the
// statement is one SELECT and the names are free. The tables of the database with their columns and the
// fields the statement gives are listed (a double click puts a name into the statement), and the first
// rows can be shown. Statements run only through the report engine's data layer on the given connection,
// which never writes.
class KOREPORTDESIGNER_EXPORT ReportDesignerDataPage : public QWidget
{
    Q_OBJECT

public:
    ReportDesignerDataPage(ReportDesignerDocument *document, SqlConnection *connection, QWidget *parent = nullptr);

    static constexpr int PreviewRows = 100;

    // Starts a new view in the editor (applied by apply()).
    void newView();
    // Applies the editor to the template; false with the reason in the message line.
    bool apply();
    void removeView();
    // Runs the statement in the editor and shows its fields and first rows; false with the reason.
    bool showRows();
    QString messageText() const;

public slots:
    // Shows the template as it stands (when the page is hidden, once it is shown again).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadView(int index);
    void fillTables();
    void insertName(const QString &name);
    void setMessage(const QString &text, bool error);

    ReportDesignerDocument *m_document;
    SqlConnection *m_connection;
    QListWidget *m_views;
    QLineEdit *m_name;
    QLineEdit *m_pipeline;
    QPlainTextEdit *m_sql;
    QComboBox *m_master;
    QLineEdit *m_masterFields;
    QLineEdit *m_detailFields;
    QLineEdit *m_keyField;
    QTreeWidget *m_tables;
    QListWidget *m_fields;
    QTableWidget *m_rows;
    QLabel *m_message;
    QLabel *m_database;
    int m_current = -1; // the view in the editor; -1: a new one
    bool m_loading = false;
    bool m_stale = false;
};
