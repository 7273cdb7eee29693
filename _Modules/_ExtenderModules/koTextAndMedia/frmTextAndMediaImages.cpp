/*
 * Shows the picture library: a folder tree with a preview below it, and a thumbnail grid of the
 * focused folder's pictures. Both are fed by two database data sources, with the pictures as the
 * detail of the folders. Moving to another folder reloads the grid, which reuses thumbnails from a
 * shared cache keyed by picture ID and byte length and decodes only the rest. Folder and picture
 * commands are actions found by object name, so CreateCommands must run before CreateLayout and
 * UpdateImageCommands. Editing runs the image editor over the picture as first imported and writes
 * the flattened result, the original and the vector objects back into the row. In selection mode a
 * caller reads the chosen picture after accept, and the file choosers at the end can be replaced
 * through setter hooks.
 */
#include "frmTextAndMediaImages.h"

#include "frmTextAndMediaImageEdit.h"
#include "koTextAndMediaIntfUnit.h"
#include "koTextAndMediaResUnit.h"
#include "koTextAndMediaUnit.h"

#include <koApplicationServices.h>
#include <koButtons.h>
#include <koDBTreeList.h>
#include <koDataSet.h>
#include <koException.h>
#include <koGuard.h>
#include <koHeap.h>
#include <koDataSource.h>
#include <koFormHeader.h>
#include <koFileDialogs.h>
#include <koFormSaver.h>
#include <koToolBarKeys.h>
#include <koImage.h>
#include <koLoadable.h>
#include <koPanel.h>
#include <koPictureDecode.h>
#include <koProgramTitle.h>
#include <koProgressIntfUnit.h>
#include <koSplitter.h>
#include <koThumbnailCache.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Column names of the folder and picture tables; the SQL strings below name the same columns and
// tables directly.
const QString FieldID = QStringLiteral("ID");
const QString FieldNazev = QStringLiteral("Nazev");
const QString FieldImage = QStringLiteral("Image");
const QString FieldFolderID = QStringLiteral("FolderID");
const QString FieldParent = QStringLiteral("ParentFolderID");
const QString FieldOriginal = QStringLiteral("OriginalImage");
const QString FieldVectors = QStringLiteral("VectorData");

// A picture file larger than this is not taken into the library (a database row is no place for it).
constexpr qint64 MaxImportBytes = 64 * 1024 * 1024;
// Bound for the preview pane: the stored picture is decoded to fit within 480 × 480.
const QSize PreviewSize(480, 480);

QString tr8(const char *aText)
{
    return QString::fromUtf8(aText);
}

// Draws a thumbnail as the library shows it: the position above, the picture, the name on the info colour and
// the size at the foot.
class ThumbnailDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &) const override
    {
        const int line = aOption.fontMetrics.height() + 2;
        const QSize picture = TkoImageThumbnails::ThumbnailSize();
        return {picture.width() + 12, picture.height() + line * 3 + 12};
    }

    void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override
    {
        aPainter->save();
        // The cell is inset 2 pixels on each side so that neighbouring frames do not touch.
        const QRect cell = aOption.rect.adjusted(2, 2, -2, -2);
        const bool selected = aOption.state & QStyle::State_Selected;
        const QPalette &palette = aOption.palette;
        aPainter->fillRect(cell, selected ? palette.highlight() : palette.base());
        aPainter->setPen(selected ? palette.highlight().color().darker(130) : palette.mid().color());
        aPainter->drawRect(cell.adjusted(0, 0, -1, -1));
        const int line = aOption.fontMetrics.height() + 2;
        QRect text(cell.left() + 3, cell.top() + 2, cell.width() - 6, line);
        aPainter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        aPainter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, aIndex.data(TkoImageThumbnails::TopTextRole).toString());
        const QRect pictureBox(cell.left() + 4, text.bottom() + 2, cell.width() - 8,
                               TkoImageThumbnails::ThumbnailSize().height());
        const QImage picture = aIndex.data(Qt::DecorationRole).value<QImage>();
        if (!picture.isNull()) {
            // Scaled to fit the box with its aspect kept, then bounded by its own size so a small
            // picture is never enlarged. Example: 50 × 40 in a 200 × 100 box would scale to 125 ×
            // 100 and is kept at 50 × 40.
            const QSize shown = picture.size().scaled(pictureBox.size(), Qt::KeepAspectRatio).boundedTo(picture.size());
            // Centred in the picture box both ways.
            const QRect target(pictureBox.center() - QPoint(shown.width() / 2, shown.height() / 2), shown);
            aPainter->drawImage(target, picture);
        }
        const QRect name(cell.left() + 2, pictureBox.bottom() + 3, cell.width() - 4, line);
        aPainter->fillRect(name, palette.toolTipBase());
        aPainter->setPen(palette.toolTipText().color());
        // The name is cut with an ellipsis to the strip width less 4 pixels of padding.
        aPainter->drawText(name.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                           aOption.fontMetrics.elidedText(aIndex.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                          name.width() - 4));
        aPainter->setPen(selected ? palette.highlightedText().color() : palette.placeholderText().color());
        aPainter->drawText(QRect(cell.left(), name.bottom() + 1, cell.width(), line), Qt::AlignCenter,
                           aIndex.data(TkoImageThumbnails::InfoRole).toString());
        // Restores the pen and other painter state saved at the start, so the view's next item
        // paints unaffected.
        aPainter->restore();
    }
};

} // namespace

