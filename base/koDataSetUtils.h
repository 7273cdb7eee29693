#pragma once

#include <QString>

#include <memory>

class DataSet;
class DataSource;

// Dataset routines of koUtils. Datasets handed out by the application services belong to the caller.

// Frees the dataset if there is one.
void FreeDataSet(std::unique_ptr<DataSet> &aDataSet);
// The named field of the target's current record takes the value of the source's current record; a missing
// field raises the dataset layer's EDatabaseError.
void CopyField(DataSet *aSource, DataSet *aTarget, const QString &aFieldName);
// Forward to koAppServices; koException when it is not set.
void ChangeDataSetIndex(DataSet *aDataSet, const QString &aIndexName);
void SetMasterDataSourceRelation(DataSet *aDataSet, DataSource *aMasterDataSource, const QString &aIndexName,
                                 const QString &aMasterFields);
