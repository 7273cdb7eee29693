#pragma once

// KOARCHIVE_EXPORT marks what koArchive offers other libraries; the library is built with hidden visibility.
#if defined(_WIN32)
#if defined(KOARCHIVE_BUILDING)
#define KOARCHIVE_EXPORT __declspec(dllexport)
#else
#define KOARCHIVE_EXPORT __declspec(dllimport)
#endif
#else
#define KOARCHIVE_EXPORT __attribute__((visibility("default")))
#endif
