#pragma once

// KOGRID_EXPORT marks what koGrid offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOGRID_BUILDING)
#define KOGRID_EXPORT __declspec(dllexport)
#else
#define KOGRID_EXPORT __declspec(dllimport)
#endif
#else
#define KOGRID_EXPORT __attribute__((visibility("default")))
#endif