ThumbnailCache &koTextAndMediaThumbnails()
{
    // Without the module object the function-local cache is used instead, so callers always get a
    // usable reference.
    if (koTextAndMedia)
        return koTextAndMedia->Thumbnails();
    static ThumbnailCache orphan;
    return orphan;
}

// --- thumbnails ---

TkoImageThumbnails::TkoImageThumbnails(QWidget *aParent)
    : QListWidget(aParent)
{
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Uniform sizes hold because the delegate's size hint is the same for every item.
    setUniformItemSizes(true);
    setSpacing(4);
    setWordWrap(false);
    setItemDelegate(new ThumbnailDelegate(this));
}

int TkoImageThumbnails::SelectedID() const
{
    const QList<QListWidgetItem *> chosen = selectedItems();
    // With single selection the first selected item is the only one; -1 means nothing is selected.
    return chosen.isEmpty() ? -1 : chosen.first()->data(IDRole).toInt();
}

QListWidgetItem *TkoImageThumbnails::ItemOfID(int aID) const
{
    // Linear scan over all items; nullptr when no item carries that ID.
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(IDRole).toInt() == aID)
            return item(i);
    return nullptr;
}

void TkoImageThumbnails::mousePressEvent(QMouseEvent *aEvent)
{
    // A right click selects the thumbnail under it before its menu opens.
    if (aEvent->button() == Qt::RightButton) {
        if (QListWidgetItem *hit = itemAt(aEvent->position().toPoint()))
            setCurrentItem(hit);
    }
    QListWidget::mousePressEvent(aEvent);
}

void TkoImageThumbnails::contextMenuEvent(QContextMenuEvent *aEvent)
{
    // A right click on empty space opens no menu. Over a thumbnail the dialog gets the global
    // position at which to pop up popImage.
    if (itemAt(aEvent->pos()))
        emit ContextMenuAt(aEvent->globalPos());
}

// --- the library ---

TfrmTextAndMediaImages::TfrmTextAndMediaImages(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmTextAndMediaImages"));
    setWindowTitle(tr8(_STR_IL_Caption));
    m_formSaver = new TkoFormSaver(this);
    m_formSaver->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koTextAndMedia; };
    // Each data source is named, tied to the module and its table, and set with
    // SetAutoEdit(false); folders and pictures share this factory.
    const auto source = [this](const char *aName, const char *aTable) {
        auto *s = new TkoDataSource(this);
        s->setObjectName(QString::fromLatin1(aName));
        s->ModuleName = QStringLiteral("koTextAndMedia");
        s->TableName = QString::fromLatin1(aTable);
        s->SetAutoEdit(false);
        s->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koTextAndMedia; };
        return s;
    };
    srcFolders = source("srcFolders", "tamSznFolders");
    srcImages = source("srcImages", "tamSznImages");
    // CreateCommands must come first, because CreateLayout puts the actions on the tool bars by
    // looking them up by object name.
    CreateCommands();
    CreateLayout();
    // The folder and picture commands sit only on the tool bars.
    koLetTabReachToolBars(this);
    resize(900, 600);
    koFormLoaded(this);
    // The pictures are the detail of the folders, ordered by name within the folder.
    if (koAppServices && Images())
        koAppServices->SetMasterDataSourceRelation(Images(), srcFolders, QStringLiteral("idxFolderID"), FieldID);
    // Both scrolling and a data change can move the focused folder. FocusedFolderChanged itself
    // skips the reload when that folder is already shown.
    if (DataSet *folders = Folders()) {
        connect(folders, &DataSet::Scrolled, this, &TfrmTextAndMediaImages::FocusedFolderChanged);
        connect(folders, &DataSet::DataSetChanged, this, &TfrmTextAndMediaImages::FocusedFolderChanged);
    }
    koPlaceForm(this, m_formSaver);
    // Opened through the progress module, the window steps the bar that is up and closes it when shown.
    m_closesProgress = koTextAndMedia && koTextAndMedia->LibraryProgressOpen;
    if (m_closesProgress && koProgressIntf)
        koProgressIntf->StepIt(koTextAndMedia);
}

TfrmTextAndMediaImages::~TfrmTextAndMediaImages()
{
    // The views read the data sources: they go first.
    delete tlFolders;
    tlFolders = nullptr;
}

QAction *TfrmTextAndMediaImages::Command(const char *aName) const
{
    // Returns nullptr when no action carries the name, so names used here must match those given
    // in CreateCommands.
    return findChild<QAction *>(QString::fromLatin1(aName));
}

