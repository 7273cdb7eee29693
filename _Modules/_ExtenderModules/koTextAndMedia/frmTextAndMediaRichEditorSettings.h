#pragma once

#include <QDialog>

class QFontComboBox;
class TkoButton;

// The rich-text editor's settings: the font the "Vložit symbol" dialog opens in, kept in the value store
// ("InsertSymbolDefaultFontName", under the text and media module). Shown it loads the value; "&OK" saves it.
class TfrmTextAndMediaRichEditorSettings : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTextAndMediaRichEditorSettings(QWidget *aParent = nullptr);
    QFontComboBox *dtInsertSymbolDefaultFontName() const { return m_fontName; }
    TkoButton *OKButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    void Save();

    QFontComboBox *m_fontName;
    TkoButton *m_ok;
};
