// The picture components of report layouts: registered with the designer's palette, the "Picture" item
// loading a file of any format, and the data-bound picture loading the current record's picture.
#include "koPictureFile.h"
#include "koppImage.h"

#include "ReportData.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportPipeline.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Encodes the image into memory through a QBuffer in the given format; the bytes serve both as
// file contents and as blob values of pipeline rows.
QByteArray encoded(const QImage &aImage, const char *aFormat)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    aImage.save(&buffer, aFormat);
    return bytes;
}

// A 40 × 30 picture: red with a transparent left half when the format keeps transparency.
QImage halfTransparent()
{
    // ARGB32 gives the picture an alpha channel for the transparent pixels. Columns 0 to 19 are
    // transparent and 20 to 39 are red, so the tests probe (5, 5) on the left and (35, 5) on the
    // right.
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixelColor(x, y, Qt::transparent);
    return image;
}

const ReportDesignerPaletteItem *registeredClass(const QString &aName)
{
    // The registry list is copied into a static so that the returned pointer outlives the call; it
    // stays valid only until the next call refills the list. Returns nullptr when no class has the
    // name.
    static QList<ReportDesignerPaletteItem> classes;
    classes = ReportDesignerRegistry::items();
    for (const ReportDesignerPaletteItem &c : classes)
        if (c.className == aName)
            return &c;
    return nullptr;
}

// Chooses the given file instead of asking a person while alive.
class ChooseFile
{
public:
    // Installs a chooser that returns aFileName whatever the parent widget is, and keeps the
    // chooser it replaces so that the destructor can put it back. An empty name stands for a
    // person choosing nothing.
    explicit ChooseFile(const QString &aFileName)
        : m_previous(koSetPictureFileChooser([aFileName](QWidget *) { return aFileName; }))
    {
    }
    ~ChooseFile() { koSetPictureFileChooser(m_previous); }

private:
    TkoPictureFileChooser m_previous;
};

} // namespace

TEST(koppImage, BothClassesAreRegisteredForTheDesignersPalette)
{
    const ReportDesignerPaletteItem *image = registeredClass("TkoppImage");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, ComponentKind::Image);
    EXPECT_EQ(image->page, QString("Standard Components"));
    EXPECT_EQ(image->position, 5);
    ASSERT_EQ(image->menuItems.size(), 1);
    EXPECT_EQ(image->menuItems[0].caption, QString("Picture"));

    const ReportDesignerPaletteItem *dbImage = registeredClass("TkoppDBImage");
    ASSERT_TRUE(dbImage);
    EXPECT_EQ(dbImage->kind, ComponentKind::DBImage);
    EXPECT_EQ(dbImage->page, QString("Data Components"));
    EXPECT_EQ(dbImage->position, 4);
    ASSERT_EQ(dbImage->menuItems.size(), 1);
    EXPECT_EQ(dbImage->menuItems[0].caption, QString("AutoDisplay"));

    // The description is the component name alone without a field, and "name: field" once a field
    // is set.
    ReportComponent component;
    component.kind = ComponentKind::DBImage;
    component.name = "diObrazek";
    EXPECT_EQ(dbImage->description(component), QString("diObrazek"));
    component.field = "Obrazek";
    EXPECT_EQ(dbImage->description(component), QString("diObrazek: Obrazek"));

    // they speak for the components of their kinds in the designer
    EXPECT_EQ(ReportDesignerRegistry::itemFor(ComponentKind::Image).className, QString("TkoppImage"));
    EXPECT_EQ(ReportDesignerRegistry::itemFor(ComponentKind::DBImage).className, QString("TkoppDBImage"));
    EXPECT_EQ(ReportDesignerRegistry::itemFor(ComponentKind::DBImage).description(component), QString("diObrazek: Obrazek"));
}

