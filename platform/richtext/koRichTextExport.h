#pragma once

// KORICHTEXT_EXPORT marks what koRichText offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KORICHTEXT_BUILDING)
#define KORICHTEXT_EXPORT __declspec(dllexport)
#else
#define KORICHTEXT_EXPORT __declspec(dllimport)
#endif
#else
#define KORICHTEXT_EXPORT __attribute__((visibility("default")))
#endif
