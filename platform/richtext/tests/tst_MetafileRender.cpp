#include "koMetafileRender.h"
#include "koMetafileText.h"
#include "koRichTextObjects.h"
#include "koRtfReader.h"
#include "koRtfWriter.h"

#include <koTestMain.h>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

QByteArray fixture(const QString &aName)
{
    QFile file(QStringLiteral(KOLMAR_RICHTEXT_TEST_DATA "/metafile/") + aName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(aName);
    return file.readAll();
}

// Pictures are written next to the test binary, to be looked at.
void save(const QImage &aImage, const QString &aName)
{
    EXPECT_TRUE(aImage.save(koTestOutputFile(aName)));
}

bool isInk(QRgb aPixel) { return qGray(aPixel) < 128; }

// The share of pixels in aArea (fractions of the image) for which aTest holds.
double share(const QImage &aImage, QRectF aArea, const std::function<bool(QRgb)> &aTest)
{
    const QRect area(int(aArea.left() * aImage.width()), int(aArea.top() * aImage.height()),
                     std::max(1, int(aArea.width() * aImage.width())), std::max(1, int(aArea.height() * aImage.height())));
    int hits = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x, ++all)
            hits += aTest(aImage.pixel(x, y)) ? 1 : 0;
    return all ? double(hits) / all : 0;
}

bool near(QRgb aPixel, QColor aColour, int aTolerance = 40)
{
    return std::abs(qRed(aPixel) - aColour.red()) <= aTolerance && std::abs(qGreen(aPixel) - aColour.green()) <= aTolerance
        && std::abs(qBlue(aPixel) - aColour.blue()) <= aTolerance;
}

bool isWhite(QRgb aPixel) { return near(aPixel, Qt::white, 8); }

QImage render(const QByteArray &aBytes, TkoMetafileRender::Kind aKind, QSize aSize)
{
    QImage image;
    QString reason;
    EXPECT_TRUE(TkoMetafileRender::Render(aBytes, aKind, aSize, image, reason)) << qPrintable(reason);
    return image;
}

// Log lines written while aWork runs.
QStringList logged(const std::function<void()> &aWork)
{
    static QStringList *lines = nullptr;
    QStringList collected;
    lines = &collected;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &aText) { lines->append(aText); });
    aWork();
    qInstallMessageHandler(previous);
    lines = nullptr;
    return collected;
}

struct Fixture
{
    const char *file;
    TkoMetafileRender::Kind kind;
};

class MetafileFixtures : public testing::TestWithParam<Fixture>
{
};

// The picture of shapes made in LibreOffice Draw (8 x 6 cm): a blue rectangle with a black frame, a red
// ellipse, a green triangle, a zigzag, a line across and a line of Czech text under it.
TEST_P(MetafileFixtures, DrawingShowsItsShapesLinesAndText)
{
    const Fixture fixtureCase = GetParam();
    if (!QString::fromLatin1(fixtureCase.file).contains(QLatin1String("drawing")))
        GTEST_SKIP();
    const QByteArray bytes = fixture(QString::fromLatin1(fixtureCase.file));
    const QSizeF natural = TkoMetafileRender::NaturalSize(bytes, fixtureCase.kind);
    EXPECT_NEAR(natural.width(), 8 / 2.54 * 72, 1.0);
    EXPECT_NEAR(natural.height(), 6 / 2.54 * 72, 1.0);
    const QImage image = render(bytes, fixtureCase.kind, QSize(640, 480));
    ASSERT_EQ(image.size(), QSize(640, 480));
    save(image, QStringLiteral("metafile-%1.png").arg(QString::fromLatin1(fixtureCase.file)));

    auto blue = [](QRgb p) { return near(p, QColor(0x34, 0x65, 0xa4)); };
    auto red = [](QRgb p) { return near(p, QColor(0xc9, 0x21, 0x1e)); };
    auto green = [](QRgb p) { return near(p, QColor(0x00, 0xa9, 0x33)); };
    // Positions in centimetres over the page of 8 x 6.
    auto cm = [](double aLeft, double aTop, double aWidth, double aHeight) {
        return QRectF(aLeft / 8, aTop / 6, aWidth / 8, aHeight / 6);
    };
    EXPECT_GT(share(image, cm(1, 1, 2, 1), blue), 0.95) << "inside the rectangle";
    EXPECT_GT(share(image, cm(0.45, 1, 0.1, 1), isInk), 0.5) << "the rectangle's frame";
    EXPECT_GT(share(image, cm(5.5, 1.2, 1, 0.6), red), 0.95) << "inside the ellipse";
    EXPECT_GT(share(image, cm(4.5, 0.5, 0.3, 0.3), isWhite), 0.95) << "outside the ellipse's corner";
    EXPECT_GT(share(image, cm(1.3, 4, 0.4, 0.3), green), 0.9) << "inside the triangle";
    EXPECT_GT(share(image, cm(0.5, 3, 0.4, 0.4), isWhite), 0.95) << "beside the triangle's tip";
    EXPECT_GT(share(image, cm(1, 4.7, 6, 0.2), isInk), 0.3) << "the line across";
    const double text = share(image, cm(0.5, 5.1, 6, 0.7), isInk);
    EXPECT_GT(text, 0.05) << "the text line";
    EXPECT_LT(text, 0.6) << "the text line";
    EXPECT_GT(share(image, cm(7.6, 5.1, 0.35, 0.8), isWhite), 0.98) << "right of the text";
    EXPECT_GT(share(image, cm(0, 0, 8, 0.3), isWhite), 0.98) << "the margin above";
}

