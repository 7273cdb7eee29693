#pragma once

// KOLMARBASE_EXPORT marks what KolmarBase offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOLMARBASE_BUILDING)
#define KOLMARBASE_EXPORT __declspec(dllexport)
#else
#define KOLMARBASE_EXPORT __declspec(dllimport)
#endif
#else
#define KOLMARBASE_EXPORT __attribute__((visibility("default")))
#endif
