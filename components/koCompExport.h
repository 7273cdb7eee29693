#pragma once

// KOCOMP_EXPORT marks what koComp offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOCOMP_BUILDING)
#define KOCOMP_EXPORT __declspec(dllexport)
#else
#define KOCOMP_EXPORT __declspec(dllimport)
#endif
#else
#define KOCOMP_EXPORT __attribute__((visibility("default")))
#endif