// The quadratic formula made in LibreOffice Math: x = (-b ± √(b² - 4ac)) / 2a on 6 x 2 cm.
TEST_P(MetafileFixtures, EquationShowsItsSymbolsAndFractionBar)
{
    const Fixture fixtureCase = GetParam();
    if (!QString::fromLatin1(fixtureCase.file).contains(QLatin1String("equation")))
        GTEST_SKIP();
    const QByteArray bytes = fixture(QString::fromLatin1(fixtureCase.file));
    const QImage image = render(bytes, fixtureCase.kind, QSize(600, 200));
    ASSERT_FALSE(image.isNull());
    save(image, QStringLiteral("metafile-%1.png").arg(QString::fromLatin1(fixtureCase.file)));

    // The fraction bar: one row of ink over most of the right three quarters.
    double longest = 0;
    for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
        longest = std::max(longest, share(image, QRectF(0.2, double(y) / image.height(), 0.8, 0.0), isInk));
    EXPECT_GT(longest, 0.7);
    // "x =" on the left, at the bar's height; the numerator and denominator above and below the bar.
    EXPECT_GT(share(image, QRectF(0.0, 0.3, 0.18, 0.5), isInk), 0.03);
    EXPECT_GT(share(image, QRectF(0.2, 0.0, 0.8, 0.45), isInk), 0.04);
    EXPECT_GT(share(image, QRectF(0.4, 0.6, 0.3, 0.4), isInk), 0.04);
    EXPECT_GT(share(image, QRectF(0, 0, 1, 1), isWhite), 0.75) << "the background stays white";
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, MetafileFixtures,
                         testing::Values(Fixture{"lo-drawing.wmf", TkoMetafileRender::Kind::Wmf},
                                         Fixture{"lo-drawing.emf", TkoMetafileRender::Kind::Emf},
                                         Fixture{"lo-equation.wmf", TkoMetafileRender::Kind::Wmf},
                                         Fixture{"lo-equation.emf", TkoMetafileRender::Kind::Emf}),
                         [](const testing::TestParamInfo<Fixture> &aInfo) {
                             return QString::fromLatin1(aInfo.param.file).replace(QLatin1Char('-'), QLatin1Char('_'))
                                 .replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
                         });

// ----- hand-made metafiles

