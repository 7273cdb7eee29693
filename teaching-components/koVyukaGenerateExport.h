#pragma once

// KOVYUKAGENERATE_EXPORT marks what koVyukaGenerate offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOVYUKAGENERATE_BUILDING)
#define KOVYUKAGENERATE_EXPORT __declspec(dllexport)
#else
#define KOVYUKAGENERATE_EXPORT __declspec(dllimport)
#endif
#else
#define KOVYUKAGENERATE_EXPORT __attribute__((visibility("default")))
#endif