void TfrmTextAndMediaImages::CreateCommands()
{
    // A null slot leaves the action unconnected; actNewFolder and its two level actions are made
    // that way and wired separately.
    const auto add = [this](const char *aName, const char *aCaption, void (TfrmTextAndMediaImages::*aSlot)(),
                            QStyle::StandardPixmap aIcon) {
        auto *action = new QAction(style()->standardIcon(aIcon), tr8(aCaption), this);
        action->setObjectName(QString::fromLatin1(aName));
        addAction(action);
        if (aSlot)
            connect(action, &QAction::triggered, this, [this, aSlot] { koRunGuarded([this, aSlot] { (this->*aSlot)(); }); });
        return action;
    };
    QAction *newFolder = add("actNewFolder", _STR_IL_NewFolder, nullptr, QStyle::SP_FileDialogNewFolder);
    auto *levels = new QMenu(this);
    levels->setObjectName(QStringLiteral("popNewFolder"));
    QAction *same = add("actNewFolderSame", _STR_IL_SameLevel, nullptr, QStyle::SP_FileDialogNewFolder);
    QAction *child = add("actNewFolderChild", _STR_IL_ChildLevel, nullptr, QStyle::SP_FileDialogNewFolder);
    child->setToolTip(tr8(_STR_IL_ChildLevelHint));
    connect(same, &QAction::triggered, this, [this] { koRunGuarded([this] { NewFolder(false); }); });
    connect(child, &QAction::triggered, this, [this] { koRunGuarded([this] { NewFolder(true); }); });
    levels->addAction(same);
    levels->addAction(child);
    // actNewFolder only carries the menu; a new folder comes from one of its two entries.
    newFolder->setMenu(levels);
    add("actDeleteFolder", _STR_IL_DeleteFolder, &TfrmTextAndMediaImages::DeleteFolder, QStyle::SP_TrashIcon);
    add("actRenameFolder", _STR_IL_RenameFolder, &TfrmTextAndMediaImages::RenameFolder, QStyle::SP_FileDialogDetailedView);
    add("actImport", _STR_IL_Import, &TfrmTextAndMediaImages::ImportImages, QStyle::SP_DialogOpenButton)
        ->setToolTip(tr8(_STR_IL_ImportHint));
    add("actDeleteImage", _STR_IL_Delete, &TfrmTextAndMediaImages::DeleteImage, QStyle::SP_TrashIcon);
    add("actEditImage", _STR_IL_Edit, &TfrmTextAndMediaImages::EditImage, QStyle::SP_FileDialogContentsView);
    add("actRenameImage", _STR_IL_Rename, &TfrmTextAndMediaImages::RenameImage, QStyle::SP_FileDialogDetailedView);
    popImage = new QMenu(this);
    popImage->setObjectName(QStringLiteral("popImage"));
    // These are the same action objects as on the picture tool bar, so enabling them in
    // UpdateImageCommands covers both places.
    popImage->addActions({Command("actEditImage"), Command("actRenameImage"), Command("actDeleteImage")});
}

void TfrmTextAndMediaImages::CreateLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new TkoFormHeader(this);
    m_header->SetHeaderCaption(tr8(_STR_IL_Header));
    m_header->SetHeaderPicture(style()->standardIcon(QStyle::SP_DirIcon).pixmap(24, 24).toImage());
    layout->addWidget(m_header);

    m_folderBar = new QToolBar(tr8(_STR_IL_BarFolders), this);
    m_folderBar->setObjectName(QStringLiteral("barFolders"));
    m_folderBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_folderBar->addAction(Command("actNewFolder"));
    if (auto *button = qobject_cast<QToolButton *>(m_folderBar->widgetForAction(Command("actNewFolder"))))
        button->setPopupMode(QToolButton::InstantPopup);
    m_folderBar->addActions({Command("actDeleteFolder"), Command("actRenameFolder"), Command("actImport")});
    m_imageBar = new QToolBar(tr8(_STR_IL_BarImage), this);
    m_imageBar->setObjectName(QStringLiteral("barImage"));
    m_imageBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_imageBar->addActions({Command("actDeleteImage"), Command("actEditImage"), Command("actRenameImage")});
    layout->addWidget(m_folderBar);

    m_splitter = new TkoSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splImages"));
    m_splitter->AutoLoadSavePosition = true;
    m_splitter->SetFormSaver(m_formSaver);
    layout->addWidget(m_splitter, 1);

    m_leftSplitter = new TkoSplitter(Qt::Vertical, m_splitter);
    m_leftSplitter->setObjectName(QStringLiteral("splFolders"));
    m_leftSplitter->AutoLoadSavePosition = true;
    m_leftSplitter->SetFormSaver(m_formSaver);
    tlFolders = new TkoDBTreeList(m_leftSplitter);
    tlFolders->setObjectName(QStringLiteral("tlFolders"));
    tlFolders->SetFormSaver(m_formSaver);
    tlFolders->SetKeyField(FieldID);
    tlFolders->SetParentField(FieldParent);
    // -1 marks top-level folders; NewFolder and DefaultFolderID store -1 as the parent for them.
    tlFolders->SetRootValue(-1);
    // One column, the folder's name, sorted and searched by typing.
    const int nazev = tlFolders->ColumnCount();
    tlFolders->AddColumn(GridColumn(QStringLiteral("colNazev"), FieldNazev, tr8(_STR_IL_FolderColumn)));
    tlFolders->SetSortKeys({{nazev, Qt::AscendingOrder}});
    tlFolders->SetIncSearchColumn(nazev);
    tlFolders->SetDataSource(srcFolders);
    // Names change only through actRenameFolder, never by editing in the tree itself.
    tlFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlFolders->SetColumnAutoWidth(true);
    dtImagePreview = new TkoImage(m_leftSplitter);
    dtImagePreview->setObjectName(QStringLiteral("dtImagePreview"));
    dtImagePreview->SetShowButtons(false);
    dtImagePreview->SetReadOnly(true);
    dtImagePreview->UseInternalPopupMenu = false;
    dtImagePreview->setMinimumHeight(120);
    m_leftSplitter->addWidget(tlFolders);
    m_leftSplitter->addWidget(dtImagePreview);
    m_leftSplitter->setStretchFactor(0, 3);
    m_leftSplitter->setStretchFactor(1, 2);

    // The picture commands stand over the thumbnails they act on.
    auto *right = new QWidget(m_splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    // The picture bar, made with the dialog as parent, is moved into the right pane so it sits
    // above the thumbnails.
    m_imageBar->setParent(right);
    rightLayout->addWidget(m_imageBar);
    ImageEnMView = new TkoImageThumbnails(right);
    ImageEnMView->setObjectName(QStringLiteral("ImageEnMView"));
    rightLayout->addWidget(ImageEnMView, 1);
    m_splitter->addWidget(m_leftSplitter);
    m_splitter->addWidget(right);
    m_splitter->SetPosition(260);
    connect(ImageEnMView, &QListWidget::itemSelectionChanged, this,
            [this] { koRunGuarded([this] { SelectionChanged(); }); });
    connect(ImageEnMView, &TkoImageThumbnails::ContextMenuAt, this, [this](const QPoint &aAt) { popImage->popup(aAt); });
    // A double click picks a picture only in selection mode; in plain library use it does nothing.
    connect(ImageEnMView, &QListWidget::itemDoubleClicked, this, [this] {
        if (pnlSelect->isVisible())
            accept();
    });

    pnlSelect = new TkoPanel(this);
    pnlSelect->setObjectName(QStringLiteral("pnlSelect"));
    auto *buttons = new QHBoxLayout(pnlSelect);
    buttons->setContentsMargins(8, 6, 8, 8);
    buttons->addStretch(1);
    btnOK = new TkoButton(tr8(_STR_TAM_OK), pnlSelect);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setToolTip(tr8(_STR_TAM_OKHint));
    btnCancel = new TkoButton(tr8(_STR_TAM_Cancel), pnlSelect);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ctrl+Return and keypad Ctrl+Enter accept only while the select panel is shown.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] {
            if (pnlSelect->isVisible())
                accept();
        });
    // Hidden until ActivateSelectionMode, which is what turns the library into a picker.
    pnlSelect->hide();
    layout->addWidget(pnlSelect);
}

