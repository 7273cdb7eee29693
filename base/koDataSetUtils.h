#pragma once

#include "KolmarBaseExport.h"

#include <QString>

#include <memory>

class DataSet;
class DataSource;

// Dataset routines of koUtils. Datasets handed out by the application services belong to the caller.

// Frees the dataset if there is one.
KOLMARBASE_EXPORT void FreeDataSet(std::unique_ptr<DataSet> &aDataSet);
// The named field of the target's current record takes the value of the source's current record; a missing
// field raises the dataset layer's EDatabaseError.
KOLMARBASE_EXPORT void CopyField(DataSet *aSource, DataSet *aTarget, const QString &aFieldName);
// Forward to koAppServices; koException when it is not set.
KOLMARBASE_EXPORT void ChangeDataSetIndex(DataSet *aDataSet, const QString &aIndexName);
KOLMARBASE_EXPORT void SetMasterDataSourceRelation(DataSet *aDataSet, DataSource *aMasterDataSource, const QString &aIndexName,
                                                   const QString &aMasterFields);
