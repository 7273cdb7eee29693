#pragma once

#include "koCompExport.h"

#include <QObject>

#include <cstdint>

// A component with a step to run once its form is complete: the form saver restores the window, a data
// source opens its table, a splitter takes its remembered position, a page control adds the sheets other
// modules registered, a grid restores its layout. Forms build their children and then call koFormLoaded,
// which runs the step of every such component below the form once, in the order the components were created.
class KOCOMP_EXPORT TkoLoadable
{
public:
    virtual ~TkoLoadable();

    // True once the loaded step has run.
    bool IsLoaded() const { return m_loaded; }

    // The component's step; koFormLoaded calls it once. Code that builds a component outside a form may call
    // it itself.
    virtual void Loaded() = 0;

protected:
    TkoLoadable();

private:
    friend void koFormLoaded(QObject *aForm);
    friend void koRunLoaded(TkoLoadable *aComponent);

    uint64_t m_creationSerial;
    bool m_loaded = false;
};

#define TkoLoadable_iid "Kolmar.TkoLoadable"
Q_DECLARE_INTERFACE(TkoLoadable, TkoLoadable_iid)

// The loaded moment of a form: runs the loaded step of every component below aForm (at any depth) that has not
// run it yet, in creation order. Components created by those steps (sheet frames and what they hold) run
// theirs afterwards, in the same call. An error of one step is logged and the others still run; nothing
// escapes. Calling it again only reaches components added since.
KOCOMP_EXPORT void koFormLoaded(QObject *aForm);

// Runs one component's step once (koFormLoaded uses it; code that adds a component after the form was loaded
// may call it). Errors are logged, never raised.
KOCOMP_EXPORT void koRunLoaded(TkoLoadable *aComponent);
