#pragma once

#include "ReportData.h"
#include "ReportExport.h"
#include "ReportGenerator.h"
#include "ReportModel.h"
#include "ReportRunControl.h"
#include "ReportScript.h"
#include "ReportTemplate.h"

#include "SqlConnection.h"

#include <QTemporaryDir>

#include <memory>

// One input of the generation fuzz target (and of the test that replays the inputs it found): the bytes
// are a template, run as the report window runs it, with its views on a small SQLite database of pupils,
// classes and marks, its script, both passes, and its first page drawn. The bounds are small, so that an
// input ends in a fraction of a second; whatever the template holds, the run must end, with pages or a
// message.
namespace reportfuzz {

inline SqlConnection &database()
{
    static QTemporaryDir dir;
    static std::unique_ptr<SqlConnection> connection = [] {
        auto db = SqlConnection::openSqlite(dir.filePath(QStringLiteral("fuzz.sqlite")));
        db->execDirect(QStringLiteral("CREATE TABLE Tridy (ID INTEGER PRIMARY KEY, Nazev VARCHAR(20))"));
        db->execDirect(QStringLiteral("CREATE TABLE Zaci (ID INTEGER PRIMARY KEY, TridaID INTEGER, Jmeno VARCHAR(60), "
                                      "Narozen DATE, Body DOUBLE PRECISION, Aktivni BOOLEAN, Foto BLOB, Poznamka TEXT)"));
        db->execDirect(QStringLiteral("CREATE TABLE Znamky (ID INTEGER PRIMARY KEY, ZakID INTEGER, Predmet VARCHAR(20), Znamka INTEGER)"));
        for (int c = 1; c <= 3; ++c)
            db->exec(QStringLiteral("INSERT INTO Tridy (ID, Nazev) VALUES (?, ?)"), {c, QStringLiteral("%1.A").arg(c)});
        const QByteArray picture = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==");
        for (int p = 1; p <= 24; ++p) {
            db->exec(QStringLiteral("INSERT INTO Zaci (ID, TridaID, Jmeno, Narozen, Body, Aktivni, Foto, Poznamka) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {p, p % 3 + 1, QStringLiteral("Žák Příjmení %1").arg(p), QStringLiteral("2012-0%1-1%2").arg(p % 9 + 1).arg(p % 10),
                      p * 1.5, p % 2, p % 4 == 0 ? QVariant(picture) : QVariant(QByteArray("nic")),
                      p % 5 == 0 ? QStringLiteral("{\\rtf1 {\\b tučně} a dál}") : QStringLiteral("řádek\ndruhý řádek")});
            for (int m = 0; m < 3; ++m)
                db->exec(QStringLiteral("INSERT INTO Znamky (ZakID, Predmet, Znamka) VALUES (?, ?, ?)"),
                         {p, m == 0 ? QStringLiteral("Čeština") : m == 1 ? QStringLiteral("Matematika") : QStringLiteral("Dějepis"), (p + m) % 5 + 1});
        }
        return db;
    }();
    return *connection;
}

inline void generate(const QByteArray &xml)
{
    Report report;
    if (!ReportTemplate::load(xml, report))
        return;
    ReportData data;
    ReportScript script(report, data);
    script.setTimeLimit(std::chrono::milliseconds(200));
    ReportRunControl control;
    control.limits.viewRows = 5000;
    control.limits.viewSeconds = 1;
    control.limits.layoutSteps = 200000;
    control.limits.items = 50000;
    control.limits.scriptSeconds = 1;
    control.limits.scriptMegabytes = 256;
    QString error;
    const std::unique_ptr<ReportPageCache> pages = reportGenerate(report, data, &database(), &script, &error, &control);
    if (!pages->pages.empty())
        (void)reportPageImage(*pages, 0, 12);
    (void)reportToText(*pages);
}

} // namespace reportfuzz
