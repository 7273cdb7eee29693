#pragma once

#include "KolmarVisualExport.h"

#include <QString>

// The caption of the system's messages: the application title.
KOLMARVISUAL_EXPORT QString koApplicationTitle();

// The error dialog of the application services: caption the application title, the text, type error,
// button OK. Without a services object the message is only logged.
KOLMARVISUAL_EXPORT void koShowErrorDialog(const QString &message);
