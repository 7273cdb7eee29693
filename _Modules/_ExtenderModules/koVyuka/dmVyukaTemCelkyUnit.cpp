/*
 * Holds the data sources shared by the thematic-unit authoring windows, in one data module made on
 * first use. The constructor makes one source per table as a QObject child of the module.
 * DataModuleCreate must run before any detail shows data: it opens the unit master, then links
 * each detail to its master (units or test questions) by an index on the master's ID. It uses a
 * server-side detail query when a connected database server and the koVyuka module are available,
 * and otherwise opens the whole table with a master relation. The remaining methods number new
 * open questions, filter test questions by kind, refresh the open sets and give grids one shared
 * content style.
 */
#include "dmVyukaTemCelkyUnit.h"

#include "koVyukaStyles.h"
#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koDatabaseServer.h>
#include <koModuleManager.h>
#include <SqlTable.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koGridStyle.h>
#include <koGridView.h>

#include <QDebug>

#include <memory>

namespace {

std::unique_ptr<TdmVyukaTemCelky> &instance()
{
    // Made lazily by dmVyukaTemCelky and freed only by dmVyukaTemCelkyDestroy or at program exit.
    static std::unique_ptr<TdmVyukaTemCelky> dm;
    return dm;
}

} // namespace

TdmVyukaTemCelky *dmVyukaTemCelky()
{
    if (!instance())
        instance() = std::make_unique<TdmVyukaTemCelky>();
    return instance().get();
}

void dmVyukaTemCelkyDestroy()
{
    instance().reset();
}

TdmVyukaTemCelky::TdmVyukaTemCelky()
{
    setObjectName(QStringLiteral("dmVyukaTemCelky"));
    srcSznTemCelky = AddSource(QStringLiteral("srcSznTemCelky"), QStringLiteral("sznTemCelky"));
    // Only the unit master saves its position; the details follow it.
    srcSznTemCelky->AllowSavePosition = true;
    srcSznPriklady = AddSource(QStringLiteral("srcSznPriklady"), QStringLiteral("sznPriklady"));
    srcSznOtazky = AddSource(QStringLiteral("srcSznOtazky"), QStringLiteral("sznOtazky"));
    srcSznTemFiles = AddSource(QStringLiteral("srcSznTemFiles"), QStringLiteral("sznTemFiles"));
    srcSznOdpKlas = AddSource(QStringLiteral("srcSznOdpKlas"), QStringLiteral("sznOdpKlas"));
    srcSznOdpObr = AddSource(QStringLiteral("srcSznOdpObr"), QStringLiteral("sznOdpObr"));
    srcSznOdpPrir = AddSource(QStringLiteral("srcSznOdpPrir"), QStringLiteral("sznOdpPrir"));
    srcSznOdpSer = AddSource(QStringLiteral("srcSznOdpSer"), QStringLiteral("sznOdpSer"));
    srcSznOdpDopl = AddSource(QStringLiteral("srcSznOdpDopl"), QStringLiteral("sznOdpDopl"));
}

TdmVyukaTemCelky::~TdmVyukaTemCelky() = default;

void TdmVyukaTemCelky::BindGridStyles(GridView *aView)
{
    // Built once from the "stlContent" style and kept for the module's life, so every grid is
    // given the same object. If that style or koVyuka is missing, the grids get a default style
    // with fontSet still false.
    if (!m_contentStyle) {
        m_contentStyle = std::make_unique<GridCellStyle>();
        if (koVyuka) {
            if (const TkoVyukaStyle *style = koVyuka->Styles().Find(QStringLiteral("stlContent"))) {
                m_contentStyle->background = style->color;
                m_contentStyle->textColor = style->textColor;
                m_contentStyle->font = style->font;
                m_contentStyle->fontSet = true;
            }
        }
    }
    aView->SetContentStyle(m_contentStyle.get());
}

TkoDataSource *TdmVyukaTemCelky::AddSource(const QString &aName, const QString &aTable)
{
    // Parented to the module, so Qt deletes it with the module and RefreshAll finds it among the
    // direct children.
    auto *source = new TkoDataSource(this);
    source->setObjectName(aName);
    source->ModuleName = QStringLiteral("koVyuka");
    source->TableName = aTable;
    source->SetAutoEdit(false);
    // The module is looked up each time the source asks for it, not when the source is made.
    source->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koVyuka; };
    return source;
}

