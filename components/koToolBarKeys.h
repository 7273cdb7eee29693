#pragma once

#include "koCompExport.h"

class QWidget;

// Lets Tab reach the buttons of every tool bar of a window (a click still leaves the focus where it was), so
// that a window whose commands sit only on tool bars is usable without a mouse: Tab moves to a command and
// Space runs it or opens its list. Called once the window's tool bars hold their commands.
KOCOMP_EXPORT void koLetTabReachToolBars(QWidget *aWindow);
