#pragma once

#include "koTextAndMediaIntfUnit.h"

#include <koVectorObjects.h>

#include <QDialog>
#include <QImage>

class QAction;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QMenuBar;
class QSpinBox;
class QToolBar;
class TkoButton;
class TkoColorComboBox;
class TkoFormHeader;
class TkoFormSaver;
class VectorEditor;

// The image editor: vector objects (lines, polygons, rectangles, ellipses, texts, rulers and angles) drawn over a
// picture, with the line, fill and font of the selected objects or of the next one in the parameter panels.
// The picture itself is never changed: the objects are kept apart (in the system's own vector format) and drawn
// onto a copy of the picture when the edit is taken.
class KOTEXTANDMEDIA_INTF TfrmTextAndMediaImageEdit : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTextAndMediaImageEdit(QWidget *aParent = nullptr);

    // The picture the objects are drawn over (a copy of aBitmap).
    void SetBackgroudBitmap(const QImage &aBitmap);
    // Takes stored objects; data it does not recognise are refused with a message and the editor starts
    // without objects. False when refused.
    bool LoadVectorsFromStream(const QByteArray &aData);
    QByteArray SaveVectorsToStream() const;
    // The picture with the objects drawn onto it (no antialiasing).
    QImage GetEdittedBitmap() const;

    // "Otevřít" and "Uložit jako..." of a file of vector objects.
    void OpenVectors(const QString &aFileName);
    void SaveVectorsAs(const QString &aFileName);

    VectorEditor *ImageEnVect = nullptr;
    QSpinBox *dtLineWidth = nullptr;
    QComboBox *dtLineStyle = nullptr;
    TkoColorComboBox *dtLineColor = nullptr;
    QComboBox *dtFillStyle = nullptr;
    TkoColorComboBox *dtFillColor = nullptr;
    QFontComboBox *dtFontName = nullptr;
    QGroupBox *grpLine = nullptr;
    QGroupBox *grpFill = nullptr;
    QGroupBox *grpFont = nullptr;

protected:
    void showEvent(QShowEvent *aEvent) override;
    // Esc asks before it throws away objects drawn, moved or removed since the editor was opened.
    void keyPressEvent(QKeyEvent *aEvent) override;

private:
    void CreateLayout();
    QAction *ToolAction(const char *aName, const char *aCaption, int aTool);
    void ObjectCreated();
    void SelectionChanged();
    void FillControls(const VectorStyle &aStyle);
    VectorStyle ControlsStyle() const;
    void ParameterChanged();

    TkoFormHeader *m_header = nullptr;
    TkoFormSaver *m_formSaver = nullptr;
    QMenuBar *m_menu = nullptr;
    QToolBar *m_tools = nullptr;
    bool m_updating = false;
    QByteArray m_startVectors; // the objects as the editor got them
};