// The details hold only what the focused unit and question show, read by the database through the index
// whenever the master moves: opening the window costs the same whatever the size of the question bank.
void TdmVyukaTemCelky::DataModuleCreate()
{
    auto *manager = qobject_cast<TkoModuleManager *>(koAppServices);
    TkoDatabaseServer *server = manager ? manager->koDatabaseServer() : nullptr;
    // The server path needs all three; without any one of them, every detail takes the whole-table
    // fallback below.
    const bool useServer = server && server->IsConnected() && koVyuka;
    const struct
    {
        TkoDataSource *detail;
        TkoDataSource *master;
        const char *index;
    } links[] = {
        {srcSznPriklady, srcSznTemCelky, "idxTemCelekID"}, {srcSznOtazky, srcSznTemCelky, "idxTemCelekID"},
        {srcSznTemFiles, srcSznTemCelky, "idxTemCelekID"}, {srcSznOdpKlas, srcSznOtazky, "idxOtazkaID"},
        {srcSznOdpObr, srcSznOtazky, "idxOtazkaID"},       {srcSznOdpPrir, srcSznOtazky, "idxOtazkaID"},
        {srcSznOdpSer, srcSznOtazky, "idxOtazkaID"},       {srcSznOdpDopl, srcSznOtazky, "idxOtazkaID"},
    };
    // Masters first: every detail opens on the current record of its master.
    srcSznTemCelky->Initialize();
    const QString byID = QStringLiteral("ID");
    for (const auto &link : links) {
        // A detail that is already open is skipped, so a second DataModuleCreate call reopens
        // nothing.
        if (link.detail->Active())
            continue;
        if (!useServer) {
            // Other services: the whole table, linked to its master.
            link.detail->Initialize();
            if (link.detail->GetDataSet() && koAppServices)
                koAppServices->SetMasterDataSourceRelation(link.detail->GetDataSet(), link.master,
                                                           QString::fromLatin1(link.index), byID);
            continue;
        }
        try {
            // A failure is logged rather than raised, so the remaining details still get their
            // chance to open.
            link.detail->TakeDataSet(server->TableOpenDetail(false, link.detail->ModuleName, link.detail->TableName,
                                                             false, link.master, QString::fromLatin1(link.index), byID));
        } catch (const std::exception &e) {
            qWarning().noquote() << link.detail->objectName() << QString::fromUtf8(e.what());
        }
        if (!link.detail->Active())
            qWarning().noquote() << "Table" << link.detail->TableName << "of the thematic units not opened";
    }
}

int32_t TdmVyukaTemCelky::GetNewPrikladID(int32_t aTemCelekID)
{
    const auto rows = koAppServices->QueryOpen(
        koVyuka,
        QStringLiteral("SELECT Count(ID) AS Pocet, Max(CustID) AS MaxCustID FROM sznPriklady Priklady "
                       "WHERE Priklady.TemCelekID = ?"),
        QVariantList{aTemCelekID});
    // No result gives 0, which differs from the 1 given to a unit without open questions. For
    // example, CustIDs 3 and 7 give Count 2 and Max 7, so the result is 8.
    if (!rows || rows->IsEmpty())
        return 0;
    if (rows->FieldByName(QStringLiteral("Pocet"))->AsInteger() == 0)
        return 1;
    return rows->FieldByName(QStringLiteral("MaxCustID"))->AsInteger() + 1;
}

void TdmVyukaTemCelky::FilterOtazkyDleTypu(int32_t aTyp)
{
    // The kind is passed as text: 2 filters TypOtazky by "2".
    srcSznOtazky->FilterBy(QStringLiteral("TypOtazky"), QString::number(aTyp));
}

void TdmVyukaTemCelky::RefreshAll()
{
    // Only the direct children are visited, which are the nine sources made by AddSource; inactive
    // ones are skipped because they have no open set to refresh.
    for (TkoDataSource *source : findChildren<TkoDataSource *>(Qt::FindDirectChildrenOnly))
        if (source->Active())
            source->GetDataSet()->Refresh();
}
