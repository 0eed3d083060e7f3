#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/gl/gl_driver.h"
#include "engine/gpu/gl_engine.h"
#include "tests/engine/shared_engine.h"

namespace {

using tavrel::GlPath;

// The workarounds each renderer gets, and those a forced path gives any of
// them, as --verbose names them.
TEST(GlDriver, WorkaroundsByRendererUnlessForced) {
    const std::string kSoftware = "bound_texture_footprint, bilinear_layer_read, throttle_instances";
    struct Case {
        const char* renderer;
        const char* forced;
        GlPath path;
        std::string names;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, GlPath::kSoftware, kSoftware},
        {"softpipe", nullptr, GlPath::kSoftware, kSoftware},
        {"Mesa X11 swrast", nullptr, GlPath::kSoftware, kSoftware},
        {"Software Rasterizer", nullptr, GlPath::kSoftware, kSoftware},
        // A card's Mesa driver names LLVM too: only the rasterisers count.
        {"AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", nullptr,
         GlPath::kHardware, "none"},
        {"NVIDIA GeForce RTX 3080/PCIe/SSE2", nullptr, GlPath::kHardware, "none"},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", nullptr, GlPath::kHardware, "none"},
        {"", nullptr, GlPath::kHardware, "none"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "hardware", GlPath::kHardware, "none"},
        {"NVIDIA GeForce RTX 3080/PCIe/SSE2", "software", GlPath::kSoftware, kSoftware},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.renderer) + " forced " + (c.forced ? c.forced : "(unset)"));
        tavrel::GlDriver driver;
        driver.renderer = c.renderer;
        tavrel::decide_gl_workarounds(driver, c.forced);
        EXPECT_EQ(driver.path, c.path);
        EXPECT_EQ(driver.path_forced, c.forced != nullptr);
        EXPECT_EQ(tavrel::workaround_names(driver.workarounds), c.names);
    }
}

TEST(GlDriver, VersionNumbers) {
    struct Case {
        const char* text;
        int gl, glsl;
    };
    const Case cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 450, 450},
        {"4.50", 450, 450},
        {"4.60 NVIDIA", 460, 460},
        {"3.2", 320, 320},
        {"2.1 Mesa 22.3.6", 210, 210},
        {"1.30", 130, 130},
        {"1.50 NVIDIA via Cg compiler", 150, 150},
        {"OpenGL ES 3.2", 0, 0},
        {"", 0, 0},
        {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string shown = c.text ? c.text : "(null)";
        EXPECT_EQ(tavrel::gl_version_number(c.text), c.gl) << shown;
        EXPECT_EQ(tavrel::glsl_version_number(c.text), c.glsl) << shown;
    }
}

// What the engine learned of this machine's driver, Mesa's llvmpipe, and
// gave its programs, textures and instancing.
TEST(GlDriver, TheEngineLearnedLlvmpipe) {
    tavrel_test::run_on_engine([](tavrel::GlEngine& engine) {
        const tavrel::GlDriver& driver = engine.driver();
        EXPECT_NE(driver.renderer.find("llvmpipe"), std::string::npos) << driver.renderer;
        EXPECT_TRUE(tavrel::missing_gl_requirements().empty());
        const char* forced = std::getenv(tavrel::kGlPathVariable);
        const bool hardware = forced != nullptr && std::string(forced) == "hardware";
        EXPECT_EQ(driver.path_forced, forced != nullptr);
        EXPECT_EQ(driver.path, hardware ? GlPath::kHardware : GlPath::kSoftware);
        EXPECT_EQ(driver.workarounds.throttle_instances, !hardware);
        // llvmpipe names derivative control and links it under 1.20, filters
        // anisotropically up to 16 and has neither NV extension.
        EXPECT_TRUE(driver.features.fine_derivatives);
        EXPECT_TRUE(driver.features.anisotropic_filtering);
        EXPECT_EQ(driver.features.max_anisotropy, 16.0f);
        EXPECT_FALSE(driver.features.multisample_filter_hint);
        EXPECT_FALSE(driver.features.nv_transform_feedback);
        EXPECT_TRUE(driver.features.multisample_textures);
        EXPECT_EQ(driver.limits.samples, 4);
        EXPECT_EQ(driver.limits.render_side(), 16384);
        const std::shared_ptr<const tavrel::GlDriver> running = tavrel::running_gl_driver();
        EXPECT_EQ(running->features, driver.features);
        EXPECT_EQ(running->workarounds, driver.workarounds);
    });
}

}  // namespace
