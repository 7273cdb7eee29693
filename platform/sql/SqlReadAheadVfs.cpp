#include "SqlReadAheadVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Bytes read at once where the reads go through the file in one direction, and how far from the previous read
// a read may start and still count as going on (a few pages of other tables and indexes may lie between). The
// engine's check walks the cells of a page from the last one: its reads mostly go backwards. A wider gap reads
// windows for scattered pages (an index's pages spread among its table's) of which one page is used: the check
// of a 1 GB table with two indexes read four times the file's size with a 256 KiB gap, once with this one, and a
// window pays off only where a good part of it is used (a single page read costs a system call, a window its
// copy from the system's cache).
constexpr int WindowBytes = 1 << 20;
constexpr sqlite3_int64 ForwardGap = 16 * 1024;
// The system's VFS reads and writes less than 128 KiB at a time: the window passes through in pieces.
constexpr int Piece = 64 * 1024;

sqlite3_vfs g_vfs;
sqlite3_vfs g_writeVfs;
sqlite3_vfs *g_base = nullptr;

// A file of the read-ahead VFS: the base VFS's file follows this structure in the same allocation. Reads of the
// main database go through a window of bytes read at once; everything else is passed on.
struct WindowFile
{
    sqlite3_file base;
    sqlite3_file *real;
    char *window;
    sqlite3_int64 windowStart;
    int windowLength;
    sqlite3_int64 lastStart;
    sqlite3_int64 lastEnd;
    // Writes that follow each other, not yet passed on (write-behind VFS only).
    char *pending;
    sqlite3_int64 pendingStart;
    int pendingLength;
    // Told of every window read (see sqlReadAheadObserve()).
    SqlReadAheadObserver observer;
    void *observerContext;
    sqlite3_int64 bytesReadAhead;
    bool refused;
};

// The file control that sets a file's observer: an operation code of this program's own, far from the engine's.
constexpr int ObserveOp = 0x4b4f0001;

struct Observer
{
    SqlReadAheadObserver observer;
    void *context;
};

WindowFile *of(sqlite3_file *aFile)
{
    return reinterpret_cast<WindowFile *>(aFile);
}

void forget(WindowFile *aFile)
{
    aFile->windowLength = 0;
    aFile->lastStart = -1;
    aFile->lastEnd = -1;
}

