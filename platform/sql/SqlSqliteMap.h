#pragma once

#include "koSqlExport.h"

// SQLite's memory maps of database files are advised for transparent huge pages (where the system grants them
// on request), through the engine's own hook for its system calls: its "mmap" is replaced, for every
// connection of the program, by one that maps the same way and then gives that advice on maps of 2 MiB and
// more. The advice changes nothing in what is read. What it changes is how the system brings a file that is
// not yet in its cache into memory: through such a map it reads the file in 2 MiB pieces and keeps each in
// one huge page, which every later map of the file (in this program run or the next) covers with one entry
// of the page tables instead of 512. On virtual machines whose page tables are kept by the host (shadow
// paging) each entry costs microseconds the first time a process touches it, which for a table of tens of
// megabytes was most of its first opening in a program run. Files the system already holds in small pages
// stay as they are. Installed once (the first call); false where the engine's VFS has no such hook or the
// system no such advice (nothing is changed then).
KOSQL_EXPORT bool sqlSqliteMapsInLargePages();
