/*
 * Wraps the host's send, receive and poll calls so that callers see whole transfers and no signal
 * interruptions. The two transfer loops advance through the caller's buffer by what each call
 * moved, and the wait turns microseconds into poll's milliseconds. Failures leave the cause in
 * errno, which SocketLastErrorText reads, so it should be called before anything else changes
 * errno.
 */
#include "util/net/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <cerrno>
#include <cstring>

namespace prj {

int SocketStartup() {
    return 0;
}
int SocketCleanup() {
    return 0;
}

int32_t SendAll(int handle, const void* data, int32_t length) {
    const char* bytes = static_cast<const char*>(data);
    int32_t sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(handle, bytes + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n < 0) {
            // A signal arrived before any byte moved; nothing is lost by trying again.
            if (errno == EINTR) continue;
            return -1;
        }
        sent += static_cast<int32_t>(n);
    }
    return length;
}

int32_t ReceiveAll(int handle, void* buffer, int32_t size) {
    char* bytes = static_cast<char*>(buffer);
    int32_t received = 0;
    while (received < size) {
        const ssize_t n = ::recv(handle, bytes + received, static_cast<size_t>(size - received), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // The peer closed its side, so the result may be smaller than size, or 0.
        if (n == 0) break;
        received += static_cast<int32_t>(n);
    }
    return received;
}

int WaitReadable(int handle, int64_t timeout_us) {
    pollfd entry{handle, POLLIN, 0};
    // poll takes a negative time-out as no limit; this also covers negative arguments.
    int timeout_ms = -1;
    if (timeout_us > 0) {
        // Rounds up, so 1 microsecond becomes 1 millisecond and not 0, which would make poll
        // return at once.
        const int64_t rounded = (timeout_us + 999) / 1000;
        timeout_ms = rounded > INT32_MAX ? INT32_MAX : static_cast<int>(rounded);
    }
    for (;;) {
        const int result = ::poll(&entry, 1, timeout_ms);
        if (result < 0 && errno == EINTR) continue;
        return result;
    }
}

std::string SocketLastErrorText() {
    char buffer[256];
    // The GNU strerror_r answers a pointer that may or may not be the buffer.
    const char* text = ::strerror_r(errno, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace prj