void TfrmTextAndMediaImages::ShowError(const QString &aText)
{
    ShowMsgDlg(koProgramTitle(), aText, mtError, {mbOK});
}

DataSet *TfrmTextAndMediaImages::Folders() const
{
    return srcFolders ? srcFolders->GetDataSet() : nullptr;
}

DataSet *TfrmTextAndMediaImages::Images() const
{
    return srcImages ? srcImages->GetDataSet() : nullptr;
}

int32_t TfrmTextAndMediaImages::FocusedFolderID() const
{
    DataSet *folders = Folders();
    // Returns -1 when the data set is missing, closed or has no folders; UpdateImageCommands and
    // DefaultFolderID take that as no folder.
    if (!folders || !folders->Active() || folders->IsEmpty())
        return -1;
    return folders->FieldByName(FieldID)->AsInteger();
}

void TfrmTextAndMediaImages::ActivateSelectionMode()
{
    pnlSelect->show();
    // OK becomes the default button, so Enter picks the selected picture.
    btnOK->setDefault(true);
}

void TfrmTextAndMediaImages::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // Only the first showing loads; hiding and showing again keeps the grid as it was.
    if (m_shown)
        return;
    m_shown = true;
    // The tree is expanded and the grid filled here rather than in the constructor, so the first
    // load happens once the window is up.
    tlFolders->expandAll();
    koRunGuarded([this] {
        ReloadImages();
        UpdateImageCommands();
    });
    if (m_closesProgress && koProgressIntf)
        koProgressIntf->Close(koTextAndMedia);
    // Cleared so the progress bar is closed only once.
    m_closesProgress = false;
}

void TfrmTextAndMediaImages::FocusedFolderChanged()
{
    // Before the first showing, showEvent does the load. Afterwards m_shownFolder stops reloads
    // for signals that leave the same folder focused.
    if (!m_shown || FocusedFolderID() == m_shownFolder)
        return;
    koRunGuarded([this] {
        ReloadImages();
        UpdateImageCommands();
    });
}

