#pragma once

#include <koRichMemoEditor.h>

#include <QDialog>
#include <QHash>

class QAction;
class QColor;
class QComboBox;
class QFontComboBox;
class QLabel;
class QMainWindow;
class QMenu;
class QTextCharFormat;
class QTextCursor;
class QTextEdit;
class QToolBar;
class TkoFormHeader;
class TkoFormSaver;

// The full rich-text editor window that the text and media module registers for the rich memos: a menu bar and
// tool bars over the text, "&OK" and "&Storno" below it. Every command is an action named "act..." (the
// tests and the bar layout find them by name); formatting acts on the selection or, without one, on the
// attributes the next typed text gets. Modal windows it opens go through koRunRichEditorDialog.
//
// Esc alone closes the window like "&Storno", but asks first (Yes/No) when the text was changed; Ctrl+Esc
// cancels without asking. "&OK" keeps the window open, saying why, while the text is too large to be stored.
//
// The layout of the tool bars is kept under the form saver's key, value "dxBarManager": read when the window
// is shown, written when it is closed.
class TfrmTextAndMediaRichEditor : public QDialog, public IkoRichMemoEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoRichMemoEditor)

public:
    explicit TfrmTextAndMediaRichEditor(QWidget *aParent = nullptr);
    ~TfrmTextAndMediaRichEditor() override;

    int GetCPPosition() const override;
    void SetCPPosition(int aPosition) override;
    QByteArray GetAsString() const override;
    QString GetDefaultFontName() const override;
    int GetDefaultFontSize() const override;
    void SetAsString(const QByteArray &aRtf) override;
    void SetDefaultFontName(const QString &aFontName) override;
    void SetDefaultFontSize(int aFontSize) override;

    QTextEdit *WPRichText() const { return m_editor; }
    QMainWindow *BarManager() const { return m_bars; }
    // The action of that name ("actBold", ...), or null.
    QAction *Action(const QString &aName) const { return m_actions.value(aName); }
    QFontComboBox *FontNameCombo() const { return m_fontName; }
    QComboBox *FontSizeCombo() const { return m_fontSize; }
    QLabel *ZoomLabel() const { return m_zoomLabel; }
    int Zoom() const { return m_zoom; }
    // The picture pop-up of the last right click on a picture (its actions "actFloating" and "actInLine").
    QMenu *PictureMenu() const { return m_pictureMenu; }
    // The picture the pop-up acts on: its position in the text, or -1.
    int CurrentTextObject() const { return m_currentObject; }
    // What a right click at that text position does: makes the picture there current and sets the pop-up's
    // checks; false (and no current picture) when there is none. The pop-up itself is shown by the click.
    bool PreparePictureMenu(int aPosition);

    void done(int aResult) override;

protected:
    void showEvent(QShowEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    QAction *AddAction(const char *aName, const char *aCaption, const QKeySequence &aKeys = {}, bool aCheckable = false);
    void BuildActions();
    void BuildMenus();
    void BuildToolBars();
    void Connect(const char *aName, void (TfrmTextAndMediaRichEditor::*aSlot)());

    void MergeFormat(const QTextCharFormat &aFormat);
    void ShowCurrentFormat();
    void ShowColor(QAction *aAction, const QColor &aColor);
    void ApplyFontName();
    void ApplyFontSize();
    void SetZoom(int aZoom);

    void FileNew();
    void FileOpen();
    void FileSave();
    void FilePrint();
    void FilePrintPreview();
    void ToggleBold();
    void ToggleItalic();
    void ToggleUnderline();
    void ToggleStrike();
    void ToggleSubscript();
    void ToggleSuperscript();
    void ChooseTextColor();
    void ChooseBackColor();
    void ChooseParagraphColor();
    void AlignLeft();
    void AlignCenter();
    void AlignRight();
    void AlignJustify();
    void ToggleBullets();
    void ToggleNumbering();
    void SetListStyle(int aStyle);
    void IndentLess();
    void IndentMore();
    void ChangeIndent(int aDelta);
    void ChooseFont();
    void SetCentralEuropean();
    void ParagraphDialog();
    void BulletsDialog();
    void InsertSymbol();
    void InsertPictureFromFile();
    void InsertPictureFromLibrary();
    void InsertShape();
    void EditLink();
    void ShowRtfCode();
    void ZoomIn();
    void ZoomOut();
    void ToggleFormattingMarks();
    void ToggleGrid();
    void EditorSettings();
    void CreateTable();
    void TableSettings();
    void TableCommand(bool (*aCommand)(QTextCursor &));
    void TableBorders(bool aShown);
    void PictureFloating();
    void PictureInLine();
    void LoadBarLayout();
    void SaveBarLayout();
    void ShowMessage(const QString &aText);

    TkoFormHeader *m_header;
    QMainWindow *m_bars;
    QTextEdit *m_editor;
    TkoFormSaver *m_saver;
    QHash<QString, QAction *> m_actions;
    QFontComboBox *m_fontName = nullptr;
    QComboBox *m_fontSize = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QMenu *m_pictureMenu = nullptr;
    int m_zoom = 100;
    int m_currentObject = -1;
    // Set while the tool bar's combos show the attributes at the caret, so that they are not applied back.
    bool m_updating = false;
    bool m_gridShown = true;
};
