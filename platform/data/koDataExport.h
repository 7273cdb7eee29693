#pragma once

// KODATA_EXPORT marks what koData offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KODATA_BUILDING)
#define KODATA_EXPORT __declspec(dllexport)
#else
#define KODATA_EXPORT __declspec(dllimport)
#endif
#else
#define KODATA_EXPORT __attribute__((visibility("default")))
#endif