// Passes the writes held back on; every call but a following write comes here first, so that the file is
// never seen, synced, locked or unlocked without them.
int flush(WindowFile *aFile)
{
    if (aFile->pendingLength == 0)
        return SQLITE_OK;
    const int length = aFile->pendingLength;
    aFile->pendingLength = 0;
    for (int done = 0; done < length; done += Piece) {
        const int rc = aFile->real->pMethods->xWrite(aFile->real, aFile->pending + done, std::min(Piece, length - done),
                                                     aFile->pendingStart + done);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

int xClose(sqlite3_file *aFile)
{
    WindowFile *file = of(aFile);
    const int flushed = flush(file);
    std::free(file->window);
    std::free(file->pending);
    file->window = nullptr;
    file->pending = nullptr;
    const int rc = file->real->pMethods->xClose(file->real);
    return flushed != SQLITE_OK ? flushed : rc;
}

int xRead(sqlite3_file *aFile, void *aBuffer, int aAmount, sqlite3_int64 aOffset)
{
    WindowFile *file = of(aFile);
    if (const int rc = flush(file); rc != SQLITE_OK)
        return rc;
    sqlite3_file *real = file->real;
    const sqlite3_int64 end = aOffset + aAmount;
    auto inside = [file, aOffset, end] {
        return file->windowLength > 0 && aOffset >= file->windowStart && end <= file->windowStart + file->windowLength;
    };
    if (file->window && aAmount <= WindowBytes && !inside() && file->lastStart >= 0) {
        const bool forward = aOffset >= file->lastEnd && aOffset < file->lastEnd + ForwardGap;
        const bool backward = aOffset < file->lastStart && aOffset >= file->lastStart - ForwardGap;
        sqlite3_int64 size = 0;
        if ((forward || backward) && real->pMethods->xFileSize(real, &size) == SQLITE_OK && end <= size) {
            const sqlite3_int64 start = forward ? aOffset : std::max<sqlite3_int64>(0, end - WindowBytes);
            const int length = int(std::min<sqlite3_int64>(WindowBytes, size - start));
            file->windowLength = 0;
            int done = 0;
            while (done < length
                   && real->pMethods->xRead(real, file->window + done, std::min(Piece, length - done), start + done)
                          == SQLITE_OK)
                done += std::min(Piece, length - done);
            if (done == length) {
                file->windowStart = start;
                file->windowLength = length;
                file->bytesReadAhead += length;
                if (file->observer && !file->observer(file->observerContext, file->bytesReadAhead, size))
                    file->refused = true;
            }
        }
    }
    // Refused by the observer: this read and every one after it fail, so that the statement ends soon.
    if (file->refused) {
        forget(file);
        return SQLITE_IOERR_READ;
    }
    file->lastStart = aOffset;
    file->lastEnd = end;
    if (file->window && inside()) {
        std::memcpy(aBuffer, file->window + (aOffset - file->windowStart), size_t(aAmount));
        return SQLITE_OK;
    }
    return real->pMethods->xRead(real, aBuffer, aAmount, aOffset);
}

int xWrite(sqlite3_file *aFile, const void *aBuffer, int aAmount, sqlite3_int64 aOffset)
{
    WindowFile *file = of(aFile);
    forget(file);
    if (file->pending && aAmount < WindowBytes) {
        const bool follows = file->pendingLength > 0 && aOffset == file->pendingStart + file->pendingLength
                             && file->pendingLength + aAmount <= WindowBytes;
        if (!follows) {
            if (const int rc = flush(file); rc != SQLITE_OK)
                return rc;
            file->pendingStart = aOffset;
        }
        std::memcpy(file->pending + file->pendingLength, aBuffer, size_t(aAmount));
        file->pendingLength += aAmount;
        return SQLITE_OK;
    }
    if (const int rc = flush(file); rc != SQLITE_OK)
        return rc;
    return file->real->pMethods->xWrite(file->real, aBuffer, aAmount, aOffset);
}

int xTruncate(sqlite3_file *aFile, sqlite3_int64 aSize)
{
    if (const int rc = flush(of(aFile)); rc != SQLITE_OK)
        return rc;
    forget(of(aFile));
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xTruncate(real, aSize);
}

int xSync(sqlite3_file *aFile, int aFlags)
{
    if (const int rc = flush(of(aFile)); rc != SQLITE_OK)
        return rc;
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xSync(real, aFlags);
}

int xFileSize(sqlite3_file *aFile, sqlite3_int64 *aSize)
{
    if (const int rc = flush(of(aFile)); rc != SQLITE_OK)
        return rc;
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xFileSize(real, aSize);
}

int xLock(sqlite3_file *aFile, int aLock)
{
    if (const int rc = flush(of(aFile)); rc != SQLITE_OK)
        return rc;
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xLock(real, aLock);
}

int xUnlock(sqlite3_file *aFile, int aLock)
{
    if (const int rc = flush(of(aFile)); rc != SQLITE_OK)
        return rc;
    // Others may write once the lock is gone: what the window holds is not read again.
    if (aLock == SQLITE_LOCK_NONE)
        forget(of(aFile));
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xUnlock(real, aLock);
}

int xCheckReservedLock(sqlite3_file *aFile, int *aResult)
{
    if (const int rc = flush(of(aFile)); rc != SQLITE_OK)
        return rc;
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xCheckReservedLock(real, aResult);
}

int xFileControl(sqlite3_file *aFile, int aOp, void *aArg)
{
    if (aOp == ObserveOp) {
        WindowFile *file = of(aFile);
        if (!file->window)
            return SQLITE_NOTFOUND;
        file->observer = static_cast<Observer *>(aArg)->observer;
        file->observerContext = static_cast<Observer *>(aArg)->context;
        file->bytesReadAhead = 0;
        file->refused = false;
        return SQLITE_OK;
    }
    if (const int rc = flush(of(aFile)); rc != SQLITE_OK)
        return rc;
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xFileControl(real, aOp, aArg);
}

int xSectorSize(sqlite3_file *aFile)
{
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xSectorSize(real);
}

int xDeviceCharacteristics(sqlite3_file *aFile)
{
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xDeviceCharacteristics(real);
}

int xShmMap(sqlite3_file *aFile, int aRegion, int aSize, int aExtend, void volatile **aMemory)
{
    if (const int rc = flush(of(aFile)); rc != SQLITE_OK)
        return rc;
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xShmMap(real, aRegion, aSize, aExtend, aMemory);
}

int xShmLock(sqlite3_file *aFile, int aOffset, int aCount, int aFlags)
{
    if (const int rc = flush(of(aFile)); rc != SQLITE_OK)
        return rc;
    // With a write-ahead log the file stays locked between transactions; each transaction takes and leaves
    // its slots of the shared memory here: what was read before may have been checkpointed over since.
    forget(of(aFile));
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xShmLock(real, aOffset, aCount, aFlags);
}

void xShmBarrier(sqlite3_file *aFile)
{
    flush(of(aFile));
    sqlite3_file *real = of(aFile)->real;
    real->pMethods->xShmBarrier(real);
}

int xShmUnmap(sqlite3_file *aFile, int aDelete)
{
    if (const int rc = flush(of(aFile)); rc != SQLITE_OK)
        return rc;
    sqlite3_file *real = of(aFile)->real;
    return real->pMethods->xShmUnmap(real, aDelete);
}

// Version 2: no memory-mapped pages (xFetch), every page is read through xRead.
const sqlite3_io_methods g_methods = {
    2,         xClose,     xRead,      xWrite,      xTruncate,  xSync,
    xFileSize, xLock,      xUnlock,    xCheckReservedLock, xFileControl, xSectorSize,
    xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, nullptr, nullptr,
};

int xOpen(sqlite3_vfs *aVfs, sqlite3_filename aName, sqlite3_file *aFile, int aFlags, int *aOutFlags)
{
    WindowFile *file = of(aFile);
    std::memset(file, 0, sizeof(WindowFile));
    file->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(aFile) + sizeof(WindowFile));
    const int rc = g_base->xOpen(g_base, aName, file->real, aFlags, aOutFlags);
    if (rc != SQLITE_OK || !file->real->pMethods || file->real->pMethods->iVersion < 2) {
        if (rc == SQLITE_OK && file->real->pMethods)
            file->real->pMethods->xClose(file->real);
        return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    if (aFlags & SQLITE_OPEN_MAIN_DB) {
        file->window = static_cast<char *>(std::malloc(WindowBytes));
        if (aVfs == &g_writeVfs)
            file->pending = static_cast<char *>(std::malloc(WindowBytes));
    }
    forget(file);
    file->base.pMethods = &g_methods;
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs *, const char *aName, int aSync)
{
    return g_base->xDelete(g_base, aName, aSync);
}

int xAccess(sqlite3_vfs *, const char *aName, int aFlags, int *aResult)
{
    return g_base->xAccess(g_base, aName, aFlags, aResult);
}

int xFullPathname(sqlite3_vfs *, const char *aName, int aSize, char *aOut)
{
    return g_base->xFullPathname(g_base, aName, aSize, aOut);
}

int xRandomness(sqlite3_vfs *, int aSize, char *aOut)
{
    return g_base->xRandomness(g_base, aSize, aOut);
}

int xSleep(sqlite3_vfs *, int aMicroseconds)
{
    return g_base->xSleep(g_base, aMicroseconds);
}

int xCurrentTime(sqlite3_vfs *, double *aTime)
{
    return g_base->xCurrentTime(g_base, aTime);
}

int xGetLastError(sqlite3_vfs *, int aSize, char *aOut)
{
    return g_base->xGetLastError ? g_base->xGetLastError(g_base, aSize, aOut) : 0;
}

int xCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *aTime)
{
    return g_base->xCurrentTimeInt64(g_base, aTime);
}

} // namespace