TEST(koppImage, PictureItemLoadsAFileOfAnyFormatByContentOnWhite)
{
    QTemporaryDir folder;
    const QImage source = halfTransparent();
    struct Case
    {
        const char *format;
        const char *fileName;
    } cases[] = {{"PNG", "obrazek.png"}, {"BMP", "obrazek.dat"}, {"JPEG", "bez_pripony"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString path = folder.filePath(c.fileName);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encoded(source, c.format));
        file.close();

        ReportComponent component;
        component.kind = ComponentKind::Image;
        const ReportDesignerPaletteItem *image = registeredClass("TkoppImage");
        ASSERT_TRUE(image);
        // The chooser lives for one iteration only, so each case loads its own file.
        ChooseFile choose(path);
        // Runs the "Picture" menu item with no parent widget; the chooser answers instead of a
        // dialog.
        EXPECT_TRUE(image->menuItems[0].run(component, nullptr));
        // A TkoppImage made over the component reads back the picture the menu item stored into
        // it.
        const QImage loaded = TkoppImage(&component).Picture();
        ASSERT_EQ(loaded.size(), QSize(40, 30));
        // The loaded picture has no alpha channel even from a PNG, so transparency is flattened
        // while loading.
        EXPECT_FALSE(loaded.hasAlphaChannel());
        // Only the PNG keeps the transparent pixels, so only there is the left half checked for
        // white.
        if (QByteArray(c.format) == "PNG") {
            EXPECT_EQ(loaded.pixelColor(5, 5), QColor(Qt::white)) << "transparent parts are white";
        }
        // Compared with a threshold rather than exactly because JPEG is lossy.
        EXPECT_GT(loaded.pixelColor(35, 5).red(), 200);
    }
}

TEST(koppImage, PictureItemKeepsThePictureWhenTheFileIsNoPictureOrNothingIsChosen)
{
    QTemporaryDir folder;
    const QString text = folder.filePath("poznamka.png");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Text under a .png name: the extension says picture but the content does not.
    file.write("toto není obrázek");
    file.close();

    TkoppImage image;
    // A path that does not exist fails, and a null error pointer is accepted.
    ASSERT_TRUE(image.LoadPictureFromFile(QStringLiteral(":/nothing"), nullptr) == false);
    const QString good = folder.filePath("dobry.png");
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::WriteOnly));
    goodFile.write(encoded(halfTransparent(), "PNG"));
    goodFile.close();
    ASSERT_TRUE(image.LoadPictureFromFile(good));
    // The component text taken after the good load must stay the same through every failure below.
    const QString before = image.Component().text;

    QString error;
    EXPECT_FALSE(image.LoadPictureFromFile(text, &error));
    // The error text names the file that could not be read.
    EXPECT_TRUE(error.contains("poznamka.png")) << error.toStdString();
    EXPECT_EQ(image.Component().text, before);
    {
        ChooseFile choose(text);
        // A chosen file that is no picture makes the menu action report failure.
        EXPECT_FALSE(image.ExecutePictureItem(nullptr));
    }
    {
        ChooseFile choose(QString{});
        // An empty name, that is nothing chosen, also reports failure and loads nothing.
        EXPECT_FALSE(image.ExecutePictureItem(nullptr));
    }
    EXPECT_EQ(image.Component().text, before);
}

TEST(koppImage, LoadedPicturePrintsThroughTheEnginesImage)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("obrazek.bmp");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded(halfTransparent(), "BMP"));
    file.close();

    Report report;
    auto band = std::make_unique<ReportBand>();
    band->kind = BandKind::Detail;
    band->height = 30;
    auto component = std::make_unique<ReportComponent>();
    component->kind = ComponentKind::Image;
    component->name = "imgLogo";
    component->width = 40;
    component->height = 30;
    // The picture is loaded into the component before the component goes into the band, so the
    // engine must print what is already stored in it.
    ASSERT_TRUE(TkoppImage(component.get()).LoadPictureFromFile(path));
    band->components.push_back(std::move(component));
    report.body.bands.push_back(std::move(band));
    ReportData data;
    data.open(report, nullptr);
    ReportEngine engine(report, data);
    QString error;
    ASSERT_TRUE(engine.generate(&error)) << error.toStdString();
    // The printed item is found under the component name; its image keeps the 40 × 30 size of the
    // file.
    const auto items = engine.pages().itemsOf("imgLogo");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].second->image.size(), QSize(40, 30));
}

