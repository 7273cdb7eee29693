#pragma once

#include "KolmarBaseExport.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TkoCustomModule;

// The readable module-definition file (JSON, UTF-8), kept in each module's folder as <Name>.kodef.json and
// compiled at build time into the binary property section embedded in the module package. base_tests checks
// every *.kodef.json of the source tree: it must be embedded by kolmar_module / kolmar_module_definition and
// each handler name must resolve in its module class; test fixtures that are meant to fail use plain .json.
// Layout:
//
// {
//   "module": "TkoProgress",                 class name of the module (names the resource)
//   "kind": "extender",                      "main" | "extender" | "standard"
//   "createdInSDKVersion": "2.0",            optional; only 2.0 is accepted
//   "version": "1.0",                        the module's version, default "1.0"
//   "tables": [ { "name": "Tab", "description": "", "createdIn": "1.0",
//                 "beforeCreate": "Method", "afterCreate": "Method", "onTableRowEvent": "Method",
//                 "fields":  [ { "name": "Nazev", "type": "string", "size": 50, "decimals": 0,
//                                "displayName": "Název", "required": false, "createdIn": "1.0" } ],
//                 "indexes": [ { "name": "IX_Nazev", "fields": ["Nazev"], "description": "",
//                                "ascending": true, "caseSensitive": false, "primary": false,
//                                "unique": false, "createdIn": "1.0" } ] } ],
//   "hooks": [ { "createdIn": "1.0" } ],
//   "functions": [ { "kind": "procedure", "name": "Close", "caption": "", "category": "",
//                    "description": "", "developerDescription": "", "rights": false, "visible": true,
//                    "handler": "koProgressCloseExecute", "createdIn": "1.0",
//                    "params": [ { "name": "aCaption", "type": "string", "description": "", "createdIn": "1.0" } ],
//                    "children": [ ... functions ... ] } ],
//   "links": [ { "kind": "main", "name": "koMainLink1", "module": "koEvidence", "moduleVersion": "1.0",
//                "required": true, "createdIn": "1.0" } ],
//   "groups": [ { "name": "Ucitele", "caption": "Učitelé", "defaultAllowedFunctions": ["Fn1", "Fn2"],
//                 "createdIn": "1.0" } ]                               (main modules only)
// }
//
// Field types: integer string autoInc boolean binary memo word char currency real double dateTime graphics.
// Function kinds: procedure boolean integer string variant object. Every key but "module", "kind" and the
// names is optional; "createdIn" defaults to the module's version. Each table starts with the automatic
// field "ID" and index "FF$PRIMARY" unless it lists them first itself. The rules of the setters hold: names
// are identifiers and unique, children stay under rights and take their root's category, only procedure
// roots may be put under rights, a category needs rights, a main link is required. Unknown keys are errors.
class KOLMARBASE_EXPORT TkoDefinitionFile
{
public:
    // Reads a definition file into a fresh module of the declared kind, made without a module class (so
    // handler names are kept, not bound). Raises koException with a Czech message naming the place.
    static std::unique_ptr<TkoCustomModule> Load(const QByteArray &aJson, const QString &aFileName,
                                                 QString *aModuleClass = nullptr);
    static std::unique_ptr<TkoCustomModule> LoadFile(const QString &aFileName, QString *aModuleClass = nullptr);
    // The binary property section of the definition file.
    static QByteArray CompileFile(const QString &aFileName, QString *aModuleClass = nullptr);
};
