/*
 * Small dataset helpers: freeing a caller-owned dataset, copying one field value between the
 * current records of two datasets, and forwarding index and master-detail changes to the global
 * application services, which must be set beforehand.
 */
#include "koDataSetUtils.h"

#include "koApplicationServices.h"
#include "koException.h"
#include "koResStrBase.h"

#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSrc.h>

namespace {

// Both forwarders go through here, so an unset koAppServices raises koException instead of being
// dereferenced.
TkoApplicationServices &services()
{
    if (!koAppServices)
        throw koException(QString::fromUtf8(_STR_NoAppServices));
    return *koAppServices;
}

} // namespace

void FreeDataSet(std::unique_ptr<DataSet> &aDataSet)
{
    aDataSet.reset();
}

void CopyField(DataSet *aSource, DataSet *aTarget, const QString &aFieldName)
{
    // The source value is read before the target field is looked up, so a missing source field
    // raises before the target is touched.
    const QVariant value = aSource->FieldByName(aFieldName)->Value();
    aTarget->FieldByName(aFieldName)->SetValue(value);
}

void ChangeDataSetIndex(DataSet *aDataSet, const QString &aIndexName)
{
    services().ChangeDataSetIndex(aDataSet, aIndexName);
}

void SetMasterDataSourceRelation(DataSet *aDataSet, DataSource *aMasterDataSource, const QString &aIndexName,
                                 const QString &aMasterFields)
{
    services().SetMasterDataSourceRelation(aDataSet, aMasterDataSource, aIndexName, aMasterFields);
}
