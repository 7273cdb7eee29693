#include "koReportDesignerItems.h"

#include "koResStrBase.h"
#include "koResStrComp.h"

#include "ReportDesignerRegistry.h"
#include "ReportModel.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QPainter>

namespace {

const QString ImageClass = QStringLiteral("TkoppImage");
const QString DBImageClass = QStringLiteral("TkoppDBImage");

QString defaultPictureFileName(QWidget *aParent)
{
    return QFileDialog::getOpenFileName(aParent, QString::fromUtf8(_STR_DesignerPictureTitle), QString(),
                                        QString::fromUtf8(_STR_DesignerPictureFilter));
}

void defaultShowError(QWidget *aParent, const QString &aText)
{
    QMessageBox::warning(aParent, QString::fromUtf8(_STR_Error), aText);
}

// Registers the designer's additions when koComp is loaded and takes them back when it is unloaded.
const struct Registration
{
    Registration() { TkoReportDesignerItems::RegisterAll(); }
    ~Registration() { TkoReportDesignerItems::UnregisterAll(); }
} kRegistration;

} // namespace

std::function<QString(QWidget *)> TkoReportDesignerItems::GetPictureFileName = defaultPictureFileName;
std::function<void(QWidget *, const QString &)> TkoReportDesignerItems::ShowError = defaultShowError;

ReportDesignerPaletteItem TkoReportDesignerItems::ImageItem()
{
    ReportDesignerPaletteItem image;
    image.className = ImageClass;
    image.kind = ComponentKind::Image;
    image.page = QStringLiteral("Standard Components");
    image.caption = QString::fromUtf8(_STR_ppImageCaption);
    image.position = 5;
    image.menuItems << ReportDesignerMenuItem{QString::fromUtf8(_STR_ppPictureItem), [](ReportComponent &aComponent, QWidget *aParent) {
        const QString fileName = GetPictureFileName ? GetPictureFileName(aParent) : QString();
        if (fileName.isEmpty())
            return false;
        QString error;
        if (LoadPicture(aComponent, fileName, &error))
            return true;
        if (ShowError)
            ShowError(aParent, error);
        return false;
    }, {}};
    return image;
}

ReportDesignerPaletteItem TkoReportDesignerItems::DBImageItem()
{
    ReportDesignerPaletteItem dbImage;
    dbImage.className = DBImageClass;
    dbImage.kind = ComponentKind::DBImage;
    dbImage.page = QStringLiteral("Data Components");
    dbImage.caption = QString::fromUtf8(_STR_ppDBImageCaption);
    dbImage.position = 4;
    dbImage.description = DBImageDescription;
    dbImage.menuItems << ReportDesignerMenuItem{QString::fromUtf8(_STR_ppAutoDisplayItem),
                                                [](ReportComponent &aComponent, QWidget *) {
                                                    aComponent.autoDisplay = !aComponent.autoDisplay;
                                                    return true;
                                                },
                                                [](const ReportComponent &aComponent) { return aComponent.autoDisplay; }};
    return dbImage;
}

void TkoReportDesignerItems::RegisterAll()
{
    ReportDesignerRegistry::registerItem(ImageItem());
    ReportDesignerRegistry::registerItem(DBImageItem());

    ReportDesignerDataSettings settings;
    settings.databaseName = QStringLiteral("Kolmar - Data");
    settings.sessionType = QStringLiteral("NexusDBSession");
    settings.allowEditSql = true;
    settings.collation = QStringLiteral("ANSI");
    settings.databaseType = QStringLiteral("Paradox");
    settings.caseSensitive = true;
    settings.sqlType = QStringLiteral("SQL-2");
    settings.settingsKey = QStringLiteral("Software\\Orvenik\\Kolmar\\RBuilder");
    settings.caption = QString::fromUtf8(_STR_ReportDesignerCaption);
    ReportDesignerRegistry::setDataSettings(settings);
}

void TkoReportDesignerItems::UnregisterAll()
{
    ReportDesignerRegistry::unregisterItem(ImageClass);
    ReportDesignerRegistry::unregisterItem(DBImageClass);
    ReportDesignerRegistry::setDataSettings({});
}

bool TkoReportDesignerItems::LoadPicture(ReportComponent &aComponent, const QString &aFileName, QString *aError)
{
    QImageReader reader(aFileName);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        if (aError)
            *aError = QString::fromUtf8(_STR_DesignerPictureUnreadable).arg(aFileName, reader.errorString());
        return false;
    }
    QImage onWhite(picture.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawImage(0, 0, picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    onWhite.save(&buffer, "PNG");
    aComponent.text = QString::fromLatin1(bytes.toBase64());
    return true;
}

QString TkoReportDesignerItems::DBImageDescription(const ReportComponent &aComponent)
{
    return aComponent.field.isEmpty() ? aComponent.name : aComponent.name + QStringLiteral(": ") + aComponent.field;
}
