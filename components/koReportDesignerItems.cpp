/*
 * Builds the report designer's palette entries for the two picture classes and its data settings.
 * It registers them through a static object whose constructor and destructor run when the library
 * is loaded and unloaded. The image entry's pop-up item asks for a file through a replaceable hook
 * or the shared picture chooser, and loads it through TkoppImage. Load errors go to a second hook
 * or to a message dialog. The data picture entry's item toggles autoDisplay, and its third
 * function reports that flag's state.
 */
#include "koReportDesignerItems.h"

#include "koApplicationServices.h"
#include "koPictureFile.h"
#include "koResStrComp.h"
#include "koppImage.h"

#include "ReportDesignerRegistry.h"
#include "ReportModel.h"

namespace {

// The same class names serve registering and unregistering, so removal finds exactly the entries
// that were added.
const QString ImageClass = QStringLiteral("TkoppImage");
const QString DBImageClass = QStringLiteral("TkoppDBImage");

// Registers the designer's additions when koComp is loaded and takes them back when it is unloaded.
const struct Registration
{
    // Runs during static initialisation of the library, before any code in it is called.
    Registration() { TkoReportDesignerItems::RegisterAll(); }
    ~Registration() { TkoReportDesignerItems::UnregisterAll(); }
} kRegistration;

} // namespace

// Both hooks start empty, which selects the default chooser and message dialog.
std::function<QString(QWidget *)> TkoReportDesignerItems::GetPictureFileName;
std::function<void(QWidget *, const QString &)> TkoReportDesignerItems::ShowError;

ReportDesignerPaletteItem TkoReportDesignerItems::ImageItem()
{
    ReportDesignerPaletteItem image;
    image.className = ImageClass;
    image.kind = ComponentKind::Image;
    image.page = QStringLiteral("Standard Components");
    image.caption = QString::fromUtf8(_STR_ppImageCaption);
    image.position = 5;
    // This item gives no state function, unlike the AutoDisplay item.
    image.menuItems << ReportDesignerMenuItem{QString::fromUtf8(_STR_ppPictureItem), ExecutePictureItem, {}};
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
                                                    // Returning true reports that the component changed.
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
    // Unloading clears the data settings by replacing them with default-constructed ones.
    ReportDesignerRegistry::setDataSettings({});
}

bool TkoReportDesignerItems::ExecutePictureItem(ReportComponent &aComponent, QWidget *aParent)
{
    // A set hook takes precedence over the shared picture chooser.
    const QString fileName = GetPictureFileName ? GetPictureFileName(aParent) : koChoosePictureFile(aParent);
    // An empty name means the person cancelled: false, with no message.
    if (fileName.isEmpty())
        return false;
    QString error;
    if (LoadPicture(aComponent, fileName, &error))
        return true;
    // A set ShowError hook replaces the message dialog, for example in tests.
    if (ShowError)
        ShowError(aParent, error);
    else
        ShowMsgDlg(QString::fromUtf8(_STR_ppImageCaption), error, mtError, {mbOK});
    return false;
}

bool TkoReportDesignerItems::LoadPicture(ReportComponent &aComponent, const QString &aFileName, QString *aError)
{
    // A temporary TkoppImage wraps the component and loads the file into it.
    return TkoppImage(&aComponent).LoadPictureFromFile(aFileName, aError);
}

QString TkoReportDesignerItems::DBImageDescription(const ReportComponent &aComponent)
{
    // Example: the name "Image1" with the field "PHOTO" gives "Image1: PHOTO"; with no field it
    // gives "Image1".
    return aComponent.field.isEmpty() ? aComponent.name : aComponent.name + QStringLiteral(": ") + aComponent.field;
}
