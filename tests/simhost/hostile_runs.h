// Hostile and careless input through the verbs, as the hostile-input tests
// run it: each file is made by the test, a few bytes long, and each run must
// fail with its own message, exit 1, leave no output file, and stay far
// below the memory its input could make a careless reader take.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavrel_test {

inline const std::string kHostilePlugin = std::string(TAVREL_PLUGIN_DIR) + "/Tavrel_LattixPro.so";

// A refused run never holds an image: the plug-in, its libraries and the
// parsed input fit in this, while each hostile file asks for gigabytes
// from a reader that trusts it.
constexpr long kPeakLimitKb = 300 * 1024;
// A refusal the effect makes itself comes after its engine has started,
// which under AddressSanitizer alone takes about 310 MB.
constexpr long kEnginePeakLimitKb = 400 * 1024;

struct Measured {
    int status = -1;
    std::string err;
    long peak_kb = 0;
};

// AddressSanitizer reserves terabytes of address space for its shadow at
// start-up, so an ASan-built simhost cannot start under an address-space
// limit at all: those tests are labelled "unsanitized" and skip there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif
constexpr const char* kAddressSpaceCannotBeLimited =
    "AddressSanitizer reserves terabytes of address space at start-up: a process under an address-space limit "
    "cannot start";

// Runs simhost with `args` (no shell) and reads its own peak resident size
// from wait4: the figure belongs to that child alone.
// `memory_limit_mb` > 0 bounds the child's address space (RLIMIT_AS): the
// memory the host may assume it has.
inline Measured run_measured(const std::vector<std::string>& args, long memory_limit_mb = 0) {
    Measured m;
    std::string err_file = testing::TempDir() + "hostile_stderr_XXXXXX";
    const int fd = mkstemp(err_file.data());
    if (fd < 0) {
        ADD_FAILURE() << "mkstemp failed";
        return m;
    }
    std::vector<std::string> argv_text = {std::string(TAVREL_BIN_DIR) + "/simhost"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (memory_limit_mb > 0) {
            const struct rlimit limit {rlim_t(memory_limit_mb) << 20, rlim_t(memory_limit_mb) << 20};
            setrlimit(RLIMIT_AS, &limit);
        }
        // The host counts the software renderer's threads into what a frame
        // needs; four, whatever the machine, keep the figures the same.
        setenv("LP_NUM_THREADS", "4", 1);
        dup2(fd, 2);
        const int null_out = open("/dev/null", O_WRONLY);
        dup2(null_out, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fd);
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        ADD_FAILURE() << "fork or wait failed";
        return m;
    }
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.peak_kb = usage.ru_maxrss;
    std::ifstream e(err_file, std::ios::binary);
    m.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    std::remove(err_file.c_str());
    return m;
}

inline void put_u32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 0xff);
}

inline std::string png_chunk(const std::string& type, const std::string& data, uint32_t declared) {
    std::string c;
    put_u32(c, declared);
    const std::string body = type + data;
    c += body;
    put_u32(c, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    return c;
}
inline std::string png_chunk(const std::string& type, const std::string& data) {
    return png_chunk(type, data, uint32_t(data.size()));
}

// An RGBA header of `width` x `height` and `idat` as the image data.
inline std::string png_file(uint32_t width, uint32_t height, const std::string& after_header) {
    std::string ihdr;
    put_u32(ihdr, width);
    put_u32(ihdr, height);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + after_header;
}

inline std::string deflated(const std::string& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             uLong(raw.size()));
    out.resize(size);
    return out;
}

// A saved 2 x 2 grid (one cell) whose point `broken` has `z` as its
// position's z.
inline std::string flat_grid(uint16_t version, float z) {
    std::string s = "KZTQ";
    s += char(version & 0xff);
    s += char(version >> 8);
    s += std::string(2, '\0');
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    auto f32 = [&](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        le32(bits);
    };
    le32(4);
    le32(1);
    le32(1);
    for (int p = 0; p < 4; ++p) {
        s += '\0';
        for (int h = 0; h < 5; ++h) {
            s += char(h == 0 ? 1 : 0);
            s += '\0';
            f32(p % 2 ? 1.0f : -1.0f);
            f32(p / 2 ? 1.0f : -1.0f);
            f32(p == 3 && h == 0 ? z : 0.0f);
        }
    }
    return s + "KZTQ";
}

// A folder of a test's hostile files.
class HostileFolder {
public:
    explicit HostileFolder(const std::string& name)
        : path_(testing::TempDir() + name + "_" + std::to_string(getpid()) + "/") {
        if (mkdir(path_.c_str(), 0755) != 0) ADD_FAILURE() << "cannot make " << path_;
    }
    const std::string& path() const { return path_; }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ + name, std::ios::binary) << bytes;
        return path_ + name;
    }

private:
    std::string path_;
};

struct Refusal {
    std::vector<std::string> options;
    std::string error;  // the end of standard error
    long memory_limit_mb = 0;
    // The verb; render, grid and ui are given the plug-in first and an
    // output last (--output, --save, --png), info its options alone.
    std::string verb = "render";
    bool effect_refused = false;  // the effect's message, printed as it came, once its engine ran
};

// Runs each refusal, writing its output (if it wrote one) in `folder`.
inline void expect_refusals(const HostileFolder& folder, const std::vector<Refusal>& cases) {
    const std::string output = folder.path() + "out.png";
    for (const Refusal& c : cases) {
        std::vector<std::string> args = {c.verb};
        if (c.verb != "info") args.push_back(kHostilePlugin);
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (c.verb == "render") args.insert(args.end(), {"--output", output});
        if (c.verb == "grid") args.insert(args.end(), {"--save", output});
        if (c.verb == "ui") args.insert(args.end(), {"--png", output});
        const Measured m = run_measured(args, c.memory_limit_mb);
        std::string what = c.verb;
        for (const std::string& o : c.options) what += " " + o.substr(0, 80);
        EXPECT_EQ(m.status, 1) << what;
        const std::string expected = c.effect_refused ? c.error : "simhost: " + c.error;
        // An engine without a display may have said so first.
        ASSERT_GE(m.err.size(), expected.size()) << what << ": " << m.err;
        EXPECT_EQ(m.err.substr(m.err.size() - expected.size()), expected) << what;
        EXPECT_FALSE(std::ifstream(output).good()) << what;
        EXPECT_LT(m.peak_kb, c.effect_refused ? kEnginePeakLimitKb : kPeakLimitKb) << what;
    }
    std::remove(output.c_str());
}

}  // namespace tavrel_test
