#pragma once

// KOREPORT_EXPORT marks what koReport offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOREPORT_BUILDING)
#define KOREPORT_EXPORT __declspec(dllexport)
#else
#define KOREPORT_EXPORT __declspec(dllimport)
#endif
#else
#define KOREPORT_EXPORT __attribute__((visibility("default")))
#endif
