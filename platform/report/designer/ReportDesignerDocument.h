#pragma once

#include "koReportDesignerExport.h"

#include "ReportModel.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <memory>

class QUndoStack;

// A band as the designer shows it: the body's bands from the top of the page down (title, page header,
// group headers from the outermost, detail, group footers from the innermost, summary, page footer).
struct KOREPORTDESIGNER_EXPORT ReportDesignerBand
{
    ReportBand *band = nullptr;
    ReportGroup *group = nullptr; // group headers and footers
    QString caption;
};

enum class ReportAlign { Left, Right, Top, Bottom, HorizontalCenter, VerticalCenter, SameWidth, SameHeight };

// The template being designed, its selection and its undo history. Every change goes through change(),
// which records the template before and after as one undo step, so undo and redo restore the exact
// template, whatever the change touched. Components are known by their names, which the document keeps
// unique (a loaded template's unnamed or twice-named components are given names of their own).
class KOREPORTDESIGNER_EXPORT ReportDesignerDocument : public QObject
{
    Q_OBJECT

public:
    explicit ReportDesignerDocument(QObject *parent = nullptr);
    ~ReportDesignerDocument() override;

    // Starts over with a copy of the template (an empty history).
    void setTemplate(const Report &report);
    Report &report() { return m_report; }
    const Report &report() const { return m_report; }
    QUndoStack *undoStack() const { return m_undo.get(); }
    bool isModified() const;
    void setUnmodified();

    // The flow of bands being designed: the report's body, or the subreport opened in it.
    ReportSection &section() const;
    // Opens the subreport's bands for designing (an empty name: the body again); false when there is none.
    bool openSection(const QString &subreport);
    QString currentSection() const { return m_section; }

    QList<ReportDesignerBand> bands() const;
    // The band (index into bands()) that holds the top-level component; -1 when none does.
    int bandOf(const QString &component) const;
    // A component placed on a band or in a region on a band, by name (case-insensitive); null when there is none.
    ReportComponent *component(const QString &name) const;
    // The region that holds the component; null for one placed directly on its band.
    ReportComponent *containerOf(const QString &name) const;

    QStringList selection() const { return m_selection; }
    QList<ReportComponent *> selectedComponents() const;
    // Unknown names are dropped.
    void setSelection(const QStringList &names);
    // The band whose properties show when no component is selected; -1 for the report itself.
    int currentBand() const { return m_currentBand; }
    void setCurrentBand(int band);

    // Runs the change on the template and records it as one undo step (nothing when nothing changed).
    // Steps with the same merge id that follow each other merge (a run of arrow keys is one step).
    bool change(const QString &text, const std::function<void(Report &)> &change, int mergeId = -1);
    // As change(), for a change that may be refused: it returns the refusal (empty when done), and a refused
    // change leaves the template as it was and records nothing.
    QString tryChange(const QString &text, const std::function<QString(Report &)> &change, bool *changed = nullptr);
    // Dragging: the caller changes the template between begin and end; end records the whole drag as
    // one step, cancel puts the template back.
    void beginLive();
    void liveChanged();
    void endLive(const QString &text);
    void cancelLive();
    bool isLive() const { return m_live; }
    // Puts the template into a recorded state (undo and redo).
    void restore(const QByteArray &state);

    QString uniqueName(const QString &base) const;
    // Adds a component of the palette entry at the point (mm, relative to the band, or to the named region,
    // which takes any kind but regions, grids, subreports and page breaks); returns its name. A kind the band
    // does not take (a subreport in a page header or footer) is refused: refused() tells why, the name is empty.
    QString addComponent(int band, const QString &className, ComponentKind kind, QPointF at, const QString &region = {});
    void deleteSelection();
    // The selected components as a template fragment, for the clipboard.
    QByteArray copySelection() const;
    // Whether the band takes a component of the kind; when not, refused() tells why.
    bool bandAccepts(int band, ComponentKind kind);
    // Adds the components of a fragment to the band, renamed where the names are taken (the ones the band does
    // not take are left out); selects them.
    bool paste(const QByteArray &fragment, int band);
    // Moves or resizes the selection by millimetres (the size never below zero).
    void moveSelection(double dx, double dy, int mergeId = -1);
    void resizeSelection(double dw, double dh, int mergeId = -1);
    // Aligns the selection to its first selected component.
    void align(ReportAlign align);
    void setBandHeight(int band, double height);
    // Adds or removes the body's band of that kind (detail, title, page header, summary, page footer).
    void setBandPresent(BandKind kind, bool present);

    // Adds a group (innermost) with a header and a footer; returns its name.
    QString addGroup(const QString &field);
    // Removes the group whose header or footer the band is; false for another band.
    bool removeGroup(int band);

    // Field names of pipelines as the data page last read them (offered while typing a field's name).
    void setKnownFields(const QString &pipeline, const QStringList &fields) { m_fields.insert(pipeline.toLower(), fields); }
    QStringList knownFields(const QString &pipeline) const { return m_fields.value(pipeline.toLower()); }
    QStringList pipelineNames() const;

    static QSizeF defaultSize(ComponentKind kind);
    // Regions and grids hold components that are designed in them.
    static bool holdsComponents(ComponentKind kind) { return kind == ComponentKind::Region || kind == ComponentKind::Grid; }
    // The band's components, each followed by those designed in it (a region's or a grid's).
    static std::vector<ReportComponent *> designedComponents(const ReportBand &band);
    // The cell of a grid at a point relative to it (millimetres), kept within the grid.
    static QPoint cellAt(const ReportComponent &grid, QPointF at);
    static constexpr double MaxLength = 10000;

signals:
    // The template changed (a recorded step, undo, redo, a new template).
    void changed();
    // A drag moved or resized something; changed follows when the drag ends.
    void liveGeometryChanged();
    void selectionChanged();
    // A component was not put where it was asked for; the message says why.
    void refused(const QString &message);

private:
    struct Found
    {
        ReportComponent *component = nullptr;
        ReportComponent *region = nullptr;
        int band = -1;
    };
    Found locate(const QString &name) const;
    void ensureNames();
    void emitChanged();

    Report m_report;
    std::unique_ptr<QUndoStack> m_undo;
    QStringList m_selection;
    int m_currentBand = -1;
    bool m_live = false;
    QByteArray m_liveBefore;
    QHash<QString, QStringList> m_fields;
    QString m_section; // the opened subreport; empty: the body
};