TEST(koppDBImage, GraphicTypeTakesOnlyKnownNamesAndMetaFileDrawsDirectly)
{
    TkoppDBImage image;
    EXPECT_EQ(image.GraphicType(), QString("Bitmap"));
    EXPECT_FALSE(image.DirectDraw());
    EXPECT_TRUE(image.AutoDisplay());
    EXPECT_TRUE(image.ParentDataPipeline());
    // The rows run in order on one object, so each row sees the type the previous row left behind.
    const struct
    {
        const char *type;
        bool taken;
        const char *after;
        bool directDraw;
    } cases[] = {
        {"MetaFile", true, "MetaFile", true},   {"Bitmap", true, "Bitmap", false},
        {"MetaFile", true, "MetaFile", true},   {"Nesmysl", false, "MetaFile", true},
        {"", false, "MetaFile", true},          {"JPEGImage", true, "JPEGImage", false},
        {"metafile", false, "JPEGImage", false}, {"Icon", true, "Icon", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(image.SetGraphicType(c.type), c.taken) << c.type;
        EXPECT_EQ(image.GraphicType(), QString(c.after)) << c.type;
        EXPECT_EQ(image.DirectDraw(), c.directDraw) << c.type;
    }
}

TEST(koppDBImage, LoadsTheCurrentRecordsPictureFromABlobOrANamedFile)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("soubor.jpg");
    QImage blue(16, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(file, "JPEG"));
    QImage green(12, 6, QImage::Format_RGB32);
    green.fill(Qt::green);

    // Record 0 is a PNG blob of 12 × 6, record 1 a text naming a 16 × 8 JPEG file, record 2 an
    // empty blob, and record 3 2048 bytes of 'x' that no decoder reads.
    std::vector<QVariantList> rows{{1, QVariant(encoded(green, "PNG"))}, {2, QVariant(file)}, {3, QVariant(QByteArray())},
                                   {4, QVariant(QByteArray(2048, 'x'))}};
    ReportPipeline pipeline("sznOdpObr", {"ID", "Obrazek"}, std::move(rows));
    TkoppDBImage image;
    image.Component().name = "diObrazek";
    int changes = 0;
    QObject::connect(&image, &TkoppDBImage::PictureChanged, [&] { ++changes; });
    image.SetDataField("Obrazek");
    // Setting the pipeline loads the first record at once, without a call to LoadPicture.
    image.SetDataPipeline(&pipeline);
    EXPECT_EQ(image.Picture().size(), QSize(12, 6));
    // The key joins component name, pipeline name, field and record index: "diObrazek" +
    // "sznOdpObr" + "Obrazek" + "0".
    EXPECT_EQ(image.DrawCommandKey(), QString("diObrazeksznOdpObrObrazek0"));
    const int afterFirst = changes;
    EXPECT_GE(afterFirst, 1);

    pipeline.next();
    image.LoadPicture();
    EXPECT_EQ(image.Picture().size(), QSize(16, 8)) << "a text field names a picture file";
    EXPECT_EQ(image.DrawCommandKey(), QString("diObrazeksznOdpObrObrazek1"));
    EXPECT_GT(changes, afterFirst);

    pipeline.next();
    image.LoadPicture();
    EXPECT_TRUE(image.Picture().isNull()) << "an empty blob is no picture";

    pipeline.next();
    image.LoadPicture();
    EXPECT_TRUE(image.Picture().isNull()) << "a damaged picture empties it";
    image.RaisePrintErrors = true;
    // With RaisePrintErrors set, the same damaged record throws EReportError instead of leaving an
    // empty picture.
    EXPECT_THROW(image.LoadPicture(), EReportError);

    // switched off: nothing is loaded until it is switched on again
    image.RaisePrintErrors = false;
    pipeline.first();
    image.LoadPicture();
    EXPECT_EQ(image.Picture().size(), QSize(12, 6));
    // With AutoDisplay off, moving to record 1 and calling LoadPicture keeps the picture of record
    // 0.
    image.SetAutoDisplay(false);
    pipeline.next();
    image.LoadPicture();
    EXPECT_EQ(image.Picture().size(), QSize(12, 6));
    image.SetAutoDisplay(true);
    // Switching AutoDisplay on again reloads the current record, record 1, without a call to
    // LoadPicture.
    EXPECT_EQ(image.Picture().size(), QSize(16, 8));
}

TEST(koppDBImage, PictureHandlerReplacesTheLoadingAndIsNeverReEntered)
{
    ReportPipeline pipeline("sznOdpObr", {"ID", "Obrazek"}, {{1, QVariant(QByteArray(2048, 'x'))}});
    TkoppDBImage image;
    // The only record is damaged and errors raise, so any run of the default loading would throw;
    // getting no exception shows the handler took its place.
    image.RaisePrintErrors = true; // the damaged blob would raise if it were read
    image.SetAutoDisplay(false);
    int calls = 0;
    image.OnGetPicture = [&](TkoppDBImage *aSender, QImage &aPicture) {
        ++calls;
        aPicture = QImage(3, 3, QImage::Format_RGB32);
        aSender->LoadPicture(); // a handler asking again is not run again
    };
    image.SetDataField("Obrazek");
    // The handler runs on setting the field even with AutoDisplay off, and again on setting the
    // pipeline.
    EXPECT_EQ(calls, 1) << "a handler loads even without AutoDisplay";
    image.SetDataPipeline(&pipeline);
    // The nested LoadPicture inside the handler does not raise the count, so each outer load calls
    // the handler exactly once.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(image.Picture().size(), QSize(3, 3));
    EXPECT_EQ(image.Description("Obrázek1"), QString("Obrázek1: Obrazek"));
}
