#pragma once

// KOREPORTDESIGNER_EXPORT marks what koReportDesigner offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOREPORTDESIGNER_BUILDING)
#define KOREPORTDESIGNER_EXPORT __declspec(dllexport)
#else
#define KOREPORTDESIGNER_EXPORT __declspec(dllimport)
#endif
#else
#define KOREPORTDESIGNER_EXPORT __attribute__((visibility("default")))
#endif