// An EMF of 100 x 100 reference pixels (1 pixel per millimetre) built record by record.
class EmfBuilder
{
public:
    EmfBuilder()
    {
        add(1, {0, 0, 99, 99, 0, 0, 10000, 10000, 0x464D4520, 0x10000, 0, 0, 1, 0, 0, 0, 100, 100, 100, 100});
    }
    EmfBuilder &add(quint32 aType, const std::vector<qint32> &aFields)
    {
        append(aType);
        append(quint32(8 + 4 * aFields.size()));
        for (qint32 field : aFields)
            append(quint32(field));
        return *this;
    }
    QByteArray bytes()
    {
        QByteArray file = mBytes;
        const QByteArray end = EmfBuilder::record(14, {0, 16, 20});
        file += end;
        qToLittleEndian<quint32>(quint32(file.size()), file.data() + 48);
        return file;
    }
    static QByteArray record(quint32 aType, const std::vector<qint32> &aFields)
    {
        EmfBuilder builder(0);
        builder.add(aType, aFields);
        return builder.mBytes;
    }

private:
    explicit EmfBuilder(int) {}
    void append(quint32 aValue)
    {
        char raw[4];
        qToLittleEndian(aValue, raw);
        mBytes.append(raw, 4);
    }
    QByteArray mBytes;
};

constexpr quint32 kRectangle = 43;
constexpr quint32 kAngleArc = 41;
constexpr quint32 kCreateBrush = 39;
constexpr quint32 kSelectObject = 37;

TEST(MetafileRender, DrawsTheRecordsItKnowsAndNamesTheOthersInALogLine)
{
    EmfBuilder emf;
    emf.add(kCreateBrush, {1, 0, 0x0000ff, 0})     // a solid red brush (COLORREF 0x00bbggrr)
        .add(kSelectObject, {1})
        .add(kAngleArc, {50, 50, 20, 0, 0x43b40000}) // centre, radius, start 0, sweep 360.0 as a float
        .add(kRectangle, {10, 10, 40, 40});
    QImage image;
    QString reason;
    const QStringList lines = logged([&] {
        EXPECT_TRUE(TkoMetafileRender::Render(emf.bytes(), TkoMetafileRender::Kind::Emf, QSize(100, 100), image, reason));
    });
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(near(image.pixel(25, 25), Qt::red, 10)) << "the rectangle after the record left out";
    EXPECT_TRUE(isWhite(image.pixel(80, 80)));
    ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(lines.first().contains(QLatin1String("ANGLEARC"))) << qPrintable(lines.first());
}

TEST(MetafileRender, MapsWindowAndViewportAndWorldTransform)
{
    // Logical units of 0.1 pixel, y upwards from the bottom (window 1000 x -1000 onto the viewport);
    // the world transform then moves everything 200 units right.
    EmfBuilder emf;
    emf.add(17, {8})                      // SETMAPMODE anisotropic
        .add(9, {1000, -1000})            // SETWINDOWEXTEX
        .add(11, {100, 100})              // SETVIEWPORTEXTEX
        .add(12, {0, 100})                // SETVIEWPORTORGEX: logical 0 at the bottom
        .add(35, {0x3f800000, 0, 0, 0x3f800000, 0x43480000, 0}) // SETWORLDTRANSFORM: move by 200.0
        .add(kSelectObject, {qint32(0x80000004)})               // the black stock brush
        .add(kRectangle, {0, 0, 300, 300});                     // -> pixels 20..50 x 70..100
    const QImage image = render(emf.bytes(), TkoMetafileRender::Kind::Emf, QSize(100, 100));
    ASSERT_FALSE(image.isNull());
    save(image, QStringLiteral("metafile-emf-mapping.png"));
    EXPECT_TRUE(isInk(image.pixel(35, 85)));
    EXPECT_TRUE(isWhite(image.pixel(10, 85))) << "left of the moved rectangle";
    EXPECT_TRUE(isWhite(image.pixel(35, 60))) << "above the rectangle: y runs upwards";
}

