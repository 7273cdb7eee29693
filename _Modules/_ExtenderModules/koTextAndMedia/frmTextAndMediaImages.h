#pragma once

#include "koTextAndMediaIntfUnit.h"

#include <QDialog>
#include <QImage>
#include <QListWidget>

class QAction;
class QMenu;
class QToolBar;
class TkoButton;
class TkoDataSource;
class TkoDBTreeList;
class TkoFormHeader;
class TkoFormSaver;
class TkoImage;
class TkoPanel;
class TkoSplitter;
class DataSet;

// The thumbnails of the pictures of one folder: each shows its position in the view above the picture, the
// picture's name on the info colour below it and "width x height x bits" at its foot; its ID is kept with it.
class KOTEXTANDMEDIA_INTF TkoImageThumbnails : public QListWidget
{
    Q_OBJECT

public:
    explicit TkoImageThumbnails(QWidget *aParent = nullptr);
    static constexpr int IDRole = Qt::UserRole;
    static constexpr int InfoRole = Qt::UserRole + 1;
    static constexpr int TopTextRole = Qt::UserRole + 2;
    static QSize ThumbnailSize() { return {128, 96}; }
    // The ID of the selected thumbnail, -1 for none.
    int SelectedID() const;
    QListWidgetItem *ItemOfID(int aID) const;

signals:
    void ContextMenuAt(const QPoint &aGlobal);

protected:
    void contextMenuEvent(QContextMenuEvent *aEvent) override;
    void mousePressEvent(QMouseEvent *aEvent) override;
};

// The image library: the tree of folders, the thumbnails of the focused folder's pictures and the preview of
// the selected one; folders are made, renamed and deleted, picture files imported, pictures renamed, deleted and
// edited in the image editor. In selection mode a panel with "&OK" and "&Storno" lets another part of the system
// take the selected picture.
class KOTEXTANDMEDIA_INTF TfrmTextAndMediaImages : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmTextAndMediaImages(QWidget *aParent = nullptr);
    ~TfrmTextAndMediaImages() override;

    void ActivateSelectionMode();
    // Gives the selected picture (decoded whole) to aBitmap; false when none is selected or it cannot be decoded.
    bool AssignSelectedTo(QImage &aBitmap);
    // The stored bytes of the selected picture; empty when none is selected.
    QByteArray SelectedImageBytes();

    // Commands.
    void NewFolder(bool aChild);
    void DeleteFolder();
    void RenameFolder();
    void ImportImages();
    void ImportFiles(const QStringList &aFileNames);
    void DeleteImage();
    void EditImage();
    void RenameImage();
    void ReloadImages();

    TkoDBTreeList *tlFolders = nullptr;
    TkoImage *dtImagePreview = nullptr;
    TkoImageThumbnails *ImageEnMView = nullptr;
    TkoPanel *pnlSelect = nullptr;
    TkoButton *btnOK = nullptr;
    TkoButton *btnCancel = nullptr;
    TkoDataSource *srcFolders = nullptr;
    TkoDataSource *srcImages = nullptr;
    QMenu *popImage = nullptr;

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    void CreateCommands();
    void CreateLayout();
    QAction *Command(const char *aName) const;
    DataSet *Folders() const;
    DataSet *Images() const;
    int32_t FocusedFolderID() const;
    int32_t DefaultFolderID();
    int32_t FolderToFocusAfterDelete(int32_t aID, int32_t aParent) const;
    bool LocateImage(int32_t aID);
    // The stored bytes of one picture, read on their own and not kept.
    QByteArray ImageBytes(int32_t aID) const;
    void SelectionChanged();
    void UpdateImageCommands();
    void FocusedFolderChanged();
    void ShowError(const QString &aText);

    TkoFormHeader *m_header = nullptr;
    TkoFormSaver *m_formSaver = nullptr;
    TkoSplitter *m_splitter = nullptr;
    TkoSplitter *m_leftSplitter = nullptr;
    QToolBar *m_folderBar = nullptr;
    QToolBar *m_imageBar = nullptr;
    int32_t m_shownFolder = -2;
    bool m_shown = false;
    bool m_closesProgress = false;
};

// The cache of thumbnails of this process (kept by the module object for its life).
class ThumbnailCache;
ThumbnailCache &koTextAndMediaThumbnails();
