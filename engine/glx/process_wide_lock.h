// A lock that every copy of the engine in this process shares, and nothing
// outside it. Each effect library links its own engine with local symbols, so
// a static mutex is one per library; Xlib's error handler and freeglut's
// initialisation are one per process. The lock joins a mutex of this library
// (threads of one library) with a name in the kernel's abstract socket
// namespace that every library of the process derives alike, from the
// process's own identity, and binds while it holds the lock (libraries among
// themselves). No other process ever holds that name on our behalf, so no
// render waits for another process's, and the name lives no longer than the
// socket: nothing is written to the file system.
#pragma once

#include <mutex>

namespace tavrel {

class ProcessWideLock {
public:
    // Blocks while another thread of this library, or another library of
    // this process, holds the same name; a thread that holds it already
    // (a trap inside a trap) takes it again at once. Where the name cannot
    // be bound (no sockets here, or a socket of another process holds it)
    // it falls back to this library's mutex alone rather than wait. A
    // child forked while the name is held lets go of it in the fork.
    explicit ProcessWideLock(const char* name);
    ~ProcessWideLock();

    ProcessWideLock(const ProcessWideLock&) = delete;
    ProcessWideLock& operator=(const ProcessWideLock&) = delete;

    // Whether this holder bound the name, so the other libraries are
    // excluded too (false for a holder nested inside another).
    bool across_libraries() const { return fd_ >= 0; }

private:
    std::unique_lock<std::recursive_mutex> local_;
    int fd_ = -1;
};

}  // namespace tavrel