// Shapes reaching far past the picture are cut to it before they are drawn; what lies over it still shows.
TEST(MetafileRender, ShapesReachingFarBeyondThePictureAreCutToIt)
{
    EmfBuilder emf;
    emf.add(38, {1, 1, 0, 0, 0}).add(kSelectObject, {1})   // a dashed black pen
        .add(27, {-400000, 50}).add(54, {400000, 50})       // a line across the middle, 8,000 pictures long
        .add(kSelectObject, {qint32(0x80000004)})
        .add(kRectangle, {-300000, 80, 300000, 300000});    // a black band at the bottom
    const QImage image = render(emf.bytes(), TkoMetafileRender::Kind::Emf, QSize(200, 200));
    ASSERT_FALSE(image.isNull());
    save(image, QStringLiteral("metafile-emf-far-shapes.png"));
    EXPECT_GT(share(image, QRectF(0, 0.49, 1, 0.02), isInk), 0.3) << "the line";
    EXPECT_GT(share(image, QRectF(0, 0.85, 1, 0.1), isInk), 0.98) << "the band";
    EXPECT_GT(share(image, QRectF(0, 0.55, 1, 0.2), isWhite), 0.99) << "between them";
}

// Metafiles in RTF come without the placeable header; the window records then give the picture's frame.
TEST(MetafileRender, AWmfWithoutItsPlaceableHeaderKeepsItsFrame)
{
    const QByteArray placeable = fixture(QStringLiteral("lo-drawing.wmf"));
    const QImage framed = render(placeable, TkoMetafileRender::Kind::Wmf, QSize(320, 240));
    const QImage bare = render(placeable.mid(22), TkoMetafileRender::Kind::Wmf, QSize(320, 240));
    ASSERT_EQ(framed.size(), bare.size());
    save(bare, QStringLiteral("metafile-wmf-without-placeable-header.png"));
    int differing = 0;
    for (int y = 0; y < framed.height(); ++y)
        for (int x = 0; x < framed.width(); ++x)
            differing += near(framed.pixel(x, y), bare.pixel(x, y), 24) ? 0 : 1;
    EXPECT_LT(differing, framed.width() * framed.height() / 100);
    EXPECT_TRUE(TkoMetafileRender::NaturalSize(placeable.mid(22), TkoMetafileRender::Kind::Wmf).isEmpty());
}

// Equation editors write Greek letters and signs in the Symbol font on the places of Latin letters, in 8-bit
// text or moved to 0xF020..0xF0FF in Unicode text.
TEST(MetafileRender, SymbolFontTextBecomesItsUnicodeCharacters)
{
    const struct
    {
        QString symbol;
        QString unicode;
    } cases[] = {
        {QStringLiteral("a+b=p"), QStringLiteral(u"α+β=π")},
        {QStringLiteral("SDW"), QStringLiteral(u"ΣΔΩ")},
        {QString::fromLatin1("\xb1\xb4\xb8\xa3\xb3\xb9\xa5\xd6\xf2"), QStringLiteral(u"±×÷≤≥≠∞√∫")},
        {QString(QChar(0xF070)) + QChar(0xF0B6), QStringLiteral(u"π∂")},
        {QStringLiteral(u"2xc čš"), QStringLiteral(u"2ξχ čš")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(koMetafileText::FromSymbolFont(c.symbol), c.unicode) << qPrintable(c.unicode);
    EXPECT_TRUE(koMetafileText::IsSymbolFont(QStringLiteral("SYMBOL")));
    EXPECT_FALSE(koMetafileText::IsSymbolFont(QStringLiteral("OpenSymbol")));
    EXPECT_EQ(koMetafileText::DecodeAnsi("\xe8\xf8", 238), QStringLiteral(u"čř"));
}

TEST(MetafileRender, RefusesWhatItCannotDraw)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        TkoMetafileRender::Kind kind;
    } cases[] = {
        {"empty", QByteArray(), TkoMetafileRender::Kind::Wmf},
        {"text as WMF", QByteArray("not a picture at all, just some words"), TkoMetafileRender::Kind::Wmf},
        {"text as EMF", QByteArray(200, 'x'), TkoMetafileRender::Kind::Emf},
        {"an EMF read as WMF", fixture(QStringLiteral("lo-drawing.emf")), TkoMetafileRender::Kind::Wmf},
        {"a WMF read as EMF", fixture(QStringLiteral("lo-drawing.wmf")), TkoMetafileRender::Kind::Emf},
        {"an EMF that draws nothing", EmfBuilder().bytes(), TkoMetafileRender::Kind::Emf},
        // A header and the end record only, as the stored object of the reader's tests holds.
        {"a WMF that draws nothing", QByteArray::fromHex("0100090000030c0000000000030000000000030000000000"),
         TkoMetafileRender::Kind::Wmf},
    };
    for (const auto &c : cases) {
        QImage image(1, 1, QImage::Format_RGB32);
        QString reason;
        EXPECT_FALSE(TkoMetafileRender::Render(c.bytes, c.kind, QSize(50, 50), image, reason)) << c.name;
        EXPECT_TRUE(image.isNull()) << c.name;
        EXPECT_FALSE(reason.isEmpty()) << c.name;
    }
}

