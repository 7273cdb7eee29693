#include "dmVyukaTemCelkyUnit.h"

#include "koVyukaStyles.h"
#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koGridStyle.h>
#include <koGridView.h>

#include <memory>

namespace {

std::unique_ptr<TdmVyukaTemCelky> &instance()
{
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
    auto *source = new TkoDataSource(this);
    source->setObjectName(aName);
    source->ModuleName = QStringLiteral("koVyuka");
    source->TableName = aTable;
    source->SetAutoEdit(false);
    source->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koVyuka; };
    return source;
}

void TdmVyukaTemCelky::DataModuleCreate()
{
    for (TkoDataSource *source : findChildren<TkoDataSource *>(Qt::FindDirectChildrenOnly))
        source->Initialize();
    if (!koAppServices)
        return;
    const auto link = [](TkoDataSource *aDetail, TkoDataSource *aMaster, const QString &aIndex) {
        if (aDetail->GetDataSet())
            koAppServices->SetMasterDataSourceRelation(aDetail->GetDataSet(), aMaster, aIndex, QStringLiteral("ID"));
    };
    for (TkoDataSource *detail : {srcSznPriklady, srcSznOtazky, srcSznTemFiles})
        link(detail, srcSznTemCelky, QStringLiteral("idxTemCelekID"));
    for (TkoDataSource *detail : {srcSznOdpKlas, srcSznOdpObr, srcSznOdpPrir, srcSznOdpSer, srcSznOdpDopl})
        link(detail, srcSznOtazky, QStringLiteral("idxOtazkaID"));
}

int32_t TdmVyukaTemCelky::GetNewPrikladID(int32_t aTemCelekID)
{
    const auto rows = koAppServices->QueryOpen(
        koVyuka,
        QStringLiteral("SELECT Count(ID) AS Pocet, Max(CustID) AS MaxCustID FROM sznPriklady Priklady "
                       "WHERE Priklady.TemCelekID = ?"),
        QVariantList{aTemCelekID});
    if (!rows || rows->IsEmpty())
        return 0;
    if (rows->FieldByName(QStringLiteral("Pocet"))->AsInteger() == 0)
        return 1;
    return rows->FieldByName(QStringLiteral("MaxCustID"))->AsInteger() + 1;
}

void TdmVyukaTemCelky::FilterOtazkyDleTypu(int32_t aTyp)
{
    srcSznOtazky->FilterBy(QStringLiteral("TypOtazky"), QString::number(aTyp));
}

void TdmVyukaTemCelky::RefreshAll()
{
    for (TkoDataSource *source : findChildren<TkoDataSource *>(Qt::FindDirectChildrenOnly))
        if (source->Active())
            source->GetDataSet()->Refresh();
}
