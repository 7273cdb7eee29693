/*
 * Picture-answer editor: each row is a correct box beside an image control with load and delete
 * buttons, sized to its picture. koOdpovedObrPictureSize fits a picture to the row width;
 * AdjustHeight applies that size and resizes the row, and resizeEvent reruns it so width changes
 * rescale. Loads and saves set m_quiet, so the picture signals they cause neither resize the row
 * nor fire OnChange. The editor gives each row its field names, image list, button indices and
 * album handler.
 */
#include "koVyukaCompOtazkaObr.h"

#include "koVyukaCompConst.h"

#include <koCheckBox.h>
#include <koImage.h>

#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace {

constexpr int PictureLeft = 29;
constexpr int DefaultWidth = 300;
constexpr int DefaultHeight = 200;
// Room the picture leaves in the row: its left edge and the buttons beside it.
constexpr int RoomOutside = 62;
constexpr int NarrowestPicture = 29;

} // namespace

// An empty picture gives an invalid size. A wider picture scales down keeping its aspect; one
// narrower than 29 widens to 29 with its height kept. Height never drops below aMinHeight or 1.
// Example: a 600x300 picture in a 362-wide row gives room 300 and height 150.
QSize koOdpovedObrPictureSize(const QSize &aPicture, int aRowWidth, int aMinHeight)
{
    if (aPicture.width() <= 0 || aPicture.height() <= 0)
        return QSize();
    const int room = std::max(aRowWidth - RoomOutside, NarrowestPicture);
    int width = aPicture.width();
    int height = aPicture.height();
    if (width > room) {
        height = int(std::lround(double(aPicture.height()) * room / aPicture.width()));
        width = room;
    } else if (width < NarrowestPicture) {
        width = NarrowestPicture;
    }
    return QSize(width, std::max({height, aMinHeight, 1}));
}

TkoOdpovedObr::TkoOdpovedObr(QWidget *aParent)
    : TkoOdpoved(aParent)
    , m_spravna(NewSpravnaBox())
    , m_obrazek(new TkoImage(this))
{
    m_obrazek->setObjectName(QStringLiteral("Obrazek"));
    m_obrazek->setGeometry(PictureLeft, 1, DefaultWidth, DefaultHeight);
    setFocusProxy(m_obrazek);
    connect(m_obrazek, &TkoImage::PictureChanged, this, [this] {
        // Set during LoadData and SaveData, whose picture changes must not count as edits.
        if (m_quiet)
            return;
        AdjustHeight();
        Changed();
    });
    // The row is 362x202: the default picture plus its outside room, and 1 above and below.
    resize(DefaultWidth + RoomOutside, DefaultHeight + 2);
}

void TkoOdpovedObr::SetFieldNames(const QString &aSpravna, const QString &aObrazek)
{
    m_spravna->SetFieldName(aSpravna);
    m_obrazek->SetFieldName(aObrazek);
}

bool TkoOdpovedObr::GetIsDataValid() const
{
    return !(m_spravna->isChecked() && GetIsEmpty());
}

bool TkoOdpovedObr::GetIsEmpty() const
{
    const QImage &picture = m_obrazek->Picture();
    // A null image has zero size, so a row without a picture counts as empty.
    return picture.width() == 0 || picture.height() == 0;
}

void TkoOdpovedObr::LoadData(DataSet *aDataSet)
{
    {
        // The rollback restores m_quiet when the block ends, before colour and height are updated
        // once for the loaded state.
        const QScopedValueRollback<bool> quiet(m_quiet, true);
        m_spravna->LoadData(aDataSet);
        m_obrazek->LoadData(aDataSet);
    }
    UpdateSpravnaColor(m_spravna);
    AdjustHeight();
}

void TkoOdpovedObr::SaveData(DataSet *aDataSet)
{
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    m_spravna->SaveData(aDataSet);
    m_obrazek->SaveData(aDataSet);
}

void TkoOdpovedObr::AdjustHeight()
{
    const TkoImageButton *first = m_obrazek->ButtonLoadFile();
    const TkoImageButton *last = m_obrazek->ButtonDelete();
    // The button column's height runs from the load-file button's top to the delete button's
    // bottom, or 0 if either is missing. It becomes the minimum picture height so the buttons stay
    // visible.
    const int buttons = first && last ? last->geometry().bottom() - first->y() + 1 : 0;
    QSize shown = koOdpovedObrPictureSize(m_obrazek->Picture().size(), width(), buttons);
    // An empty picture keeps its default size, narrowed to the room beside the buttons.
    if (!shown.isValid())
        shown = QSize(std::min(DefaultWidth, std::max(width() - RoomOutside, NarrowestPicture)),
                      std::max(DefaultHeight, buttons));
    m_obrazek->resize(shown);
    // Resizes only on a real change, because the row's resizeEvent calls AdjustHeight again.
    if (height() != shown.height() + 2)
        resize(width(), shown.height() + 2);
}

void TkoOdpovedObr::resizeEvent(QResizeEvent *aEvent)
{
    // A new width can rescale the picture, so the height is recomputed before the base handler
    // runs.
    AdjustHeight();
    TkoOdpoved::resizeEvent(aEvent);
}

TkoOtazkaObr::TkoOtazkaObr(QWidget *aParent)
    : TkoOtazka(aParent)
{
}

int TkoOtazkaObr::GetQuestionType() const
{
    return otObr;
}

const QMetaObject *TkoOtazkaObr::GetOdpovedClass() const
{
    return &TkoOdpovedObr::staticMetaObject;
}

TkoOdpoved *TkoOtazkaObr::CreateNewOdpoved(const QMetaObject *aClass)
{
    TkoOdpoved *row = TkoOtazka::CreateNewOdpoved(aClass);
    // Rows of any other class are returned unconfigured.
    if (auto *obr = qobject_cast<TkoOdpovedObr *>(row)) {
        obr->SetFieldNames(FieldNameOdpovedSpravna, FieldNameOdpovedObrazek);
        TkoImage *picture = obr->Obrazek();
        // Each row's image control takes the editor's image list and button indices, and sends
        // album loading to the editor's handler.
        picture->ImageIndexDelete = ImageIndexDelete;
        picture->ImageIndexLoadAlbum = ImageIndexLoadAlbum;
        picture->ImageIndexLoadFile = ImageIndexLoadFile;
        picture->SetImageList(ImageList);
        picture->OnClickLoadAlbum = OnClickLoadAlbum;
    }
    return row;
}

void TkoOtazkaObr::CopyAnswers(int32_t aOldID, int32_t aNewID)
{
    CopyAnswerFields({FieldNameOdpovedSpravna, FieldNameOdpovedObrazek}, aOldID, aNewID);
}
