#include "SqlSqliteMap.h"

#include <sqlite3.h>

#include <cerrno>
#include <mutex>

#ifdef __linux__
#include <sys/mman.h>
#include <sys/types.h>
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE)

namespace {

using MapCall = void *(*)(void *, size_t, int, int, int, off_t);

// The engine's own mmap, as its VFS had it before.
MapCall g_engineMap = nullptr;

// Smaller maps (the shared memory of a write-ahead log is mapped in pieces of 32 KiB) cannot hold a huge page.
constexpr size_t HugePageBytes = size_t(2) << 20;

void *mapInLargePages(void *address, size_t length, int protection, int flags, int fd, off_t offset)
{
    void *mapped = g_engineMap(address, length, protection, flags, fd, offset);
    // Advice only: where the system refuses it, the map reads the same. A failed map goes back as it came
    // (MAP_FAILED and its errno), so that the engine reads through system calls instead.
    if (mapped != MAP_FAILED && length >= HugePageBytes) {
        const int error = errno;
        madvise(mapped, length, MADV_HUGEPAGE);
        errno = error;
    }
    return mapped;
}

} // namespace

bool sqlSqliteMapsInLargePages()
{
    static std::once_flag installed;
    static bool ok = false;
    std::call_once(installed, [] {
        // The unix VFS variants share one table of system calls: setting it on the default one serves all.
        sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        g_engineMap = reinterpret_cast<MapCall>(vfs->xGetSystemCall(vfs, "mmap"));
        if (!g_engineMap)
            return;
        ok = vfs->xSetSystemCall(vfs, "mmap", reinterpret_cast<sqlite3_syscall_ptr>(mapInLargePages)) == SQLITE_OK;
    });
    return ok;
}

#else

bool sqlSqliteMapsInLargePages()
{
    return false;
}

#endif
