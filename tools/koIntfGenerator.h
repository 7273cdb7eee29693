#pragma once

#include <QString>

class TkoCustomModule;

// The interface unit of a module package: a wrapper class with one typed method per declared table and
// function, and its one global instance, so that callers never fill argument lists by hand. Written at build
// time from the module's definition file into the build tree; the package compiles the .cpp and exports the
// class, callers link the package.
//
// Shape, for the module "koProgress" (class TkoProgress):
//   class TkoProgressIntf: ShowModuleInfo, IsInstalled, GetVersionMajor, GetVersionMinor; then
//   Open<table>(aCaller) per table in declaration order; then one method per root function in declaration
//   order: (aCaller, declared parameters...) calling the function by name with one tagged item per parameter.
//   extern TkoProgressIntf *koProgressIntf;
// Parameter types: string, integer, boolean, TDateTime (a day number, packed as extended), class references
// (TClass, TFormClass: packed as class) and objects (TStream as QIODevice *, any other T... as QObject *).
struct TkoIntfUnit
{
    QString ModuleName; // "koProgress"
    QString Header;     // text of <ModuleName>IntfUnit.h
    QString Source;     // text of <ModuleName>IntfUnit.cpp
};

// Raises koException (Czech message) for a module class not named "T<module name>", an unknown parameter
// type, or two methods of one name. aCustomHeader, when not empty, is included at the end of the header: the
// module's own extra declarations, written by hand.
TkoIntfUnit koGenerateIntfUnit(const TkoCustomModule &aModule, const QString &aModuleClass,
                               const QString &aDefinitionName, const QString &aCustomHeader);
