#pragma once

#include "koReportDesignerExport.h"

#include <QVariant>
#include <QWidget>

#include <functional>

class QTableWidget;
class QLabel;
class ReportDesignerDocument;
struct Report;

// The property inspector: the properties of the selected components (those they all have; a value that
// differs among them shows empty, and a new value goes to all of them), of the current band, or of the
// report when nothing is selected. Each edit is one undo step. Editors are named "property_<key>".
class KOREPORTDESIGNER_EXPORT ReportDesignerProperties : public QWidget
{
    Q_OBJECT

public:
    explicit ReportDesignerProperties(ReportDesignerDocument *document, QWidget *parent = nullptr);

    enum class Type { Text, Length, Size, Number, Integer, Bool, Choice };
    struct Property
    {
        QString key;
        QString caption;
        Type type = Type::Text;
        QStringList choices;      // Choice: the captions, in the order of the values 0, 1, ...
        double minimum = 0;       // Number, Integer
        double maximum = 0;
        QVariant value;           // invalid when the targets differ
        std::function<QString(Report &, const QVariant &)> apply; // an empty text: done, else the refusal
    };
    // The properties shown at the moment.
    const QList<Property> &properties() const { return m_properties; }
    // Applies a value as the editor would (for the inspector's own editors and the designer's commands).
    bool apply(const QString &key, const QVariant &value);
    QWidget *editor(const QString &key) const;

    // Where refusals go (a message to the person); by default nowhere.
    void setMessageHandler(std::function<void(const QString &)> handler) { m_message = std::move(handler); }

public slots:
    void rebuild();

private:
    void scheduleRebuild();
    QWidget *makeEditor(const Property &property);

    ReportDesignerDocument *m_document;
    QLabel *m_title;
    QTableWidget *m_table;
    QList<Property> m_properties;
    bool m_pending = false;
    std::function<void(const QString &)> m_message;
};
