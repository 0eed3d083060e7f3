#include "engine/glx/process_wide_lock.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

// Why a socket name and not a lock file: a lock on a file in the temporary
// folder is one per user, not per process, so one hung render (or a debugger
// stopped inside an X error trap) held every other render of the user on the
// machine until it was killed, and the file stayed behind. Why a lock at all
// rather than a per-display hook: the I/O error handler has no per-display
// form (only the exit step that follows it has), client-side errors that
// Mesa's GLX raises reach the process-wide error handler through _XError,
// and freeglut's initialisation needs one check-and-call for the process in
// any case.

namespace tavrel {

namespace {

std::recursive_mutex& local_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

thread_local int g_depth = 0;

// A holder of another library keeps the name for one trap, an X round trip
// or a context's creation.
constexpr long kRetryNanoseconds = 200 * 1000;
// A name that stays held with no socket of this process bound to it is held
// by someone else: another process that bound it (a child forked while we
// held it lets go at once, below). Looking a few times, apart, keeps a holder of ours that lets go
// and takes it again between the failed bind and the look from passing for
// one.
constexpr int kForeignLooks = 3;

// The sockets this library holds names with. A child forked while one is
// held inherits the socket, and with it the name, which would keep the
// other libraries of this process waiting on the child (or, after a few
// looks, trapping without them); the child lets go of its copies first
// thing, before the code that forked runs on.
constexpr int kHeldSlots = 4;
std::atomic<int> g_held[kHeldSlots] = {-1, -1, -1, -1};

void let_go_in_child() {
    // Only close(): async-signal-safe, as a child of a threaded process
    // needs.
    for (std::atomic<int>& slot : g_held) {
        const int fd = slot.exchange(-1);
        if (fd >= 0) ::close(fd);
    }
}

// Whether the socket is now let go of in a fork; a library holds one name
// at a time but for a trap inside GLUT's start, so the slots never run out.
bool remember_held(int fd) {
    static std::once_flag registered;
    // Registered under this library's handle, so its unloading takes the
    // handler away with the code.
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, let_go_in_child); });
    for (std::atomic<int>& slot : g_held) {
        int empty = -1;
        if (slot.compare_exchange_strong(empty, fd)) return true;
    }
    return false;
}

// False in a forked child, whose copy of the socket went in the fork: the
// number may name another descriptor by now.
bool forget_held(int fd) {
    for (std::atomic<int>& slot : g_held) {
        int held = fd;
        if (slot.compare_exchange_strong(held, -1)) return true;
    }
    return false;
}

// The pid and, where /proc tells it, the process's start time in clock ticks
// since boot: a pid alone recurs in another pid namespace that shares this
// network namespace (the abstract names' scope). Read again after a fork,
// whose child is another process; called with the library's mutex held.
std::string process_identity() {
    static pid_t known_pid = 0;
    static std::string known;
    const pid_t pid = ::getpid();
    if (pid == known_pid) return known;
    std::string start;
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (std::getline(stat, line)) {
        // The command name in parentheses may hold spaces and parentheses;
        // the start time is the 20th field after its closing one.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos) {
            std::istringstream fields(line.substr(close + 1));
            std::string field;
            for (int i = 0; i < 20 && fields >> field; ++i) {
                if (i == 19) start = field;
            }
        }
    }
    known = std::to_string(static_cast<long>(pid)) + (start.empty() ? std::string() : "-" + start);
    known_pid = pid;
    return known;
}

struct Address {
    sockaddr_un un = {};
    socklen_t length = 0;
};

// An abstract name starts with a NUL byte; its length is the address's, not
// a terminator's.
Address abstract_address(const std::string& text) {
    Address address;
    address.un.sun_family = AF_UNIX;
    const std::size_t size = std::min(text.size(), sizeof address.un.sun_path - 1);
    std::memcpy(address.un.sun_path + 1, text.data(), size);
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    return address;
}

// Whether one of this process's descriptors is a socket bound to the
// address, as another library's holder is. Where the descriptors cannot be
// listed, the holder is taken for one of ours.
bool bound_in_this_process(const Address& address) {
    DIR* const dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return true;
    bool found = false;
    while (!found) {
        const dirent* const entry = ::readdir(dir);
        if (entry == nullptr) break;
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        Address bound;
        bound.length = sizeof bound.un;
        found = ::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&bound.un), &bound.length) == 0 &&
                bound.length == address.length && std::memcmp(&bound.un, &address.un, address.length) == 0;
    }
    ::closedir(dir);
    return found;
}

// The descriptor of a socket bound to the process's name for `name`, or -1
// where this library's mutex must do alone.
int bind_process_name(const char* name) {
    const Address address = abstract_address(std::string("tavrel-") + name + "-" + process_identity());
    int foreign_looks = 0;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address.un), address.length) == 0) return fd;
        const int error = errno;
        ::close(fd);
        if (error != EADDRINUSE) return -1;
        if (bound_in_this_process(address)) {
            foreign_looks = 0;
        } else if (++foreign_looks == kForeignLooks) {
            return -1;
        }
        const timespec pause = {0, kRetryNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
}

}  // namespace

ProcessWideLock::ProcessWideLock(const char* name) : local_(local_mutex()) {
    // A thread that already holds it (a trap inside a trap) holds the name
    // already; binding it again would wait for itself.
    if (g_depth > 0) {
        ++g_depth;
        return;
    }
    fd_ = bind_process_name(name);
    if (fd_ >= 0 && !remember_held(fd_)) {
        ::close(fd_);
        fd_ = -1;
    }
    ++g_depth;
}

ProcessWideLock::~ProcessWideLock() {
    --g_depth;
    // Closing the socket frees the name; the kernel does it too for a
    // process that ends holding it.
    if (fd_ >= 0 && forget_held(fd_)) ::close(fd_);
}

}  // namespace tavrel
