#pragma once

#include "koCompExport.h"

#include "ReportDesignerRegistry.h"
#include "ReportModel.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class ReportPipeline;

// The two picture classes are registered with the report designer's palette while koComp is loaded
// (TkoppImage on "Standard Components", TkoppDBImage on "Data Components") and speak for the components of
// their kinds there: the designer shows their descriptions and pop-up menu items.

// A fixed picture of a report layout. Printing is the engine's image component; this class loads the picture:
// any format Qt reads, recognised by content, drawn on a white background, kept in the layout as PNG. It works
// on a component of a layout (not owned) or on one of its own.
class KOCOMP_EXPORT TkoppImage : public QObject
{
    Q_OBJECT

public:
    explicit TkoppImage(QObject *aOwner = nullptr);
    explicit TkoppImage(ReportComponent *aComponent, QObject *aOwner = nullptr);
    ~TkoppImage() override;

    static const ReportDesignerPaletteItem &ComponentClass();

    ReportComponent &Component() { return *m_component; }
    QImage Picture() const;
    // False, with the Czech message, when the file cannot be read or is no picture; the picture stays.
    bool LoadPictureFromFile(const QString &aFileName, QString *aError = nullptr);
    // The designer's "Picture" item: the person chooses a file (the replaceable picture chooser) and it is
    // loaded; a file that is no picture is reported. True when the picture changed.
    bool ExecutePictureItem(QWidget *aParent);

private:
    std::unique_ptr<ReportComponent> m_own;
    ReportComponent *m_component;
};

// A data-bound picture of a report layout: the picture of the current record of its pipeline, from a blob or
// graphic field (decoded by content) or from the file a text field names. Printing is the engine's data-image
// component; this class loads the picture outside printing (the designer's canvas, code showing a record).
class KOCOMP_EXPORT TkoppDBImage : public QObject
{
    Q_OBJECT

public:
    explicit TkoppDBImage(QObject *aOwner = nullptr);
    explicit TkoppDBImage(ReportComponent *aComponent, QObject *aOwner = nullptr);
    ~TkoppDBImage() override;

    static const ReportDesignerPaletteItem &ComponentClass();
    // The graphic class names GraphicType accepts.
    static const QStringList &GraphicTypes();

    ReportComponent &Component() { return *m_component; }

    // The pipeline the picture comes from outside printing (not owned); its name is the component's pipeline
    // unless ParentDataPipeline, which leaves it to the band's.
    void SetDataPipeline(ReportPipeline *aPipeline);
    ReportPipeline *DataPipeline() const { return m_pipeline; }
    void SetDataField(const QString &aField);
    QString DataField() const { return m_component->field; }
    void SetAutoDisplay(bool aValue);
    bool AutoDisplay() const { return m_component->autoDisplay; }
    // Only known graphic class names are taken (false otherwise); "MetaFile" switches DirectDraw on, any
    // other name off.
    bool SetGraphicType(const QString &aType);
    QString GraphicType() const { return m_graphicType; }
    bool DirectDraw() const { return m_directDraw; }
    void SetDirectDraw(bool aValue) { m_directDraw = aValue; }
    bool ParentDataPipeline() const { return m_parentDataPipeline; }
    void SetParentDataPipeline(bool aValue) { m_parentDataPipeline = aValue; }
    // A damaged picture raises the report's print error (EReportError) instead of emptying the picture.
    bool RaisePrintErrors = false;

    // Replaces the loading when set: gets the picture to fill.
    std::function<void(TkoppDBImage *aSender, QImage &aPicture)> OnGetPicture;
    std::function<void(TkoppDBImage *aSender)> OnDrawCommandClick;
    std::function<void(TkoppDBImage *aSender)> OnDrawCommandCreate;

    // Loads the picture of the pipeline's current record (only with AutoDisplay or a picture handler; never
    // re-entered) and tells the designer to repaint. Call it when the pipeline moves or its data change.
    void LoadPicture();
    QImage Picture() const { return m_picture; }
    // What the designer shows: the user name, and ": " with the data field when there is one.
    QString Description(const QString &aUserName) const;
    // The key of a drawn picture: one cached picture per record.
    QString DrawCommandKey() const;

signals:
    void PictureChanged();

private:
    std::unique_ptr<ReportComponent> m_own;
    ReportComponent *m_component;
    ReportPipeline *m_pipeline = nullptr;
    QString m_graphicType = QStringLiteral("Bitmap");
    bool m_directDraw = false;
    bool m_parentDataPipeline = true;
    bool m_loading = false;
    QImage m_picture;
};
