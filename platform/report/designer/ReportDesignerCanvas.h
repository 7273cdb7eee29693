#pragma once

#include "koReportDesignerExport.h"

#include "ReportDesignerRegistry.h"

#include <QHash>
#include <QRectF>
#include <QWidget>

#include <optional>

class ReportDesignerDocument;

// The page being designed: its bands from the top down, each followed by a bar with its name, and the
// components on them. The mouse selects (Ctrl adds or removes, a frame drawn on empty space selects what it
// touches), moves (into another band when dropped there) and resizes (by the handles) the selection and changes a band's height by dragging its bar;
// a palette entry chosen beforehand is placed where the band is clicked. Arrow keys move the selection by one
// grid step (Ctrl: by a tenth of a millimetre), Shift with arrows resizes it, Enter places a chosen palette
// entry at the top left of the current band and Escape cancels a drag, the chosen entry or the selection.
// Positions snap to the grid while snapping is on.
class KOREPORTDESIGNER_EXPORT ReportDesignerCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit ReportDesignerCanvas(ReportDesignerDocument *document, QWidget *parent = nullptr);

    void setZoom(int percent);
    int zoom() const { return m_zoom; }
    double scale() const; // pixels per millimetre
    void setGrid(double millimetres, bool snap, bool visible);
    double gridSize() const { return m_grid; }
    bool snapToGrid() const { return m_snap; }
    bool gridVisible() const { return m_gridVisible; }

    // The palette entry the next click on a band places; none: the mouse selects.
    void setPendingItem(const std::optional<ReportDesignerPaletteItem> &item);
    bool hasPendingItem() const { return m_pending.has_value(); }

    // Geometry, in widget pixels: a band's area, its bar, a component of a band, and the point of a
    // position on a band (millimetres).
    QRect bandRect(int band) const;
    QRect barRect(int band) const;
    QRect componentRect(const QString &name) const;
    QPoint pointOf(int band, QPointF millimetres) const;
    int bandAt(const QPoint &point) const;
    QString componentAt(const QPoint &point) const;

    QSize sizeHint() const override;

signals:
    void placed(const QString &name);
    // A double click on a component (a subreport opens).
    void activated(const QString &name);
    void contextMenuRequested(const QPoint &globalPos);
    void zoomChanged(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    enum class Drag { None, Move, Resize, BandHeight, Frame };
    // Handle flags: which edges a handle moves.
    enum Edge { EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8 };

    void updateSize();
    double snap(double value) const;
    QRectF areaOf(int band) const; // band area in pixels
    QRectF rectOf(const QRectF &area, const ReportComponent &component) const;
    QRectF childRect(const QRectF &container, const ReportComponent &holder, const ReportComponent &child) const;
    QList<QPair<int, QRect>> handlesOf(const QString &name) const;
    int handleAt(const QPoint &point, QString *component) const;
    void paintBand(QPainter &painter, int band);
    void paintSelection(QPainter &painter);
    void finishFrame();
    void moveToBandUnder(const QPoint &point);

    ReportDesignerDocument *m_document;
    int m_zoom = 100;
    double m_grid = 2;
    bool m_snap = true;
    bool m_gridVisible = true;
    std::optional<ReportDesignerPaletteItem> m_pending;

    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    QPoint m_currentPos;
    int m_dragBand = -1;
    int m_dragEdges = 0;
    QString m_dragComponent;
    double m_startHeight = 0;
    QHash<QString, QRectF> m_startRects; // millimetres, by component name
    bool m_moved = false;
    QRectF m_exposed; // the part being painted
};
