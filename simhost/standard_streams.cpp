#include "simhost/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace simhost {
namespace {

// Standard output was closed when the run began: the reason its writes
// failed, also when the buffer left at the end holds none to fail again.
bool g_output_was_closed = false;

}  // namespace

bool open_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one: those below are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened != fd) {
            if (opened >= 0) ::close(opened);
            return false;
        }
        if (fd == 1) g_output_was_closed = true;
    }
    return true;
}

int close_standard_output(int status) {
    const bool failed_before = std::ferror(stdout) != 0;
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    int error = flushed ? 0 : errno;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    if (error == 0 && !closed) error = errno;
    if (!failed_before && flushed && closed) return status;
    // A write failed earlier and took its buffer with it: the reason is
    // gone unless the descriptor was closed.
    if (error == 0) error = g_output_was_closed ? EBADF : EIO;
    std::fprintf(stderr, "simhost: standard output: %s\n", std::strerror(error));
    return status != 0 ? status : 1;
}

}  // namespace simhost