namespace {

// Registers both VFS once; false when the system's VFS cannot be wrapped.
bool registerVfs()
{
    static std::once_flag registered;
    static bool ok = false;
    std::call_once(registered, [] {
        g_base = sqlite3_vfs_find(nullptr);
        if (!g_base || g_base->iVersion < 2 || !g_base->xCurrentTimeInt64)
            return;
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = int(sizeof(WindowFile)) + g_base->szOsFile;
        g_vfs.mxPathname = g_base->mxPathname;
        g_vfs.zName = "kolmar-readahead";
        g_vfs.xOpen = xOpen;
        g_vfs.xDelete = xDelete;
        g_vfs.xAccess = xAccess;
        g_vfs.xFullPathname = xFullPathname;
        g_vfs.xRandomness = xRandomness;
        g_vfs.xSleep = xSleep;
        g_vfs.xCurrentTime = xCurrentTime;
        g_vfs.xGetLastError = xGetLastError;
        g_vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
        g_writeVfs = g_vfs;
        g_writeVfs.zName = "kolmar-writebehind";
        ok = sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK && sqlite3_vfs_register(&g_writeVfs, 0) == SQLITE_OK;
    });
    return ok;
}

} // namespace

const char *sqlReadAheadVfsName()
{
    return registerVfs() ? g_vfs.zName : nullptr;
}

const char *sqlWriteBehindVfsName()
{
    return registerVfs() ? g_writeVfs.zName : nullptr;
}

bool sqlReadAheadObserve(sqlite3 *db, SqlReadAheadObserver observer, void *context)
{
    sqlite3_vfs *vfs = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK
        || (vfs != &g_vfs && vfs != &g_writeVfs))
        return false;
    Observer arg{observer, context};
    return sqlite3_file_control(db, "main", ObserveOp, &arg) == SQLITE_OK;
}
