// The host's count of a frame's memory held against the frame's real peak,
// feature by feature. The peak is the kernel's high-water mark of the
// child's address space (VmPeak), read while the child is held at its exit:
// the figure RLIMIT_AS bounds, so a count at or above it refuses in words
// every limit the frame would overrun. One run gives it where a search over
// limits takes many renders, and finds less, as allocations made under a
// limit give way. Each row is sized so that its feature's own share of the
// count (stated by a refusal under 400 MB) is what covers the peak.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "black_png.h"

namespace {

struct Ended {
    int status = -1;  // -1: ended by a signal
    long peak_mb = 0;
    std::string err;
};

// simhost with four rasteriser threads (the count grows with them), under an
// address-space limit of `limit_mb` where one is given.
Ended run(std::vector<std::string> args, long limit_mb = 0) {
    const std::string err_file = testing::TempDir() + "frame_memory_stderr";
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const struct rlimit limit {rlim_t(limit_mb) << 20, rlim_t(limit_mb) << 20};
        if (limit_mb > 0) setrlimit(RLIMIT_AS, &limit);
        setenv("LP_NUM_THREADS", "4", 1);
        if (!freopen(err_file.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Ended ended;
    int status = 0;
    // Held at its exec, then at its exit; its signals are passed on.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return ended;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    for (long signal = 0; ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(signal)) == 0;) {
        if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) break;
        signal = (status >> 16) == PTRACE_EVENT_EXIT ? 0 : WSTOPSIG(status);
        std::ifstream proc("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; signal == 0 && std::getline(proc, line);)
            if (line.compare(0, 7, "VmPeak:") == 0) ended.peak_mb = std::atol(line.c_str() + 7) >> 10;
    }
    if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
    std::ifstream e(err_file);
    ended.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    return ended;
}

TEST(FrameMemory, EachFeatureIsCountedUpToTheFramesPeak) {
    const std::string dir = testing::TempDir(), scene = dir + "frame_memory.json";
    std::ofstream(dir + "frame_memory.png", std::ios::binary) << tavrel_test::black_png(2048, 2048);
    std::string spots = R"({"type": "spot", "position": [500, 300, -500], "cone_angle": 90, "casts_shadows": true})";
    for (int i = 1; i < 12; ++i) spots += ", " + spots.substr(0, spots.find('}') + 1);
    // Close to the surface: six shadow maps each.
    const std::string point = R"({"type": "point", "position": [500, 300, -50], "casts_shadows": true})";
    struct Row {
        std::string feature, plugin;
        int width;  // the comp's, 5 : 3
        std::string layer, bpc, params, lights;
    };
    const Row rows[] = {
        {"Subdivisions", "LattixPro", 200, "200x120", "8", R"("Rows": 20, "Columns": 20, "Subdivisions": 600)", ""},
        {"Adaptive", "LattixPro", 200, "200x120", "8",
         R"("Adaptive": 1, "Subdivisions": 223, "Max Iterations": 10, "Tolerance": 0.01, "D. Noise Amplitude": 1000)",
         ""},
        {"extrusion", "Varnmoor", 200, "200x120", "8",
         R"("Adaptive": 0, "Subdivisions": 424, "Enable Polygonal Alpha Clip": 0)", ""},
        {"spot lights", "LattixPro", 1000, "1000x600", "16", R"("Antialiasing": "High")", spots},
        {"point lights", "LattixPro", 1000, "1000x600", "32", R"("Antialiasing": "Low")", point + ", " + point},
        {"3D Transparency", "LattixPro", 2000, "2000x1200", "16", R"("3D Transparency": "All layers")", ""},
        {"noise", "LattixPro", 1000, "4000x2400", "8", R"("D. Noise Amplitude": 1000, "Antialiasing": "None")", ""},
        {"layer parameters", "LattixPro", 400, "400x240", "16",
         R"("Reflection Layer": 1, "Mapping": "Cubic", "Backside Layer": 1, "Displacement Layer": 1)", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.feature);
        const int w = row.width, h = row.width * 3 / 5;
        std::ofstream(scene) << "{\"comp\": {\"width\": " << w << ", \"height\": " << h << "}, \"camera\": "
                             << "{\"zoom\": " << 2 * w / 3 << "}, \"layers\": [{\"image\": \"frame_memory.png\"}], "
                             << "\"lights\": [" << row.lights << "], \"params\": {" << row.params << "}}";
        const std::string output = dir + "frame_memory_out." + (row.bpc == "32" ? "exr" : "png");
        const std::vector<std::string> args = {std::string(TAVREL_BIN_DIR) + "/simhost", "render",
                                               std::string(TAVREL_PLUGIN_DIR) + "/Tavrel_" + row.plugin + ".so",
                                               "--scene", scene, "--size", row.layer, "--bpc", row.bpc,
                                               "--output", output};
        const Ended refused = run(args, 400);
        const size_t at = refused.err.find(" need about ");
        ASSERT_EQ(refused.status, 1) << refused.err;
        ASSERT_NE(refused.err.find(" MB to render into an output of ", at), std::string::npos) << refused.err;
        const Ended rendered = run(args);
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        ASSERT_GT(rendered.peak_mb, 0) << "no VmPeak read at the exit";
        EXPECT_GE(std::atol(refused.err.c_str() + at + 12), rendered.peak_mb);
        std::remove(output.c_str());
    }
    std::remove((dir + "frame_memory.png").c_str());
}

}  // namespace
