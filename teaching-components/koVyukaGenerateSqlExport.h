#pragma once

// KOVYUKAGENERATESQL_EXPORT marks what koVyukaGenerateSql offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOVYUKAGENERATESQL_BUILDING)
#define KOVYUKAGENERATESQL_EXPORT __declspec(dllexport)
#else
#define KOVYUKAGENERATESQL_EXPORT __declspec(dllimport)
#endif
#else
#define KOVYUKAGENERATESQL_EXPORT __attribute__((visibility("default")))
#endif
