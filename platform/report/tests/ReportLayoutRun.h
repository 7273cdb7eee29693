/*
 * Builds in-memory tables from field names and rows, runs a template over them through a
 * LayoutRun, and reads back the texts that a component left in the page cache. A test makes rows
 * by hand or with numbered, turns them into tables with table, and adds them to a LayoutRun by
 * pipeline name. It then fills the events and texts maps and calls generate. LayoutRun keeps the
 * tables alive for as long as its data refers to them.
 */
#pragma once

#include "ReportData.h"
#include "ReportEngine.h"
#include "ReportModel.h"
#include "ReportTemplate.h"

#include "koMemTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

// Runs templates over tables fed by code, for the tests that check layout on the page cache.

using Rows = std::vector<QVariantList>;

// Each field's type comes from its name alone. "Spravna" is Boolean. "ID", any name ending in
// "ID", "Typ" and "Pocet" are Integer. Every other name is Memo. Values are taken from each row by
// position, so a row needs at least fields.size() values.
inline std::unique_ptr<MemTable> table(const QStringList &fields, const Rows &rows)
{
    auto result = std::make_unique<MemTable>();
    for (const QString &field : fields)
        result->AddFieldDef(field, field == "Spravna" ? FieldType::Boolean : field == "ID" || field.endsWith("ID") || field == "Typ" || field == "Pocet" ? FieldType::Integer : FieldType::Memo);
    result->CreateDataSet();
    for (const QVariantList &row : rows) {
        result->Append();
        for (int i = 0; i < fields.size(); ++i)
            result->Fields(i)->SetValue(row[i]);
        result->Post();
    }
    return result;
}

// Runs a template over tables fed by code; events go to the handlers by function name.
class LayoutRun : public ReportEventSink
{
public:
    explicit LayoutRun(const QByteArray &xml)
    {
        QString error;
        EXPECT_TRUE(ReportTemplate::load(xml, report, &error)) << error.toStdString();
    }
    void add(const QString &name, std::unique_ptr<MemTable> dataSet)
    {
        // The data keeps only the raw pointer, so the table is moved into m_tables to outlive it.
        data.addDataSet(name, dataSet.get());
        m_tables.push_back(std::move(dataSet));
    }
    const ReportPageCache &generate()
    {
        // Opens with a null connection. The returned cache belongs to engine, and a later call
        // replaces it.
        data.open(report, nullptr);
        engine = std::make_unique<ReportEngine>(report, data);
        engine->setEventSink(this);
        // A fixed print time makes any printed time the same on every run.
        engine->setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        QString error;
        EXPECT_TRUE(engine->generate(&error)) << error.toStdString();
        return engine->pages();
    }
    QVariant field(const QString &pipeline, const QString &name) const
    {
        ReportPipeline *p = data.pipeline(pipeline);
        return p->value(p->fieldIndex(name));
    }

    void runEvent(const QString &function) override
    {
        // A function named by the template with no handler fails the test and returns without
        // running anything.
        ASSERT_TRUE(events.count(function)) << function.toStdString();
        events[function]();
    }
    QString getText(const QString &function, const QString &text) override
    {
        // Without a handler, the text comes back as it was given.
        return texts.count(function) ? texts[function](text) : text;
    }

    Report report;
    ReportData data;
    std::unique_ptr<ReportEngine> engine;
    std::map<QString, std::function<void()>> events;
    std::map<QString, std::function<QString(const QString &)>> texts;

private:
    std::vector<std::unique_ptr<MemTable>> m_tables;
};

inline QByteArray tpl(const char *body)
{
    return QByteArray("<report version=\"1\" documentName=\"Test\">") + body + "</report>";
}

inline QStringList textsOf(const ReportPageCache &cache, const QString &component)
{
    QStringList texts;
    for (const auto &[page, item] : cache.itemsOf(component))
        texts << item->text;
    return texts;
}

inline Rows numbered(int count, const std::function<QVariantList(int)> &row)
{
    Rows rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back(row(i));
    return rows;
}