void TfrmTextAndMediaImages::ReloadImages()
{
    DataSet *images = Images();
    // Set first, so FocusedFolderChanged compares against the folder now being loaded even if the
    // load stops part way.
    m_shownFolder = FocusedFolderID();
    const int count = images && images->Active() ? images->RecordCount() : 0;
    // The bar is sized count + 2 steps; one step is taken after clearing and one per picture row.
    TkoProgressScope progress(koTextAndMedia, tr8(_STR_WAIT_ReloadingImages), count + 2);
    dtImagePreview->hide();
    // Clearing the list would emit itemSelectionChanged, which decodes a preview and updates
    // commands. The blocker holds that back until the grid is refilled.
    const QSignalBlocker quiet(ImageEnMView);
    ImageEnMView->clear();
    dtImagePreview->SetPicture(QImage());
    progress.Step();
    // An empty folder, or a picture table that is missing or closed, leaves an empty grid and a
    // blank preview.
    if (count == 0) {
        dtImagePreview->show();
        return;
    }
    // The stored size of each picture tells a thumbnail kept from before from a picture changed meanwhile,
    // without reading the pictures themselves.
    QHash<int, qint64> sizes;
    if (koAppServices) {
        // One query for the whole folder, ordered by ID, whatever the number of pictures.
        const auto rows = koAppServices->QueryOpen(
            koTextAndMedia,
            QStringLiteral("SELECT ID, LENGTH(Image) AS ImageSize FROM tamSznImages WHERE FolderID = ? ORDER BY ID"),
            QVariantList{m_shownFolder});
        if (rows) {
            Field *id = rows->FieldByName(FieldID);
            Field *size = rows->FieldByName(QStringLiteral("ImageSize"));
            for (rows->First(); !rows->Eof(); rows->Next())
                sizes.insert(id->AsInteger(), size->IsNull() ? 0 : size->AsVariant().toLongLong());
        }
    }
    ThumbnailCache &cache = koTextAndMediaThumbnails();
    const int idField = images->FieldIndex(FieldID);
    const int nameField = images->FieldIndex(FieldNazev);
    QList<QListWidgetItem *> items;
    for (int row = 0; row < count; ++row) {
        const int id = images->ValueAt(row, idField).toInt();
        // A picture missing from the length query gets -1 and is always decoded, never looked up
        // in the cache.
        const qint64 size = sizes.value(id, -1);
        const ThumbnailCache::Entry *entry = size >= 0 ? cache.find(id, size) : nullptr;
        ThumbnailCache::Entry decoded;
        if (!entry) {
            // On a miss the bytes are fetched and decoded. The cache keeps the thumbnail under the
            // ID and the byte count, which the next reload compares with the stored length.
            const QByteArray bytes = ImageBytes(id);
            decoded.thumbnail = decodeThumbnail(bytes, TkoImageThumbnails::ThumbnailSize(), &decoded.info);
            cache.insert(id, bytes.size(), decoded);
            // entry points into the loop-local decoded, so it is used only within this pass of the
            // loop.
            entry = &decoded;
        }
        progress.Step();
        // A picture that cannot be decoded gets no thumbnail; its row stays.
        if (entry->thumbnail.isNull())
            continue;
        auto *item = new QListWidgetItem;
        const QString name = images->ValueAt(row, nameField).toString();
        item->setData(TkoImageThumbnails::IDRole, id);
        // The position is the count of items kept so far, so numbering has no gaps when a picture
        // is skipped. With the second of three pictures undecodable, the other two show 0 and 1.
        item->setData(TkoImageThumbnails::TopTextRole, QString::number(items.size()));
        item->setData(Qt::DisplayRole, name);
        item->setData(Qt::ToolTipRole, name);
        item->setData(Qt::DecorationRole, entry->thumbnail);
        item->setData(TkoImageThumbnails::InfoRole, tr8(_STR_IL_InfoText)
                                                        .arg(entry->info.size.width())
                                                        .arg(entry->info.size.height())
                                                        .arg(entry->info.bitsPerPixel));
        items.append(item);
    }
    for (QListWidgetItem *item : std::as_const(items))
        ImageEnMView->addItem(item);
    dtImagePreview->show();
    // The pictures were read and freed one by one: their memory goes back to the system, not to the window.
    koReturnFreeMemory();
}

QByteArray TfrmTextAndMediaImages::ImageBytes(int32_t aID) const
{
    // Read past the table of the window, which would keep the pictures it has read (up to its cache's size).
    const auto row = koAppServices ? koAppServices->QueryOpen(koTextAndMedia,
                                                              QStringLiteral("SELECT Image FROM tamSznImages WHERE ID = ?"),
                                                              QVariantList{aID})
                                   : nullptr;
    if (!row || row->IsEmpty())
        return {};
    // Empty when there is no services object or no row with that ID.
    return row->FieldByName(FieldImage)->AsBytes();
}

bool TfrmTextAndMediaImages::LocateImage(int32_t aID)
{
    // A negative ID, as SelectedID gives with nothing selected, fails without moving the data set.
    return aID >= 0 && srcImages->LocateRecord(aID);
}

void TfrmTextAndMediaImages::SelectionChanged()
{
    const int id = ImageEnMView->SelectedID();
    // The preview is decoded from the full stored bytes at each selection change, not taken from
    // the thumbnail.
    if (id >= 0 && LocateImage(id))
        dtImagePreview->SetPicture(decodeThumbnail(ImageBytes(id), PreviewSize));
    else
        dtImagePreview->SetPicture(QImage());
    UpdateImageCommands();
}

void TfrmTextAndMediaImages::UpdateImageCommands()
{
    const bool selected = ImageEnMView->SelectedID() >= 0;
    for (const char *name : {"actDeleteImage", "actEditImage", "actRenameImage"})
        Command(name)->setEnabled(selected);
    // Folder commands depend on a focused folder, not on the selected picture.
    const bool folder = FocusedFolderID() >= 0;
    Command("actDeleteFolder")->setEnabled(folder);
    Command("actRenameFolder")->setEnabled(folder);
}

