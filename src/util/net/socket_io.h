// Raw socket handle routines of the socket layer. A handle is a POSIX descriptor; -1 is none.
#pragma once

#include <cstdint>
#include <string>

namespace prj {

inline constexpr int kNoSocket = -1;

// Nothing to set up on POSIX; kept so that callers written for other hosts run unchanged. 0.
int SocketStartup();
int SocketCleanup();

// Sends until every byte has gone (never raising SIGPIPE): the length, or -1 as soon as a send fails.
int32_t SendAll(int handle, const void* data, int32_t length);
// Receives until the buffer is full or the peer closes: the byte count, or -1 when a receive fails.
int32_t ReceiveAll(int handle, void* buffer, int32_t size);
// Waits until the handle is readable: positive when readable, 0 on time-out, negative on error.
// A time-out of 0 waits without limit.
int WaitReadable(int handle, int64_t timeout_us);

// The host's message for the last socket error of this thread.
std::string SocketLastErrorText();

}  // namespace prj
