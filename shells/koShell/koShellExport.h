#pragma once

// KOSHELL_EXPORT marks what koShell offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOSHELL_BUILDING)
#define KOSHELL_EXPORT __declspec(dllexport)
#else
#define KOSHELL_EXPORT __declspec(dllimport)
#endif
#else
#define KOSHELL_EXPORT __attribute__((visibility("default")))
#endif
