#include "koHeap.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

bool koHugePagesOnRequest()
{
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!mode.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = mode.readAll();
    return text.contains("[always]") || text.contains("[madvise]");
}

void koPrepareHeap(std::size_t aBytes)
{
#if defined(__GLIBC__) && defined(__linux__)
    if (aBytes == 0)
        return;
    // Every growth of the heap's top asks the system for aBytes more than needed; the first one happens now,
    // through allocations below the size that malloc would map on its own, until the top has grown.
    mallopt(M_TOP_PAD, int(aBytes));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::vector<void *> probes;
    while (probes.size() < 64 && reinterpret_cast<std::uintptr_t>(sbrk(0)) == before) {
        void *probe = std::malloc(120 * 1024);
        if (!probe)
            break;
        probes.push_back(probe);
    }
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    for (void *probe : probes)
        std::free(probe);
    if (end <= before || !koHugePagesOnRequest())
        return;
    // The new range, from the first 2 MiB boundary in it (the kernel gives huge pages to whole aligned ones).
    constexpr std::uintptr_t Huge = std::uintptr_t(2) << 20;
    const std::uintptr_t from = (before + Huge - 1) & ~(Huge - 1);
    if (end > from)
        madvise(reinterpret_cast<void *>(from), end - from, MADV_HUGEPAGE);
#else
    (void)aBytes;
#endif
}

void koReturnFreeMemory()
{
#if defined(__GLIBC__) && defined(__linux__)
    malloc_trim(0);
#endif
}
