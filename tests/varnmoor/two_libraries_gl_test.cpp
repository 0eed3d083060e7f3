// Two copies of the engine in one process, each in a library of its own with
// local symbols, as the two effect libraries carry them: their engines start
// and stop at the same moments without a second freeglut initialisation,
// their X error traps never interleave, and when one library unloads no
// handler of it stays installed while the other goes on rendering. They
// take turns among themselves only, never waiting for another process.
#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Cycle = int (*)(int);
using Trap = int (*)(Display*, void (*)(void*), void*);
using SharesLock = int (*)();

struct Copy {
    void* library = nullptr;
    Cycle cycle = nullptr;
    Trap trap = nullptr;
    SharesLock shares_lock = nullptr;
    explicit Copy(const char* name) {
        library = dlopen((std::string(TAVREL_ENGINE_COPY_DIR) + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        cycle = reinterpret_cast<Cycle>(dlsym(library, "tavrel_engine_copy_cycle"));
        trap = reinterpret_cast<Trap>(dlsym(library, "tavrel_engine_copy_trap"));
        shares_lock = reinterpret_cast<SharesLock>(dlsym(library, "tavrel_engine_copy_shares_lock"));
    }
    ~Copy() {
        if (library != nullptr) dlclose(library);
    }
    void unload() {
        dlclose(library);
        library = nullptr;
    }
};

int count_errors(Display*, XErrorEvent*) { return 0; }
int keep_io(Display*) { return 0; }

TEST(TwoEngineCopies, StartStopTrapAndUnloadConcurrently) {
    Copy a("engine_copy_a.so");
    Copy b("engine_copy_b.so");
    ASSERT_TRUE(a.cycle && a.trap) << dlerror();
    ASSERT_TRUE(b.cycle && b.trap) << dlerror();
    ASSERT_NE(a.cycle, b.cycle);

    const auto io_before = XSetIOErrorHandler(keep_io);
    XSetIOErrorHandler(io_before);

    constexpr int kRounds = 3;
    int done_a = 0, done_b = 0, caught_a = 0, caught_b = 0;
    {
        std::thread ta([&] {
            done_a = a.cycle(kRounds);
            Display* d = XOpenDisplay(nullptr);
            for (int i = 0; i < 20; ++i) caught_a += a.trap(d, nullptr, nullptr);
            XCloseDisplay(d);
        });
        std::thread tb([&] {
            done_b = b.cycle(kRounds);
            Display* d = XOpenDisplay(nullptr);
            for (int i = 0; i < 20; ++i) caught_b += b.trap(d, nullptr, nullptr);
            XCloseDisplay(d);
        });
        ta.join();
        tb.join();
    }
    EXPECT_EQ(done_a, kRounds);
    EXPECT_EQ(done_b, kRounds);
    EXPECT_EQ(caught_a, 20);
    EXPECT_EQ(caught_b, 20);
    EXPECT_NE(glutGet(GLUT_INIT_STATE), 0);

    // The process's handler is again the one from before the traps.
    const auto before = XSetErrorHandler(count_errors);
    XSetErrorHandler(before);
    EXPECT_NE(before, nullptr);

    // One library goes while the other renders.
    int during_unload = 0;
    std::thread renderer([&] { during_unload = b.cycle(2); });
    a.unload();
    renderer.join();
    EXPECT_EQ(during_unload, 2);
    const auto after = XSetErrorHandler(count_errors);
    XSetErrorHandler(after);
    EXPECT_EQ(after, before);
    // The I/O error handler, installed with each trap, is the one from
    // before too.
    const auto io_after = XSetIOErrorHandler(keep_io);
    XSetIOErrorHandler(io_after);
    EXPECT_EQ(io_after, io_before);
}

// A child forked inside one library's trap inherits what the trap held, and
// locks the files in the temporary folder that a lock shared by the user's
// processes would use; then both libraries start their engines and trap
// errors at once. Neither waits for the child (a wait would last until the
// alarm ends the test), and the folder gains no file.
struct LockingChild {
    const char* paths[2];
    int ready[2], release[2];
    pid_t pid = -1;
    static void fork_inside(void* self) {
        LockingChild& c = *static_cast<LockingChild*>(self);
        if ((c.pid = fork()) != 0) return;
        // Async-signal-safe calls only: the parent has threads. An
        // open-file-description lock is refused where the trap's inherited
        // description holds it already.
        char held = 'y';
        close(c.release[1]);
        for (const char* path : c.paths) {
            const int fd = open(path, O_RDWR | O_CREAT, 0600);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) held = 'n';
            if (fd >= 0) fcntl(fd, F_OFD_SETLK, &lock);
        }
        if (write(c.ready[1], &held, 1) == 1) read(c.release[0], &held, 1);
        _exit(0);
    }
};

TEST(TwoEngineCopies, NeitherWaitsForAnotherProcessNorLeavesAFile) {
    Copy a("engine_copy_a.so"), b("engine_copy_b.so");
    ASSERT_TRUE(a.cycle && a.trap && a.shares_lock && b.cycle && b.trap && b.shares_lock) << dlerror();
    std::string tmp = (std::filesystem::temp_directory_path() / "tavrel-tmp-XXXXXX").string();
    ASSERT_NE(mkdtemp(&tmp[0]), nullptr);
    setenv("TMPDIR", tmp.c_str(), 1);
    const std::string uid = std::to_string(getuid());
    const std::string paths[2] = {tmp + "/.tavrel-x-error-trap-" + uid + ".lock",
                                  tmp + "/.tavrel-glut-init-" + uid + ".lock"};
    LockingChild child{{paths[0].c_str(), paths[1].c_str()}, {}, {}};
    ASSERT_TRUE(pipe(child.ready) == 0 && pipe(child.release) == 0);
    Display* display = XOpenDisplay(nullptr);
    EXPECT_EQ(a.trap(display, &LockingChild::fork_inside, &child), 1);
    XCloseDisplay(display);
    char held = 'n';
    ASSERT_TRUE(child.pid > 0 && read(child.ready[0], &held, 1) == 1 && held == 'y');
    // The child let go of what the trap held when it was forked: the
    // libraries still exclude each other, rather than each trapping alone
    // while the child lives.
    EXPECT_EQ(a.shares_lock(), 1);
    EXPECT_EQ(b.shares_lock(), 1);

    int results[2][2] = {};  // engine cycles done, errors caught
    const auto run = [](Copy* copy, int* result) {
        result[0] = copy->cycle(1);
        Display* d = XOpenDisplay(nullptr);
        for (int i = 0; i < 5; ++i) result[1] += copy->trap(d, nullptr, nullptr);
        XCloseDisplay(d);
    };
    alarm(60);  // both starts together take well under a second
    std::thread ta(run, &a, results[0]), tb(run, &b, results[1]);
    ta.join();
    tb.join();
    alarm(0);
    close(child.release[1]);
    waitpid(child.pid, nullptr, 0);
    for (const auto& result : results) EXPECT_EQ(std::vector<int>(result, result + 2), std::vector<int>({1, 5}));
    const std::set<std::filesystem::path> left(std::filesystem::directory_iterator(tmp), {});
    EXPECT_EQ(left, std::set<std::filesystem::path>(paths, paths + 2));
    std::filesystem::remove_all(tmp);
}

}  // namespace
