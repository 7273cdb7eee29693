#pragma once

// KOLMARVISUAL_EXPORT marks what KolmarVisual offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOLMARVISUAL_BUILDING)
#define KOLMARVISUAL_EXPORT __declspec(dllexport)
#else
#define KOLMARVISUAL_EXPORT __declspec(dllimport)
#endif
#else
#define KOLMARVISUAL_EXPORT __attribute__((visibility("default")))
#endif
