#pragma once

#include "koVyukaCompExport.h"

#include <QObject>
#include <QString>

#include <functional>

// Who is being examined. The link module fills it through the one TkoVyukaModuleLink; the teaching module
// reads the global koVyukaModuleLinkInfo and stores it with the examination's result (sznGVItems).
struct TkoVyukaModuleLinkInfo
{
    QString OsobaFullName;     // sznGVItems.FullName
    int OsobaID = -1;          // user ID, -1 when unknown; sznGVItems.OsobaID
    QString ZarazeniColName;   // caption of the classification ("Třída")
    int ZarazeniID = -1;       // class ID, -1 when unknown; sznGVItems.ZarazeniID
    QString ZarazeniOznaceni;  // class designation; sznGVItems.Zarazeni
};

// Fills the record; the result is what TkoVyukaModuleLink::UpdateInfo returns.
using TkoVyukaModuleLinkInfoEvent = std::function<bool(QObject *aSender, TkoVyukaModuleLinkInfo &aModuleLinkInfo)>;

// The channel through which the teaching module learns who is being examined. The link module creates the one
// instance (which becomes koVyukaModuleLink for its lifetime) and answers OnModuleLinkInfoRequired.
class KOVYUKACOMP_EXPORT TkoVyukaModuleLink : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ZarazeniColName READ ZarazeniColName WRITE SetZarazeniColName)

public:
    explicit TkoVyukaModuleLink(QObject *aParent = nullptr);
    ~TkoVyukaModuleLink() override;

    TkoVyukaModuleLinkInfoEvent OnModuleLinkInfoRequired;

    // The ZarazeniColName member of the global record, read and written directly.
    QString ZarazeniColName() const;
    void SetZarazeniColName(const QString &aValue);

    // Asks the handler to fill koVyukaModuleLinkInfo and returns its answer; false without a handler.
    bool UpdateInfo();
};

// The record the link fills; it keeps the last values filled.
extern KOVYUKACOMP_EXPORT TkoVyukaModuleLinkInfo koVyukaModuleLinkInfo;
// The living link, or nullptr when no link module has placed one.
extern KOVYUKACOMP_EXPORT TkoVyukaModuleLink *koVyukaModuleLink;

// Asks the link for the examined person's information and returns UpdateInfo's answer. Raises koException
// (_STR_ChybiVazbaModuleLinkInfo) when there is no link.
KOVYUKACOMP_EXPORT bool koVyukaModuleLinkInfoInitialize();
