#pragma once

#include <koCallArgs.h>
#include <koModuleKinds.h>

#include <memory>

class QKeyEvent;
class ThumbnailCache;

// Esc without a modifier: the editor windows ask before it throws their changes away.
bool koIsPlainEscape(const QKeyEvent &aEvent);

// The text and media module: the modal editors of a line of text, a date and an integer for other modules,
// the image library and the rich-text editor.
class TkoTextAndMedia : public TkoExtenderModule
{
    Q_OBJECT

public:
    TkoTextAndMedia();
    ~TkoTextAndMedia() override;
    static const TkoModuleClass &StaticModuleClass();

    void koTextAndMediaShowImageLibraryExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koTextAndMediaEditTextExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, QString &aResult);
    void koTextAndMediaDateEditExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, QString &aResult);
    void koTextAndMediaIntegerEditExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, int32_t &aResult);
    // True exactly when a picture was assigned to the bitmap.
    void koTextAndMediaLoadBitmapFromAlbumExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, bool &aResult);

    // The thumbnails of the image library decoded so far (for the module's life).
    ThumbnailCache &Thumbnails() { return *m_thumbnails; }
    // Set while the image library is being opened through the progress module (its window closes the bar).
    bool LibraryProgressOpen = false;

private:
    std::unique_ptr<ThumbnailCache> m_thumbnails;
};

// The module object while it exists.
extern TkoTextAndMedia *koTextAndMedia;
