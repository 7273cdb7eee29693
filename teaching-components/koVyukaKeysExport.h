#pragma once

// KOVYUKAKEYS_EXPORT marks what the question-kind and answer-key unit offers plug-ins and other libraries;
// the unit is built with hidden visibility, so anything unmarked stays internal to it.
#if defined(_WIN32)
#if defined(KOVYUKAKEYS_BUILDING)
#define KOVYUKAKEYS_EXPORT __declspec(dllexport)
#else
#define KOVYUKAKEYS_EXPORT __declspec(dllimport)
#endif
#else
#define KOVYUKAKEYS_EXPORT __attribute__((visibility("default")))
#endif