void TfrmTextAndMediaImages::NewFolder(bool aChild)
{
    DataSet *folders = Folders();
    if (!folders)
        return;
    // An empty answer makes no folder.
    const QString name = koTextAndMediaIntf->TextEdit(koTextAndMedia, tr8(_STR_EditFolderNazev), QString());
    if (name.isEmpty())
        return;
    int32_t parent = -1;
    // With no folders the new one is top-level. Otherwise a child takes the focused folder's ID as
    // parent, and a sibling takes the focused folder's parent.
    if (!folders->IsEmpty())
        parent = aChild ? folders->FieldByName(FieldID)->AsInteger() : folders->FieldByName(FieldParent)->AsInteger();
    folders->Append();
    // Names are cut to 150 characters, here and in every rename.
    folders->FieldByName(FieldNazev)->SetAsString(name.left(150));
    folders->FieldByName(FieldParent)->SetAsInteger(parent);
    folders->Post();
    // Expanded again so the new folder is visible wherever it went.
    tlFolders->expandAll();
}

void TfrmTextAndMediaImages::RenameFolder()
{
    DataSet *folders = Folders();
    if (!folders || folders->IsEmpty())
        return;
    const QString current = folders->FieldByName(FieldNazev)->AsString();
    const QString name = koTextAndMediaIntf->TextEdit(koTextAndMedia, tr8(_STR_EditFolderNazev), current);
    // An empty or unchanged name writes nothing.
    if (name.isEmpty() || name == current)
        return;
    folders->Edit();
    folders->FieldByName(FieldNazev)->SetAsString(name.left(150));
    folders->Post();
}

