#pragma once

#include <QImage>

// The pictures in the headers of the shells' dialogs, drawn at 24 × 24 pixels.
enum class TkoShellPicture { Key, Server, User };

QImage koShellPicture(TkoShellPicture aPicture);
