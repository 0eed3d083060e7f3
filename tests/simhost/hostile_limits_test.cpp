// Hostile input refused by what it would cost: images and a test pattern
// that need more memory than the process may have, under an address-space
// limit (RLIMIT_AS) that AddressSanitizer's shadow cannot start under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "black_png.h"
#include "hostile_runs.h"

namespace {

using namespace tavrel_test;

TEST(HostileInput, TooLargeForTheAddressSpaceIsRefusedFromItsHeader) {
    if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << kAddressSpaceCannotBeLimited;
    const HostileFolder folder("hostile_limits");
    // 8192 x 8192 pixels really there in 65 KB: refused from the header
    // under a 1 GB address space, as the layer and as a layer's image.
    const std::string black = folder.write("black.png", tavrel_test::black_png(8192, 8192));
    const std::string black_layer = folder.write("black_layer.json", R"({"layers": [{"image": "black.png"}]})");
    expect_refusals(folder, {
        {{"--input", black},
         black + ": 8192 x 8192 pixels need about 1536 MB to render, more than the 1024 MB this process may have\n",
         1024},
        // The header passes, the frame at its depth and anti-aliasing does
        // not: refused before the image is decoded.
        {{"--input", black},
         black + ": 8192 x 8192 pixels need about 5669 MB to render into an output of 8192 x 8192 at 8 bits and "
                 "\"Antialiasing\" Medium, more than the 2048 MB this process may have\n",
         2048},
        {{"--input", black, "--set", "Antialiasing=None", "--bpc", "16"},
         black + ": 8192 x 8192 pixels need about 5477 MB to render into an output of 8192 x 8192 at 16 bits and "
                 "\"Antialiasing\" None, more than the 2048 MB this process may have\n",
         2048},
        {{"--scene", black_layer},
         black + ": 8192 x 8192 pixels need about 1536 MB to render, more than the 1024 MB this process may have\n",
         1024},
        // The test pattern is bounded as an image file is, before it is made.
        {{"--size", "30000x30000"},
         "the test pattern: 30000 x 30000 pixels need about 20600 MB to render, more than the 1024 MB this process "
         "may have\n",
         1024},
        {{"/dev/zero"}, "/dev/zero is not a regular file, so not a shared library\n", 1024, "info"},
    });
}

}  // namespace
