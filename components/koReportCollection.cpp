/*
 * Keeps an ordered list of registered form classes and the forms created from them. It also
 * deletes those forms when the collection itself is destroyed.
 */
#include "koReportCollection.h"

#include "koReport.h"

#include <QMetaObject>

TkoReportCollection::~TkoReportCollection()
{
    DestroyReportForms();
}

void TkoReportCollection::RegisterReportFormClass(const QMetaObject *aClass)
{
    // Null and already registered classes are ignored, so the order of first registration stays.
    if (aClass && !m_classes.contains(aClass))
        m_classes.append(aClass);
}

void TkoReportCollection::UnregisterReportFormClass(const QMetaObject *aClass)
{
    m_classes.removeAll(aClass);
}

void TkoReportCollection::CreateReportForms()
{
    for (const QMetaObject *formClass : m_classes)
        if (QObject *form = formClass->newInstance(Q_ARG(QObject *, nullptr)))
            m_forms.append(form);
}

void TkoReportCollection::FillObjectListWithReports(QList<QObject *> *aList) const
{
    if (!aList)
        return;
    for (QObject *form : m_forms)
        for (TkoReport *report : form->findChildren<TkoReport *>())
            aList->append(report);
}

void TkoReportCollection::DestroyReportForms()
{
    // The list is swapped out first, so m_forms is already empty while the forms are deleted.
    const QList<QObject *> forms = std::exchange(m_forms, {});
    for (QObject *form : forms)
        delete form;
}