TEST(MetafileRender, BoundsTheImageSize)
{
    EXPECT_EQ(TkoMetafileRender::BoundedSize(QSize(300, 200)), QSize(300, 200));
    EXPECT_EQ(TkoMetafileRender::BoundedSize(QSize(0, -5)), QSize(1, 1));
    const QSize wide = TkoMetafileRender::BoundedSize(QSize(100000, 10));
    EXPECT_EQ(wide.width(), TkoMetafileRender::kMaxSide);
    const QSize huge = TkoMetafileRender::BoundedSize(QSize(30000, 30000));
    EXPECT_LE(qint64(huge.width()) * huge.height(), TkoMetafileRender::kMaxPixels);
    EXPECT_EQ(huge.width(), huge.height());
    const QImage image = render(fixture(QStringLiteral("lo-equation.emf")), TkoMetafileRender::Kind::Emf,
                                QSize(1000000, 1000000));
    EXPECT_LE(qint64(image.width()) * image.height(), TkoMetafileRender::kMaxPixels);
}

// Every cut of the real files, and hostile headers and records, end without harm; the work a picture may ask
// for is bounded (a picture of more records than the bound is cut there).
TEST(MetafileRender, DamagedAndHostileFilesEndQuickly)
{
    for (const char *name : {"lo-drawing.wmf", "lo-equation.wmf", "lo-drawing.emf", "lo-equation.emf"}) {
        const QByteArray bytes = fixture(QString::fromLatin1(name));
        const auto kind = QByteArray(name).endsWith(".wmf") ? TkoMetafileRender::Kind::Wmf : TkoMetafileRender::Kind::Emf;
        for (qsizetype length = 0; length < bytes.size(); length += 97) {
            QImage image;
            QString reason;
            logged([&] { TkoMetafileRender::Render(bytes.left(length), kind, QSize(64, 48), image, reason); });
        }
    }

    QByteArray wmf = fixture(QStringLiteral("lo-drawing.wmf"));
    // The header's largest record and object count claim gigabytes; a record claims 2 GB.
    qToLittleEndian<quint32>(0x7fffffff, wmf.data() + 22 + 12);
    qToLittleEndian<quint16>(0xffff, wmf.data() + 22 + 10);
    QByteArray wmfRecord = wmf;
    qToLittleEndian<quint32>(0x7fffffff, wmfRecord.data() + 40);
    // An EMF with 200,000 rectangles far outside the picture and an object handle past any table.
    EmfBuilder many;
    many.add(kCreateBrush, {0x7ffffff0, 0, 0, 0}).add(kSelectObject, {0x7ffffff0});
    for (int i = 0; i < 200000; ++i)
        many.add(kRectangle, {-2000000000, -2000000000, 2000000000, 2000000000});
    // Dashed lines crossing the picture far beyond it, and clip rectangles cut out one after another.
    EmfBuilder dashed;
    dashed.add(38, {1, 1, 0, 0, 0}).add(kSelectObject, {1}); // CREATEPEN: dashed, one pixel, black
    for (int i = 0; i < 20000; ++i)
        dashed.add(27, {-400000, i % 100}).add(54, {400000, 99 - i % 100}); // MOVETOEX, LINETO
    EmfBuilder clipped;
    for (int i = 0; i < 20000; ++i)
        clipped.add(29, {i % 97, i % 89, i % 97 + 2, i % 89 + 3}); // EXCLUDECLIPRECT
    clipped.add(kSelectObject, {qint32(0x80000004)}).add(kRectangle, {0, 0, 99, 99});
    // Found by the fuzzer: world transforms that send clip rectangles to 1e41 took 20 GB and half a minute.
    const QByteArray farClip = fixture(QStringLiteral("hostile-clip.emf"));
    const struct
    {
        const char *name;
        QByteArray bytes;
        TkoMetafileRender::Kind kind;
        const char *logs; // what the log says of it (nullptr: not looked at)
    } cases[] = {
        {"far clip", farClip, TkoMetafileRender::Kind::Emf, nullptr},
        {"huge header", wmf, TkoMetafileRender::Kind::Wmf, nullptr},
        {"huge record", wmfRecord, TkoMetafileRender::Kind::Wmf, nullptr},
        {"many records", many.bytes(), TkoMetafileRender::Kind::Emf, "EMF picture cut after 100000 records"},
        {"dashed lines", dashed.bytes(), TkoMetafileRender::Kind::Emf, nullptr},
        {"clip rectangles", clipped.bytes(), TkoMetafileRender::Kind::Emf, nullptr},
    };
    for (const auto &c : cases) {
        QImage image;
        QString reason;
        const QStringList lines = logged([&] { TkoMetafileRender::Render(c.bytes, c.kind, QSize(200, 150), image, reason); });
        if (c.logs) {
            EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QLatin1String(c.logs)))
                << c.name << ": " << qPrintable(lines.join(QLatin1Char('\n')));
        }
    }
}

