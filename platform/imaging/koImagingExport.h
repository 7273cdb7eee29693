#pragma once

// KOIMAGING_EXPORT marks what koImaging offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOIMAGING_BUILDING)
#define KOIMAGING_EXPORT __declspec(dllexport)
#else
#define KOIMAGING_EXPORT __declspec(dllimport)
#endif
#else
#define KOIMAGING_EXPORT __attribute__((visibility("default")))
#endif
