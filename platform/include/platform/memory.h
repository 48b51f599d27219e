#pragma once
// Memory hints. A text that is about to grow by tens of megabytes faults in far fewer pages when
// the kernel backs it with large pages; where it cannot, nothing changes.

#include <cstddef>

namespace platform {

void prefer_large_pages(void* start, std::size_t length);

} // namespace platform
