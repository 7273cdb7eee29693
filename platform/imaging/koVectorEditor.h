#pragma once

#include "koImagingExport.h"
#include "koVectorObjects.h"

#include <QImage>
#include <QWidget>

// The editor of vector objects over a picture: the picture fitted into the widget on a white ground, the
// objects over it, and the tools that make and change them with the mouse and the keys.
//   Select       a click selects the object under it (Shift adds to the selection), dragging moves the selection
//   EditPolygon  dragging a point of an object moves that point
//   Line, Box, Ellipse, Ruler   press, drag, release
//   Polygon      each click adds a corner; a double click or Enter closes it, Esc drops it
//   Angle        three clicks: the end of the first arm, the vertex, the end of the second arm
//   Text         a click places the text; the keys type it, Enter (or a click elsewhere) ends it
// Delete cuts the selected objects to the clipboard, Ctrl+Z undoes the last change of the objects.
class KOIMAGING_EXPORT VectorEditor : public QWidget
{
    Q_OBJECT

public:
    enum class Tool { Select, EditPolygon, Line, Polygon, Box, Ellipse, Angle, Text, Ruler };

    explicit VectorEditor(QWidget *parent = nullptr);

    void setBackground(const QImage &picture);
    const QImage &background() const { return m_background; }

    const QList<VectorObject> &objects() const { return m_objects; }
    // Replaces the objects; the undo history starts anew.
    void setObjects(const QList<VectorObject> &objects);

    Tool tool() const { return m_tool; }
    void setTool(Tool tool);

    // The style new objects get.
    const VectorStyle &currentStyle() const { return m_style; }
    void setCurrentStyle(const VectorStyle &style) { m_style = style; }
    // Gives the selected objects the style (and, but for texts, rulers and angles, the suiting font height).
    void applyStyleToSelection(const VectorStyle &style);

    const QList<int> &selection() const { return m_selection; }
    void setSelection(const QList<int> &selection);

    void cutSelection();
    void undo();
    bool canUndo() const { return !m_undo.isEmpty(); }

    // The picture with the objects drawn onto it, without antialiasing.
    QImage flattened() const;

    // Where a point of the picture is shown in the widget, and back.
    QPointF toWidget(const QPointF &picturePoint) const;
    QPointF toPicture(const QPointF &widgetPoint) const;

    QSize sizeHint() const override { return {640, 480}; }

    // The clipboard type of cut objects.
    static QString mimeType();

signals:
    // A new object was made (and is selected).
    void objectCreated();
    void selectionChanged();
    void objectsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    double scale() const;
    QPointF origin() const;
    QSize pictureSize() const;
    int hitObject(const QPointF &widgetPoint) const;
    bool hitVertex(const QPointF &widgetPoint, int &object, int &vertex) const;
    void remember();
    void startPending(VectorKind kind, const QPointF &at);
    void finishPending();
    void dropPending();
    bool hasPending() const { return m_pendingActive; }

    QImage m_background;
    QList<VectorObject> m_objects;
    QList<int> m_selection;
    QList<QList<VectorObject>> m_undo;
    Tool m_tool = Tool::Select;
    VectorStyle m_style;

    VectorObject m_pending;
    bool m_pendingActive = false;
    bool m_dragging = false;
    bool m_moved = false;
    QPointF m_dragFrom;
    int m_dragObject = -1;
    int m_dragVertex = -1;
};
