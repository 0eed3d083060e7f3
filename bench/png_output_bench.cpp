// Writing the output PNG against rendering the frame it holds, as a user
// waits for both: `simhost render` of a 1920 x 1080 footage-like layer
// (colour gradients under deterministic grain, made here as a 16-bit PNG) at
// the effect's defaults, one child process a frame, its output a pipe this
// program reads. The frame's time runs from the child's start to the first
// bytes of its file (reading, engine, render), the writing's from there to
// the file's end. The aim: writing at most a quarter of the frame at 8 bits
// and half of it at 16 bits, with the file's size against its raw pixels.
// Run under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/png_output_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/guarded.h"
#include "bench/process_bench_main.h"
#include "simhost/image_io.h"

namespace {

namespace fs = std::filesystem;
using tavrel_bench::guarded;

const std::string kPlugin = std::string(TAVREL_PLUGIN_DIR) + "/Tavrel_LattixPro.so";
constexpr int kWidth = 1920, kHeight = 1080;

const fs::path& scratch() {
    static const fs::path root = fs::temp_directory_path() / ("png_output_bench_" + std::to_string(getpid()));
    return root;
}

// Grain that repeats with no pattern a compressor could find: a hash of the
// pixel and channel, -1..1.
double grain(uint32_t x, uint32_t y, uint32_t c) {
    uint32_t h = x * 0x9e3779b1u ^ (y + 0x7f4a7c15u) * 0x85ebca77u ^ (c + 1u) * 0xc2b2ae3du;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return double(h) / 2147483647.5 - 1.0;
}

// The layer: each colour channel a gradient of its own across, down and
// about the centre, under grain of 3 % either way, opaque.
const fs::path& footage() {
    static const fs::path path = [] {
        fs::create_directories(scratch());
        simhost::OwnedWorld image(kWidth, kHeight, 16);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const double u = double(x) / (kWidth - 1), v = double(y) / (kHeight - 1);
                const double r = std::hypot(u - 0.5, v - 0.5);
                const double base[3] = {0.15 + 0.7 * u, 0.2 + 0.6 * v, 0.8 - 0.9 * r};
                image.set_channel(x, y, 0, 1.0);
                for (int c = 1; c <= 3; ++c)
                    image.set_channel(x, y, c, std::clamp(base[c - 1] + 0.03 * grain(x, y, c), 0.0, 1.0));
            }
        const fs::path file = scratch() / "footage.png";
        simhost::write_png(file.string(), image);
        return file;
    }();
    return path;
}

struct Written {
    double frame_s = 0.0;  // start to the file's first bytes
    double write_s = 0.0;  // first bytes to the end
    size_t bytes = 0;
};

// One render of the footage at `bpc` into a pipe read here; the child must
// succeed and write a file.
Written render_into_pipe(int bpc) {
    const fs::path& input = footage();
    const fs::path fifo = scratch() / "output.png";
    const fs::path log = scratch() / "stderr.txt";
    fs::remove(fifo);
    if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("cannot make a pipe");
    // Opened before the child runs, without waiting for a writer, so that a
    // child that fails before its output is seen to exit.
    const int in = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) throw std::runtime_error("cannot open the pipe");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = tavrel_bench::start_simhost(
        {"render", kPlugin, "--input", input.string(), "--output", fifo.string(), "--bpc", std::to_string(bpc)},
        log.string());
    Written w;
    int status = 0;
    bool exited = pid < 0;
    std::vector<char> buffer(1 << 16);
    std::chrono::steady_clock::time_point first{};
    for (bool started = false;;) {
        // Until a writer has come, the pipe reports no hang-up: the wait
        // ends on data, or the child's exit is looked for every 20 ms.
        pollfd p{in, POLLIN, 0};
        if (poll(&p, 1, started ? -1 : 20) < 0) break;
        if (p.revents == 0) {
            if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
            if (exited) break;
            continue;
        }
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n > 0 && !started) {
            started = true;
            first = std::chrono::steady_clock::now();
        }
        if (n > 0) w.bytes += size_t(n);
        else if (n == 0 || errno != EAGAIN) break;
    }
    const auto end = std::chrono::steady_clock::now();
    close(in);
    if (!exited && pid > 0 && waitpid(pid, &status, 0) != pid) throw std::runtime_error("wait failed");
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || w.bytes == 0) {
        std::ifstream in_log(log);
        const std::string said((std::istreambuf_iterator<char>(in_log)), std::istreambuf_iterator<char>());
        const std::string how = pid < 0              ? "could not start"
                                : WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : WEXITSTATUS(status) != 0 ? "exited " + std::to_string(WEXITSTATUS(status))
                                                           : "wrote nothing";
        throw std::runtime_error("simhost render --bpc " + std::to_string(bpc) + " " + how + ": " +
                                 said.substr(0, 400));
    }
    w.frame_s = std::chrono::duration<double>(first - start).count();
    w.write_s = std::chrono::duration<double>(end - first).count();
    return w;
}

struct Depth {
    int bpc;
    const char* name;
    double aim;  // the writing's largest share of the frame
    Written mean{};
};
Depth g_depths[] = {{8, "BM_WritePng/8", 0.25}, {16, "BM_WritePng/16", 0.5}};

template <int Index>
void BM_WritePng(benchmark::State& state) {
    Depth& d = g_depths[Index];
    Written total;
    for (auto _ : state) {
        const Written w = render_into_pipe(d.bpc);
        state.SetIterationTime(w.write_s);
        total.frame_s += w.frame_s;
        total.write_s += w.write_s;
        total.bytes = w.bytes;
    }
    const double n = double(state.iterations());
    d.mean = {total.frame_s / n, total.write_s / n, total.bytes};
    state.counters["frame_ms"] = 1000.0 * d.mean.frame_s;
    state.counters["write_over_frame"] = d.mean.write_s / d.mean.frame_s;
    state.counters["file_mb"] = double(total.bytes) / 1e6;
}

void summarise(const tavrel_bench::FailureKeepingReporter& report) {
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
    for (const Depth& d : g_depths) {
        std::printf("%d-bit PNG of a %d x %d footage-like frame: ", d.bpc, kWidth, kHeight);
        if (report.failed_registered(d.name)) {
            std::printf("FAILED\n");
            continue;
        }
        if (d.mean.frame_s <= 0.0) {
            std::printf("not run\n");
            continue;
        }
        const double raw = double(kWidth) * kHeight * 4 * (d.bpc / 8);
        const double share = d.mean.write_s / d.mean.frame_s;
        std::printf("writing %.0f ms after a frame of %.0f ms, %.2f of it (aim: at most %.2f, %s); %.2f MB, "
                    "%.2f of its raw pixels\n",
                    1000.0 * d.mean.write_s, 1000.0 * d.mean.frame_s, share, d.aim, share <= d.aim ? "met" : "missed",
                    double(d.mean.bytes) / 1e6, double(d.mean.bytes) / raw);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return tavrel_bench::run_process_benchmarks(argc, argv,
                                                {{g_depths[0].name, guarded<BM_WritePng<0>>},
                                                 {g_depths[1].name, guarded<BM_WritePng<1>>}},
                                                {3, true, benchmark::kMillisecond}, summarise);
}
