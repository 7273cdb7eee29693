#pragma once

#include <koModuleKinds.h>

struct TkoVyukaModuleLinkInfo;
class TkoVyukaModuleLink;

// The link between the teaching module and the school records: it tells the teaching module who is being
// examined (from the student's own account, or from the name a student on the shared account types) and adds
// the tab of examination results to the records' classes and students lists.
class TkoVyukaEvidenceLink : public TkoStandardModule
{
    Q_OBJECT

public:
    TkoVyukaEvidenceLink();
    ~TkoVyukaEvidenceLink() override;
    static const TkoModuleClass &StaticModuleClass();

    TkoVyukaModuleLink *koVyukaModuleLink = nullptr;

    // Fills the examined person's record; true when the person is known.
    bool ModuleLinkInfoRequired(TkoVyukaModuleLinkInfo &aInfo);

    // Asks a student on the shared account for the name and class; tests replace it. True on OK.
    static std::function<bool(QString &aFullName, QString &aClass, int32_t &aClassID)> AskNameAndClass;

private:
    void RegisterSheets(bool aRegister);
    bool m_registered = false;
};

extern TkoVyukaEvidenceLink *koVyukaEvidenceLink;
