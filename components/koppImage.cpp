/*
 * Report components for a fixed picture and a data-bound picture. Each wraps a ReportComponent
 * record that it either owns, when made by the one-argument constructor that also sets the kind,
 * or borrows from the caller. TkoppImage keeps its picture in the record's text as Base64 of PNG
 * data, flattening transparency onto white when loading, and decodes it again on demand.
 * TkoppDBImage takes its picture from the OnGetPicture handler when one is set, otherwise from a
 * field of the pipeline's current record. It reloads when the pipeline or field changes or
 * auto-display is switched on.
 */
#include "koppImage.h"

#include "ReportError.h"
#include "ReportPipeline.h"
#include "koPictureFile.h"
#include "koReportDesignerItems.h"
#include "koResStrComp.h"

#include <QFile>
#include <QPainter>

namespace {

// A picture on white: transparent parts print white, as on paper.
QImage onWhite(const QImage &aImage)
{
    // Images without alpha pass unchanged. Others are painted onto a white RGB32 canvas of the
    // same size, so a fully transparent pixel comes out white.
    if (!aImage.hasAlphaChannel())
        return aImage;
    QImage result(aImage.size(), QImage::Format_RGB32);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(0, 0, aImage);
    return result;
}

} // namespace

// --- TkoppImage ---

TkoppImage::TkoppImage(QObject *aOwner)
    : QObject(aOwner), m_own(std::make_unique<ReportComponent>()), m_component(m_own.get())
{
    m_component->kind = ComponentKind::Image;
}

TkoppImage::TkoppImage(ReportComponent *aComponent, QObject *aOwner) : QObject(aOwner), m_component(aComponent)
{
}

TkoppImage::~TkoppImage() = default;

const ReportDesignerPaletteItem &TkoppImage::ComponentClass()
{
    // Built once, on the first call, and shared by every later call.
    static const ReportDesignerPaletteItem cls = TkoReportDesignerItems::ImageItem();
    return cls;
}

QImage TkoppImage::Picture() const
{
    // Empty or undecodable text gives a null QImage.
    return QImage::fromData(QByteArray::fromBase64(m_component->text.toLatin1()));
}

bool TkoppImage::LoadPictureFromFile(const QString &aFileName, QString *aError)
{
    QFile file(aFileName);
    // A file that cannot be opened and one that cannot be decoded both end as a null image and get
    // the same message.
    const QImage image = file.open(QIODevice::ReadOnly) ? koDecodePicture(file.readAll()) : QImage();
    if (image.isNull()) {
        if (aError)
            *aError = QString::fromUtf8(_STR_PictureUnreadable).arg(aFileName);
        return false;
    }
    // Base64 output is plain ASCII, so Latin-1 carries it into the text unchanged.
    m_component->text = QString::fromLatin1(koEncodePng(onWhite(image)).toBase64());
    return true;
}

bool TkoppImage::ExecutePictureItem(QWidget *aParent)
{
    return TkoReportDesignerItems::ExecutePictureItem(*m_component, aParent);
}

// --- TkoppDBImage ---

TkoppDBImage::TkoppDBImage(QObject *aOwner)
    : QObject(aOwner), m_own(std::make_unique<ReportComponent>()), m_component(m_own.get())
{
    m_component->kind = ComponentKind::DBImage;
}

TkoppDBImage::TkoppDBImage(ReportComponent *aComponent, QObject *aOwner) : QObject(aOwner), m_component(aComponent)
{
}

TkoppDBImage::~TkoppDBImage() = default;

const QStringList &TkoppDBImage::GraphicTypes()
{
    static const QStringList types{QStringLiteral("Bitmap"), QStringLiteral("Icon"), QStringLiteral("MetaFile"),
                                   QStringLiteral("JPEGImage"), QStringLiteral("GIFImage"), QStringLiteral("PNGImage"),
                                   QStringLiteral("TIFFImage")};
    return types;
}

const ReportDesignerPaletteItem &TkoppDBImage::ComponentClass()
{
    static const ReportDesignerPaletteItem cls = TkoReportDesignerItems::DBImageItem();
    return cls;
}

void TkoppDBImage::SetDataPipeline(ReportPipeline *aPipeline)
{
    m_pipeline = aPipeline;
    // The pipeline's name is stored only when no parent data pipeline is set, and a null pipeline
    // leaves the stored name as it was. The picture is reloaded in every case.
    if (m_pipeline && !m_parentDataPipeline)
        m_component->pipeline = m_pipeline->name();
    LoadPicture();
}

void TkoppDBImage::SetDataField(const QString &aField)
{
    if (m_component->field == aField)
        return;
    m_component->field = aField;
    LoadPicture();
}

void TkoppDBImage::SetAutoDisplay(bool aValue)
{
    if (m_component->autoDisplay == aValue)
        return;
    m_component->autoDisplay = aValue;
    // Switching auto-display off keeps the picture already loaded.
    if (m_component->autoDisplay)
        LoadPicture();
}

bool TkoppDBImage::SetGraphicType(const QString &aType)
{
    // Only names listed in GraphicTypes are accepted. An unknown name returns false and changes
    // nothing, and "MetaFile" alone sets direct drawing.
    const qsizetype index = GraphicTypes().indexOf(aType);
    if (index < 0)
        return false;
    m_graphicType = GraphicTypes().at(index);
    m_directDraw = m_graphicType == QLatin1String("MetaFile");
    return true;
}

void TkoppDBImage::LoadPicture()
{
    // Loads only when auto-display is on or a handler is set. m_loading blocks re-entry from the
    // handler or from a PictureChanged receiver, because it is cleared only after the emit.
    if ((!m_component->autoDisplay && !OnGetPicture) || m_loading)
        return;
    m_loading = true;
    // The guard clears m_loading on every way out of the function, including a thrown exception.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_loading};

    // The handler takes precedence over the pipeline. With no pipeline, or at its end, m_picture
    // is kept unchanged yet PictureChanged still fires.
    if (OnGetPicture) {
        OnGetPicture(this, m_picture);
    } else if (m_pipeline && !m_pipeline->eof()) {
        const QVariant value = m_pipeline->value(m_pipeline->fieldIndex(m_component->field));
        const bool bytes = value.typeId() == QMetaType::QByteArray;
        // Empty bytes mean no picture and clear it without error. Only non-empty bytes that fail
        // to decode are reported, with a 1-based record number, so recordNo 0 is shown as 1.
        if (bytes && value.toByteArray().isEmpty()) {
            m_picture = QImage();
        } else {
            m_picture = reportPicture(value);
            if (m_picture.isNull() && bytes && RaisePrintErrors)
                reportRaise(QString::fromUtf8(_STR_ppPictureDamaged).arg(m_component->field).arg(m_pipeline->recordNo() + 1));
        }
    }
    emit PictureChanged();
}

QString TkoppDBImage::Description(const QString &aUserName) const
{
    // E.g. user name "Image1" with field "Photo" gives "Image1: Photo"; with no field, just
    // "Image1".
    return m_component->field.isEmpty() ? aUserName : aUserName + QStringLiteral(": ") + m_component->field;
}

QString TkoppDBImage::DrawCommandKey() const
{
    const QString pipeline = m_pipeline ? m_pipeline->name() : m_component->pipeline;
    // Joins the component name, pipeline name, field and record number, so each record gets its
    // own key. E.g. "Img1", "Orders", "Photo" and record 3 give "Img1OrdersPhoto3". Without a
    // pipeline, the stored name and 0 are used.
    return m_component->name + pipeline + m_component->field + QString::number(m_pipeline ? m_pipeline->recordNo() : 0);
}
