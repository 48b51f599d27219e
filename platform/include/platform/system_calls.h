#pragma once
// The few system calls the file layer makes, reached through pointers so tests can make one fail
// and watch the error path run. Production code never changes them.

#include <sys/types.h>

namespace platform::system_calls {

extern ssize_t (*read)(int fd, void* buf, size_t count);
extern ssize_t (*write)(int fd, const void* buf, size_t count);
extern int (*fsync)(int fd);

// Puts the real calls back.
void restore();

} // namespace platform::system_calls
