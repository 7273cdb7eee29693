#pragma once

// KOSETTINGS_EXPORT marks what koSettings offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOSETTINGS_BUILDING)
#define KOSETTINGS_EXPORT __declspec(dllexport)
#else
#define KOSETTINGS_EXPORT __declspec(dllimport)
#endif
#else
#define KOSETTINGS_EXPORT __attribute__((visibility("default")))
#endif
