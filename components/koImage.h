#pragma once

#include "koCompExport.h"
#include "koButtons.h"
#include "koFieldEditor.h"

#include <QFrame>
#include <QIcon>
#include <QImage>

#include <functional>

class QMenu;

// A picture of a blob field, centred and scaled to fit, with three side buttons placed on its parent to its
// right, stacked under each other: load from a file, load from the picture library, delete. The same three
// commands form its context menu (right click, or the menu key, which opens it at 10, 10), offered only while
// the load button is enabled.
// Load: the blob is decoded by its content (any format Qt reads). Save: the picture is written as PNG; an empty
// picture makes the field null. Bytes that are no readable picture are kept as they are until the picture is
// changed, so a picture in a format this program cannot show is not lost by saving the record.
class KOCOMP_EXPORT TkoImage : public QFrame, public TkoFieldEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoFieldEditor IkoFieldControl TkoFieldEditor)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TkoNextControl *koNextControl READ koNextControl CONSTANT)
    Q_PROPERTY(bool ShowButtons READ ShowButtons WRITE SetShowButtons)
    Q_PROPERTY(bool UseInternalPopupMenu MEMBER UseInternalPopupMenu)

public:
    explicit TkoImage(QWidget *aParent = nullptr);
    ~TkoImage() override;

    bool UseInternalPopupMenu = true;
    // Shows the picture library and puts the chosen picture into aPicture; true when one was chosen.
    std::function<bool(QObject *aSender, QImage &aPicture)> OnClickLoadAlbum;

    bool ShowButtons() const { return m_showButtons; }
    void SetShowButtons(bool aShow);
    // Glyphs of the side buttons and menu items, taken from the list at the three indexes when they lie in it;
    // without a list the style's own icons serve.
    void SetImageList(const QList<QIcon> &aImages);
    int ImageIndexLoadFile = -1;
    int ImageIndexLoadAlbum = -1;
    int ImageIndexDelete = -1;

    TkoImageButton *ButtonLoadFile() const { return m_buttons[0]; }
    TkoImageButton *ButtonLoadAlbum() const { return m_buttons[1]; }
    TkoImageButton *ButtonDelete() const { return m_buttons[2]; }

    const QImage &Picture() const { return m_picture; }
    void SetPicture(const QImage &aPicture);

    bool GetReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool aReadOnly) override;

    // A QImage (null when empty); SetEditValue also takes picture bytes.
    QVariant EditValue() const override;
    void SetEditValue(const QVariant &aValue) override;

    void LoadFromFile();
    void LoadFromAlbum();
    void DeletePicture();
    // The context menu, built afresh; null while the load button is disabled. The caller owns it.
    QMenu *CreatePopupMenu();
    // Places the side buttons (done on every change of the picture's bounds or parent).
    void PlaceButtons();

signals:
    void PictureChanged();

protected:
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;
    void paintEvent(QPaintEvent *aEvent) override;
    void contextMenuEvent(QContextMenuEvent *aEvent) override;
    bool event(QEvent *aEvent) override;

private:
    QIcon Glyph(int aButton) const;
    void UpdateButtons();
    void ChangePicture(const QImage &aPicture);

    QPointer<TkoImageButton> m_buttons[3];
    QList<QIcon> m_imageList;
    QImage m_picture;
    QByteArray m_unreadBytes;
    bool m_showButtons = true;
    bool m_readOnly = false;
};
