#pragma once

#include <koCallArgs.h>
#include <koModuleKinds.h>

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
};

// The module object while it exists.
extern TkoTextAndMedia *koTextAndMedia;
