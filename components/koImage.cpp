/*
 * Shows a picture, scaled to fit, that is edited as a data field's value. Three buttons for
 * loading from a file, loading from an album and deleting sit on the frame's parent, to its right,
 * chained under each other. They are repositioned on every move, resize, reparent, show or hide.
 * The same three commands appear in the context menu and run guarded, so errors become messages.
 * Field bytes that cannot be decoded as a picture are kept aside and written back unchanged on
 * save, so an unreadable stored value is not lost.
 */
#include "koImage.h"

#include "koApplicationServices.h"
#include "koDataField.h"
#include "koGuard.h"
#include "koPictureFile.h"
#include "koResStrComp.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QStyle>

namespace {

// The order matches the button indexes: 0 loads a file, 1 loads from the album, 2 deletes.
const char *const hints[3] = {_STR_MNU_LoadFile, _STR_MNU_LoadAlbum, _STR_MNU_Delete};

} // namespace

TkoImage::TkoImage(QWidget *aParent)
    : QFrame(aParent)
    , TkoFieldEditor(this)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 3; ++i) {
        // The buttons are children of the parent, not of the frame, so they can sit outside the
        // frame's own area.
        m_buttons[i] = new TkoImageButton(aParent);
        m_buttons[i]->setToolTip(QString::fromUtf8(hints[i]));
    }
    // The buttons stack under each other.
    m_buttons[0]->koNextControl()->SetNextControl(m_buttons[1]);
    m_buttons[1]->koNextControl()->SetNextControl(m_buttons[2]);
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { koRunGuarded([this] { LoadFromFile(); }); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { koRunGuarded([this] { LoadFromAlbum(); }); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { koRunGuarded([this] { DeletePicture(); }); });
    UpdateButtons();
    PlaceButtons();
}

TkoImage::~TkoImage()
{
    // The buttons live on the parent; they go with the picture (unless the parent took them first).
    for (const QPointer<TkoImageButton> &button : m_buttons)
        delete button.data();
}

void TkoImage::SetShowButtons(bool aShow)
{
    m_showButtons = aShow;
    PlaceButtons();
}

void TkoImage::SetImageList(const QList<QIcon> &aImages)
{
    m_imageList = aImages;
    UpdateButtons();
}

QIcon TkoImage::Glyph(int aButton) const
{
    // Any button number other than 0 or 1 maps to the delete image.
    const int index = aButton == 0 ? ImageIndexLoadFile : aButton == 1 ? ImageIndexLoadAlbum : ImageIndexDelete;
    // Once an image list is set, a missing index gives an empty icon rather than falling back to
    // the style's standard icons.
    if (!m_imageList.isEmpty())
        return index >= 0 && index < m_imageList.size() ? m_imageList[index] : QIcon();
    const QStyle::StandardPixmap standard[3] = {QStyle::SP_DialogOpenButton, QStyle::SP_DirIcon,
                                                QStyle::SP_DialogDiscardButton};
    return style()->standardIcon(standard[aButton]);
}

void TkoImage::UpdateButtons()
{
    for (int i = 0; i < 3; ++i) {
        if (m_buttons[i])
            m_buttons[i]->setIcon(Glyph(i));
    }
}

void TkoImage::PlaceButtons()
{
    // A button deleted by its parent leaves its pointer null, and placing then stops for all
    // three.
    if (!m_buttons[0] || !m_buttons[1] || !m_buttons[2])
        return;
    QWidget *parent = parentWidget();
    for (TkoImageButton *button : m_buttons) {
        if (button->parentWidget() != parent)
            button->setParent(parent);
        // Buttons show only when the frame has a parent, buttons are wanted and the frame itself
        // is not hidden.
        button->setVisible(parent && m_showButtons && !isHidden());
    }
    // Only the first button takes the frame's top; the other two keep their height until the chain
    // moves them below.
    m_buttons[0]->move(x() + width() + m_buttons[0]->LeftOffset, y());
    m_buttons[1]->move(x() + width() + m_buttons[1]->LeftOffset, m_buttons[1]->y());
    m_buttons[2]->move(x() + width() + m_buttons[2]->LeftOffset, m_buttons[2]->y());
    // The chain places them under each other also before they are shown.
    m_buttons[0]->koNextControl()->MoveNextControl();
    m_buttons[1]->koNextControl()->MoveNextControl();
}

bool TkoImage::event(QEvent *aEvent)
{
    // The base class handles the event first, so the frame's new geometry is already in place when
    // the buttons follow it.
    const bool result = QFrame::event(aEvent);
    switch (aEvent->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
        PlaceButtons();
        break;
    default:
        break;
    }
    return result;
}

void TkoImage::SetReadOnly(bool aReadOnly)
{
    m_readOnly = aReadOnly;
    for (TkoImageButton *button : m_buttons) {
        if (button)
            button->SetReadOnly(aReadOnly);
    }
}

