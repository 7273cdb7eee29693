#pragma once

#include "koCompExport.h"

#include <QList>
#include <QObject>

struct QMetaObject;

// The report forms of one print call: classes registered in order (no duplicates), forms created from them
// without owner, the TkoReport components of those forms gathered into the caller's list, and the forms
// freed again. A form class needs an invokable constructor taking a QObject *parent.
class KOCOMP_EXPORT TkoReportCollection : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TkoReportCollection() override;

    void RegisterReportFormClass(const QMetaObject *aClass);
    void UnregisterReportFormClass(const QMetaObject *aClass);
    const QMetaObject *GetReportFormClasses(int aIndex) const { return m_classes.value(aIndex); }
    int GetReportFormCount() const { return int(m_classes.size()); }

    void CreateReportForms();
    // Appends each created form's reports (forms in creation order, reports in their order); nothing for none.
    void FillObjectListWithReports(QList<QObject *> *aList) const;
    void DestroyReportForms();

private:
    QList<const QMetaObject *> m_classes;
    QList<QObject *> m_forms;
};
