#pragma once

// KOSQL_EXPORT marks what koSql offers plug-ins and other libraries (classes, functions, data);
// the library is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOSQL_BUILDING)
#define KOSQL_EXPORT __declspec(dllexport)
#else
#define KOSQL_EXPORT __declspec(dllimport)
#endif
#else
#define KOSQL_EXPORT __attribute__((visibility("default")))
#endif