// ----- in rich text

const QTextImageFormat firstImage(const QTextDocument &aDocument)
{
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().isImageFormat())
                return fragment.fragment().charFormat().toImageFormat();
    return {};
}

TEST(MetafileRender, AnEquationObjectInRichTextShowsItsPictureAndKeepsItsBytes)
{
    // RTF keeps the metafile without its placeable header.
    const QByteArray wmf = fixture(QStringLiteral("lo-equation.wmf")).mid(22);
    const QByteArray objectData = QByteArray::fromHex("0105000002000000") + QByteArray(40, '\x11');
    const QByteArray rtf = fixture(QStringLiteral("ole-equation.rtf"));
    QTextDocument document;
    ASSERT_TRUE(TkoRtfReader::Read(rtf, document, nullptr));
    const QTextImageFormat format = firstImage(document);
    ASSERT_TRUE(format.isValid());
    EXPECT_EQ(format.property(koRichText::PictureData).toByteArray(), wmf);
    EXPECT_EQ(format.stringProperty(koRichText::OleClassName), QStringLiteral("Equation.3"));
    const QImage shown = document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    ASSERT_FALSE(shown.isNull());
    save(shown, QStringLiteral("metafile-rtf-equation.png"));
    EXPECT_GT(shown.width(), 200) << "drawn at the shown size, not the placeholder";
    EXPECT_NEAR(double(shown.width()) / shown.height(), 3.0, 0.1);
    EXPECT_GT(share(shown, QRectF(0, 0, 1, 1), isInk), 0.02);
    EXPECT_GT(share(shown, QRectF(0, 0, 1, 1), isWhite), 0.75);

    // The text as it is shown, the equation in its line.
    document.setTextWidth(500);
    QImage page(500, int(document.size().height()) + 1, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    document.drawContents(&painter);
    painter.end();
    save(page, QStringLiteral("metafile-rtf-document.png"));

    // Written back, the picture and the object are the same bytes.
    const QByteArray written = TkoRtfWriter::Write(document);
    QTextDocument again;
    ASSERT_TRUE(TkoRtfReader::Read(written, again, nullptr));
    const QTextImageFormat back = firstImage(again);
    EXPECT_EQ(back.property(koRichText::PictureData).toByteArray(), wmf);
    EXPECT_EQ(back.property(koRichText::OleData).toByteArray(), objectData);
}

} // namespace
