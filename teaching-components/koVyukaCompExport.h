#pragma once

// KOVYUKACOMP_EXPORT marks what koVyukaComp offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOVYUKACOMP_BUILDING)
#define KOVYUKACOMP_EXPORT __declspec(dllexport)
#else
#define KOVYUKACOMP_EXPORT __declspec(dllimport)
#endif
#else
#define KOVYUKACOMP_EXPORT __attribute__((visibility("default")))
#endif
