#pragma once

#include <QString>

// The caption of the system's messages: the application title.
QString koApplicationTitle();

// The error dialog of the application services: caption the application title, the text, type error,
// button OK. Without a services object the message is only logged.
void koShowErrorDialog(const QString &message);
