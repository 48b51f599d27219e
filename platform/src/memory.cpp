#include "platform/memory.h"

#include <cstdint>

#include <sys/mman.h>

namespace platform {

void prefer_large_pages(void* start, std::size_t length) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge = 2u << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(start) + huge - 1) & ~(huge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + length) & ~(huge - 1);
    if (end > begin) {
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)start;
    (void)length;
#endif
}

} // namespace platform
