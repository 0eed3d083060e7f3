// Hostile input that the effect itself refuses once its engine runs, and a
// frame under an address space too short for the software renderer: these
// need a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostile_runs.h"

namespace {

using namespace tavrel_test;

TEST(HostileInput, GridsBeyondReachAreRefusedByTheEffect) {
    const HostileFolder folder("hostile_gl");
    // Coordinates a saved grid holds but no slider, drag or scene reaches:
    // 1e38 overflows the surface and left the frame empty with success.
    const std::string far_grid = folder.write("far.kztq", flat_grid(1, 1e38f));
    const std::string beyond_grid = folder.write("beyond.kztq", flat_grid(1, 31250.5f));
    expect_refusals(folder, {
        {{"--grid", far_grid},
         "Grid point R2-P2 is at z = 3.2e+40 pixels; a grid point may lie at most 10000000 pixels from the "
         "layer's centre along each axis.\n",
         0, "render", true},
        {{"--grid", beyond_grid},
         "Grid point R2-P2 is at z = 1.00002e+07 pixels; a grid point may lie at most 10000000 pixels from the "
         "layer's centre along each axis.\n",
         0, "render", true},
    });
}

// Where the address space runs short under Mesa's software renderer, the
// driver fails its own allocations inside its compiler or rasteriser and
// takes the process down, or waits for a thread it could not make. From a
// limit the engine cannot start in to one a frame fits in, every run ends in
// words or in a frame, never by a signal or a hang.
TEST(HostileInput, AShortAddressSpaceEndsInWordsOrAFrame) {
    if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << kAddressSpaceCannotBeLimited;
    const std::string output = testing::TempDir() + "short_address_space.png";
    int started = 0, refused_at_start = 0, rendered = 0;
    for (long limit_mb = 300; limit_mb <= 660; limit_mb += 60) {
        SCOPED_TRACE(std::to_string(limit_mb) + " MB");
        const Measured m = run_measured({"render", kHostilePlugin, "--output", output}, limit_mb);
        ASSERT_TRUE(m.status == 0 || m.status == 1) << "ended by a signal or not at all: " << m.err;
        if (m.status == 0) {
            ++rendered;
            continue;
        }
        if (m.err.find("simhost: the effect's engine needs about ") != std::string::npos) ++refused_at_start;
        else ++started;
        EXPECT_NE(m.err.find(" MB this process may have\n"), std::string::npos) << m.err;
    }
    EXPECT_GT(refused_at_start, 0);
    EXPECT_GT(rendered, 0);
    std::remove(output.c_str());
}

}  // namespace
