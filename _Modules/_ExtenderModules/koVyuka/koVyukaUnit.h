#pragma once

#include "koVyukaIntfUnit.h"

#include <koCallArgs.h>
#include <koModuleKinds.h>

#include <memory>

class TkoVyukaStyleRepository;
struct TkoVyukaStyle;

// The teaching module: its 21 tables, the five windows the client offers (thematic units, teaching materials,
// printing of variations, examination, results) and the two functions its own forms call by name, the
// cascading delete and the opening of an attached file.
class KOVYUKA_INTF TkoVyuka : public TkoExtenderModule
{
    Q_OBJECT

public:
    TkoVyuka();
    ~TkoVyuka() override;
    static const TkoModuleClass &StaticModuleClass();

    void koVyukaShowTemCelkyExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koVyukaShowVyukMatExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koVyukaShowTiskVariaciExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koVyukaShowZkouseniVariaciExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koVyukaShowVysledkyExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koVyukaDeleteRecordsExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koVyukaExecuteTemFilesExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);

    // The content style of a chapter title with the chapter's font settings: the first style of the
    // repository that matches, or a new one made from stlVMItemsContent (kept for the module's lifetime).
    const TkoVyukaStyle *FindOrCreateStyle(int aSize, bool aBold, bool aItalic, bool aUnderline);
    TkoVyukaStyleRepository &Styles() { return *m_styles; }

private:
    std::unique_ptr<TkoVyukaStyleRepository> m_styles;
};

// The module object while it is loaded; every call of the module into the framework passes it as the caller.
extern KOVYUKA_INTF TkoVyuka *koVyuka;
