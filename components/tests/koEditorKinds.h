#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class DataSet;
class MemTable;

// Every editor kind of the library, made as a module form would place it, for the tests that go over all of
// them (the load and save contract, the read-only switch, the detail panel picture).
struct EditorKind
{
    QString name;
    std::function<QWidget *(QWidget *aParent)> make;
};

// The lists the lookup editors pick from: "sznSeznam" (ID, Nazev, Zkratka: 1 Alfa, 2 Beta, 3 Čáp, 4 Cecil,
// 5 Dub) and "sznKody" (Kod, Nazev: A Alfa, B Beta).
struct LookupLists
{
    LookupLists();
    ~LookupLists();
    MemTable *numbers;
    MemTable *codes;
    QObject owner;
};

// The kinds by name; aLists feeds the lookup combo boxes.
std::vector<EditorKind> EditorKinds(LookupLists &aLists);
QWidget *MakeEditor(LookupLists &aLists, const QString &aKind, QWidget *aParent);