void TkoImage::SetPicture(const QImage &aPicture)
{
    // Any kept undecodable bytes are dropped, since a picture set here replaces them.
    m_unreadBytes.clear();
    m_picture = aPicture;
    update();
}

void TkoImage::ChangePicture(const QImage &aPicture)
{
    SetPicture(aPicture);
    emit PictureChanged();
}

QVariant TkoImage::EditValue() const
{
    return m_picture;
}

void TkoImage::SetEditValue(const QVariant &aValue)
{
    // A picture value is taken as is; any other value is read as encoded bytes.
    if (aValue.typeId() == QMetaType::QImage) {
        SetPicture(aValue.value<QImage>());
        return;
    }
    const QByteArray bytes = aValue.isValid() ? aValue.toByteArray() : QByteArray();
    SetPicture(koDecodePicture(bytes));
    // Undecodable bytes are kept so that SaveField can write them back exactly as they were
    // loaded.
    if (m_picture.isNull())
        m_unreadBytes = bytes;
}

void TkoImage::LoadField(const Field &aField)
{
    if (aField.IsBlob())
        SetEditValue(aField.IsNull() ? QVariant() : QVariant(aField.AsBytes()));
}

void TkoImage::SaveField(Field &aField)
{
    // Pending input is committed before the value is written.
    CommitTyping();
    if (!aField.IsBlob())
        return;
    // Kept bytes take precedence over the empty picture that is shown in their place.
    if (!m_unreadBytes.isEmpty()) {
        aField.SetAsBytes(m_unreadBytes);
        return;
    }
    const QByteArray png = koEncodePng(m_picture);
    // An empty PNG encoding sets the field to null instead of storing an empty blob.
    if (png.isEmpty())
        aField.Clear();
    else
        aField.SetAsBytes(png);
}

void TkoImage::LoadFromFile()
{
    if (m_readOnly)
        return;
    const QString fileName = koChoosePictureFile(this);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // A file that cannot be opened is treated like an unreadable picture and gets the same
    // message.
    const QImage picture = file.open(QIODevice::ReadOnly) ? koDecodePicture(file.readAll()) : QImage();
    if (picture.isNull()) {
        ShowMsgDlg(QString(), QString::fromUtf8(_STR_PictureUnreadable).arg(fileName), mtWarning, {mbOK});
        return;
    }
    ChangePicture(picture);
}

void TkoImage::LoadFromAlbum()
{
    if (m_readOnly || !OnClickLoadAlbum)
        return;
    QImage picture = m_picture;
    // The handler gets a copy of the current picture; the picture is changed, and the change
    // signalled, only when the handler returns true.
    if (OnClickLoadAlbum(this, picture))
        ChangePicture(picture);
}

void TkoImage::DeletePicture()
{
    if (m_readOnly)
        return;
    ChangePicture(QImage());
}

QMenu *TkoImage::CreatePopupMenu()
{
    // No menu is made when the first button is gone or disabled, so the caller must handle null.
    if (!m_buttons[0] || !m_buttons[0]->isEnabled())
        return nullptr;
    auto *menu = new QMenu(this);
    const std::function<void()> commands[3] = {[this] { koRunGuarded([this] { LoadFromFile(); }); },
                                               [this] { koRunGuarded([this] { LoadFromAlbum(); }); },
                                               [this] { koRunGuarded([this] { DeletePicture(); }); }};
    for (int i = 0; i < 3; ++i)
        menu->addAction(Glyph(i), QString::fromUtf8(hints[i]), this, commands[i]);
    return menu;
}

void TkoImage::contextMenuEvent(QContextMenuEvent *aEvent)
{
    if (!UseInternalPopupMenu) {
        QFrame::contextMenuEvent(aEvent);
        return;
    }
    QMenu *menu = CreatePopupMenu();
    if (!menu)
        return;
    // The menu deletes itself when closed, so each right-click leaves no menus behind.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A menu opened from the keyboard has no mouse position, so it opens 10 pixels inside the
    // frame's corner.
    const QPoint position = aEvent->reason() == QContextMenuEvent::Keyboard ? QPoint(10, 10) : aEvent->pos();
    menu->popup(mapToGlobal(position));
    aEvent->accept();
}

void TkoImage::paintEvent(QPaintEvent *aEvent)
{
    QFrame::paintEvent(aEvent);
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = contentsRect();
    // The picture keeps its aspect ratio and is scaled up or down to fill the area. For example,
    // 400x400 in a 200x100 area becomes 100x100.
    const QSize size = m_picture.size().scaled(area.size(), Qt::KeepAspectRatio);
    // The remaining space is split evenly, so the 100x100 picture above starts 50 pixels from the
    // area's left.
    const QRect target(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                       size.width(), size.height());
    painter.drawImage(target, m_picture);
}