void TfrmTextAndMediaImages::DeleteFolder()
{
    DataSet *folders = Folders();
    if (!folders || folders->IsEmpty())
        return;
    const int32_t id = folders->FieldByName(FieldID)->AsInteger();
    const int32_t parent = folders->FieldByName(FieldParent)->AsInteger();
    const auto children = koAppServices->QueryOpen(
        koTextAndMedia, QStringLiteral("SELECT COUNT(*) AS Pocet FROM tamSznFolders WHERE ParentFolderID = ?"),
        QVariantList{id});
    // A folder that has subfolders is not deleted; only an informational message appears.
    if (children && children->FieldByName(QStringLiteral("Pocet"))->AsInteger() > 0) {
        ShowMsgDlg(koProgramTitle(), tr8(_STR_FolderHasChildren), mtInformation, {mbOK});
        return;
    }
    if (ShowMsgDlg(koProgramTitle(), tr8(_STR_DeleteFolder), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // Worked out before anything is deleted, while the folder is still among its siblings.
    const int32_t focusAfter = FolderToFocusAfterDelete(id, parent);
    koAppServices->TransactionStart();
    try {
        // The folder's pictures are deleted in the same transaction as the folder row.
        koAppServices->QueryExec(koTextAndMedia, QStringLiteral("DELETE FROM tamSznImages WHERE FolderID = ?"),
                                 QVariantList{id});
        // The folder record is located by ID because Delete acts on the current record. If it is
        // not found, the exception rolls back the picture delete too.
        if (!srcFolders->LocateRecord(id))
            throw koException(tr8(_STR_DeleteFolder));
        folders->Delete();
        koAppServices->TransactionCommit();
    } catch (const std::exception &error) {
        koAppServices->TransactionRollback();
        // After a rollback both data sets are refreshed so they show the rows the database still
        // has.
        folders->Refresh();
        if (Images())
            Images()->Refresh();
        ShowMsg(koProgramTitle(), QString::fromUtf8(error.what()));
        return;
    }
    if (Images())
        Images()->Refresh();
    if (focusAfter >= 0)
        srcFolders->LocateRecord(focusAfter);
    // Called directly to reload the grid for whatever folder is now focused; it does nothing if
    // that folder is the one already shown.
    FocusedFolderChanged();
}

int32_t TfrmTextAndMediaImages::FolderToFocusAfterDelete(int32_t aID, int32_t aParent) const
{
    // The siblings in the order the tree shows them: the next one, else the previous one, else the parent.
    DataSet *folders = Folders();
    const int idField = folders->FieldIndex(FieldID);
    const int nameField = folders->FieldIndex(FieldNazev);
    const int parentField = folders->FieldIndex(FieldParent);
    QList<std::pair<QString, int32_t>> siblings;
    for (int row = 0; row < folders->RecordCount(); ++row)
        if (folders->ValueAt(row, parentField).toInt() == aParent)
            siblings.append({folders->ValueAt(row, nameField).toString(), folders->ValueAt(row, idField).toInt()});
    // Sorted by name in locale order; the stable sort keeps table order among equal names.
    std::stable_sort(siblings.begin(), siblings.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    // Example: with siblings A, B and C, deleting B gives C and deleting C gives B. A folder with
    // no siblings gives aParent, which is -1 for a top-level one.
    const qsizetype at = std::find_if(siblings.cbegin(), siblings.cend(), [aID](const auto &s) { return s.second == aID; })
                         - siblings.cbegin();
    if (at + 1 < siblings.size())
        return siblings[at + 1].second;
    // If aID is not among the siblings, at equals their count and the last sibling is chosen.
    if (at > 0 && at <= siblings.size())
        return siblings[at - 1].second;
    return aParent;
}

int32_t TfrmTextAndMediaImages::DefaultFolderID()
{
    const int32_t focused = FocusedFolderID();
    if (focused >= 0)
        return focused;
    DataSet *folders = Folders();
    // Without any folder the pictures go into a new top-level folder that the tree shows.
    folders->Append();
    folders->FieldByName(FieldNazev)->SetAsString(tr8(_STR_IL_DefaultFolder));
    folders->FieldByName(FieldParent)->SetAsInteger(-1);
    folders->Post();
    // The ID is read from the record just posted.
    return folders->FieldByName(FieldID)->AsInteger();
}

void TfrmTextAndMediaImages::ImportImages()
{
    // An empty list imports nothing.
    const QStringList files = koChooseImportPictures(this);
    if (!files.isEmpty())
        ImportFiles(files);
}

void TfrmTextAndMediaImages::ImportFiles(const QStringList &aFileNames)
{
    DataSet *images = Images();
    if (!images || !Folders())
        return;
    // Chosen once for the whole batch, before any file is read, so all pictures land in one
    // folder.
    const int32_t folder = DefaultFolderID();
    QStringList refused;
    for (const QString &fileName : aFileNames) {
        const QString name = QFileInfo(fileName).fileName();
        QFile file(fileName);
        // Each failing file is noted and skipped while the others still go in; all reasons appear
        // in one message at the end.
        if (!file.open(QIODevice::ReadOnly)) {
            refused.append(tr8(_STR_IL_FileNotRead).arg(name));
            continue;
        }
        if (file.size() > MaxImportBytes) {
            // MaxImportBytes / (1024 * 1024) gives the limit in megabytes for the message, 64.
            refused.append(tr8(_STR_IL_FileTooLarge).arg(name).arg(MaxImportBytes / (1024 * 1024)));
            continue;
        }
        const QByteArray bytes = file.readAll();
        bool known = false;
        // An empty result means the picture can be taken. known tells whether the format was
        // recognised, which picks the message.
        const QString problem = pictureProblem(bytes, &known);
        if (!problem.isEmpty()) {
            // A picture of a known format says why it can't be taken (too large, a drawing reading files).
            refused.append(known ? tr8(_STR_IL_Refused).arg(name, problem) : tr8(_STR_IL_NotAPicture).arg(name));
            continue;
        }
        // Each accepted file becomes one row, posted on its own.
        images->Append();
        images->FieldByName(FieldNazev)->SetAsString(name.left(150));
        images->FieldByName(QStringLiteral("DefaultWidth"))->SetAsInteger(300);
        images->FieldByName(QStringLiteral("DefaultHeight"))->SetAsInteger(200);
        images->FieldByName(QStringLiteral("Popis"))->SetAsString(QString());
        images->FieldByName(FieldFolderID)->SetAsInteger(folder);
        images->FieldByName(FieldImage)->SetAsBytes(bytes);
        images->Post();
    }
    // One reload after the batch shows the new pictures with their thumbnails.
    ReloadImages();
    UpdateImageCommands();
    if (!refused.isEmpty())
        ShowMsgDlg(koProgramTitle(), refused.join(u'\n'), mtWarning, {mbOK});
}

void TfrmTextAndMediaImages::RenameImage()
{
    const int id = ImageEnMView->SelectedID();
    if (!LocateImage(id))
        return;
    DataSet *images = Images();
    const QString current = images->FieldByName(FieldNazev)->AsString();
    const QString name = koTextAndMediaIntf->TextEdit(koTextAndMedia, tr8(_STR_EditImageNazev), current);
    // Located again after the dialog, so the Edit below acts on this picture's row.
    if (name.isEmpty() || name == current || !LocateImage(id))
        return;
    images->Edit();
    images->FieldByName(FieldNazev)->SetAsString(name.left(150));
    images->Post();
    // Only the item's text changes; no reload is needed.
    if (QListWidgetItem *item = ImageEnMView->ItemOfID(id)) {
        item->setData(Qt::DisplayRole, name.left(150));
        item->setData(Qt::ToolTipRole, name.left(150));
    }
}

void TfrmTextAndMediaImages::DeleteImage()
{
    const int id = ImageEnMView->SelectedID();
    if (id < 0)
        return;
    if (ShowMsgDlg(koProgramTitle(), tr8(_STR_IL_DeleteImage), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // Located after the question, right before Delete, which acts on the current row.
    if (!LocateImage(id))
        return;
    Images()->Delete();
    // The cache entry goes too, so the cache keeps no thumbnail for a deleted picture.
    koTextAndMediaThumbnails().remove(id);
    const int at = ImageEnMView->row(ImageEnMView->ItemOfID(id));
    delete ImageEnMView->takeItem(at);
    // Positions are renumbered from 0, the same numbering ReloadImages gives.
    for (int i = 0; i < ImageEnMView->count(); ++i)
        ImageEnMView->item(i)->setData(TkoImageThumbnails::TopTextRole, QString::number(i));
    if (ImageEnMView->count() > 0)
        ImageEnMView->setCurrentRow(qMin(at, ImageEnMView->count() - 1));
    // Refreshes preview and commands for the new selection, also when the list became empty.
    SelectionChanged();
}

void TfrmTextAndMediaImages::EditImage()
{
    const int id = ImageEnMView->SelectedID();
    if (!LocateImage(id))
        return;
    DataSet *images = Images();
    const QString name = images->FieldByName(FieldNazev)->AsString();
    // The editor always starts from the picture as imported, with the objects drawn over it so far.
    const bool firstEdit = images->FieldByName(FieldOriginal)->IsNull()
                           || images->FieldByName(FieldOriginal)->AsBytes().isEmpty();
    // On a first edit (OriginalImage null or empty), Image still holds the imported picture and is
    // taken as the original.
    const QByteArray original = firstEdit ? images->FieldByName(FieldImage)->AsBytes()
                                          : images->FieldByName(FieldOriginal)->AsBytes();
    QString error;
    const QImage background = decodePicture(original, &error);
    // A picture that cannot be decoded opens no editor.
    if (background.isNull()) {
        ShowError(tr8(_STR_IL_NotDecoded).arg(name, error));
        return;
    }
    // The editor has no parent and is freed when this method returns, accepted or not.
    const auto editor = std::make_unique<TfrmTextAndMediaImageEdit>();
    editor->SetBackgroudBitmap(background);
    // Objects drawn in earlier edits come back as editable objects, not burned into the
    // background.
    editor->LoadVectorsFromStream(images->FieldByName(FieldVectors)->AsBytes());
    // Also returns when the picture can no longer be located after the editor closes, so nothing
    // is written to another row.
    if (editor->exec() != QDialog::Accepted || !LocateImage(id))
        return;
    const QImage edited = editor->GetEdittedBitmap();
    const QByteArray png = encodePng(edited);
    // One write of the row: nothing of it changes when the editor is cancelled.
    images->Edit();
    // The original is stored only on the first edit; later edits keep it and replace only the
    // vectors and the flattened PNG.
    if (firstEdit)
        images->FieldByName(FieldOriginal)->SetAsBytes(original);
    images->FieldByName(FieldVectors)->SetAsBytes(editor->SaveVectorsToStream());
    images->FieldByName(FieldImage)->SetAsBytes(png);
    images->Post();
    ThumbnailCache::Entry entry;
    entry.thumbnail = decodeThumbnail(png, TkoImageThumbnails::ThumbnailSize(), &entry.info);
    // The cache entry is keyed by the PNG's byte count, the data Image now holds.
    koTextAndMediaThumbnails().insert(id, png.size(), entry);
    if (QListWidgetItem *item = ImageEnMView->ItemOfID(id)) {
        item->setData(Qt::DecorationRole, entry.thumbnail);
        item->setData(TkoImageThumbnails::InfoRole, tr8(_STR_IL_InfoText)
                                                        .arg(entry.info.size.width())
                                                        .arg(entry.info.size.height())
                                                        .arg(entry.info.bitsPerPixel));
    }
    // The preview is scaled from the edited image in memory, not decoded from the stored PNG.
    dtImagePreview->SetPicture(edited.scaled(PreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QByteArray TfrmTextAndMediaImages::SelectedImageBytes()
{
    const int id = ImageEnMView->SelectedID();
    if (!LocateImage(id))
        return {};
    // Empty when nothing is selected or the row cannot be located.
    return Images()->FieldByName(FieldImage)->AsBytes();
}

bool TfrmTextAndMediaImages::AssignSelectedTo(QImage &aBitmap)
{
    const QImage picture = decodePicture(SelectedImageBytes());
    // On failure aBitmap is left as it was.
    if (picture.isNull())
        return false;
    aBitmap = picture;
    return true;
}

// --- file choices ---

namespace {

TkoFilesChooser &importChooser()
{
    // Function-local static; while it holds no callable the built-in dialog is used.
    static TkoFilesChooser current;
    return current;
}

TkoVectorFileChooser &vectorChooser()
{
    static TkoVectorFileChooser current;
    return current;
}

} // namespace

QStringList koChooseImportPictures(QWidget *aParent)
{
    // A chooser set through koSetImportPicturesChooser replaces the dialog.
    if (importChooser())
        return importChooser()(aParent);
    QStringList patterns;
    // The filter has one pattern per format Qt can read, such as *.png, joined by spaces.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    QFileDialog dialog(aParent, tr8(_STR_IL_ImportHint));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(tr8(_STR_IL_ImportFilter).arg(patterns.join(u' ')));
    if (koExecFileDialog(dialog, QStringLiteral("Obrazky")) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

TkoFilesChooser koSetImportPicturesChooser(TkoFilesChooser aChooser)
{
    // Returns the chooser it replaces, so a caller can put it back later; setting an empty one
    // brings back the built-in dialog.
    TkoFilesChooser previous = std::move(importChooser());
    importChooser() = std::move(aChooser);
    return previous;
}

QString koChooseVectorFile(QWidget *aParent, bool aSave)
{
    // A chooser set through koSetVectorFileChooser replaces both file dialogs and the extension
    // handling below.
    if (vectorChooser())
        return vectorChooser()(aParent, aSave);
    const QString filter = tr8(_STR_IE_VectorFilter);
    if (!aSave)
        return koGetOpenFileName(aParent, QStringLiteral("VektoroveObjekty"), tr8(_STR_IE_Open), filter);
    QString file = koGetSaveFileName(aParent, QStringLiteral("VektoroveObjekty"), tr8(_STR_IE_SaveAs), filter);
    const QString extension = QStringLiteral(".") + tr8(_STR_IE_VectorExt);
    // The extension is appended only when the name does not already end with it in any letter
    // case, so a name ending in capitals is kept.
    if (!file.isEmpty() && !file.endsWith(extension, Qt::CaseInsensitive))
        file += extension;
    return file;
}

TkoVectorFileChooser koSetVectorFileChooser(TkoVectorFileChooser aChooser)
{
    // Same exchange as for the import chooser: the previous chooser is returned for restoring.
    TkoVectorFileChooser previous = std::move(vectorChooser());
    vectorChooser() = std::move(aChooser);
    return previous;
}
