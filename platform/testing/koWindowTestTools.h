#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// What window tests of several modules do as a person would: answer the next modal dialog, type into the widget
// that has the focus, keep a picture of a window.

// Runs aAct on the modal dialog that the next call shows (the one of that object name, when given), from the event
// loop, once the dialog is active; a dialog left open is closed after aCloseAfterMs, so that no test waits for a
// person.
void koWhenModalShown(std::function<void(QDialog *)> aAct, const QString &aName = {}, int aCloseAfterMs = 8000);

// Types into the focused widget key by key, letters with diacritics as the text of a key press.
void koTypeIntoFocus(const QString &aText);

// Keeps a picture of the window for a person to look at, when KOLMAR_TEST_OUTPUT names a folder.
void koKeepPicture(QWidget *aWindow, const QString &aName);
