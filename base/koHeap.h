#pragma once

#include "KolmarBaseExport.h"

#include <cstddef>

// Prepares the heap at the start of a program run. The first large reading of a run (a table of tens of
// thousands of rows) grows the heap, and every new 4 KiB page costs a page fault, which is what made a first
// open several times slower than the next ones. Here the heap's top is grown by aBytes at once (address space
// only: nothing is touched, nothing is resident) and that range is advised for transparent huge pages where
// the system grants them on request, so that growing into it costs one fault per 2 MiB; every later growth
// of the heap keeps the same reserve. Call it once, before the application object exists. Does nothing where
// the C library or the system lacks these means.
KOLMARBASE_EXPORT void koPrepareHeap(std::size_t aBytes = std::size_t(64) << 20);

// Whether the system grants transparent huge pages to a range that asks for them (mode "always" or "madvise").
KOLMARBASE_EXPORT bool koHugePagesOnRequest();

// Gives the pages of freed memory back to the system, also those inside the heap. Blocks of up to 32 MiB come
// from the heap, so that a window that read many pictures one after the other (each freed before the next)
// would keep the whole row of them resident, spread between the small blocks allocated meanwhile. Call it
// after such a reading; it costs a walk over the free lists, no copying.
KOLMARBASE_EXPORT void koReturnFreeMemory();
