// What the engine learns of its OpenGL driver once, at start, into one
// record: whether the context offers everything the engine draws with, the
// driver's size and sample limits, the optional features it may use, and
// the workarounds this driver needs. The engine refuses to start on a
// context that lacks a requirement, so that nothing later calls an entry
// point the driver does not have; every other place reads the record
// instead of asking the driver, or reasoning about it, again.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tavrel {

// The two sets of workarounds a renderer string chooses between. kHardware,
// a graphics card's: none. kSoftware, Mesa's software rasterisers': every
// workaround of GlWorkarounds.
enum class GlPath { kHardware, kSoftware };

// Forces the path: "hardware" or "software". Read once, at engine start.
constexpr const char* kGlPathVariable = "TAVREL_GL_PATH";

// The driver's limits, as it answered them at start.
struct GlLimits {
    int texture_side = 0;        // GL_MAX_TEXTURE_SIZE
    int render_buffer_side = 0;  // GL_MAX_RENDERBUFFER_SIZE
    int viewport_width = 0;      // GL_MAX_VIEWPORT_DIMS
    int viewport_height = 0;
    int cube_map_side = 0;  // GL_MAX_CUBE_MAP_TEXTURE_SIZE
    int samples = 0;        // GL_MAX_SAMPLES
    // GL_MAX_COLOR_TEXTURE_SAMPLES and GL_MAX_DEPTH_TEXTURE_SAMPLES; 0
    // without multisampled textures.
    int colour_texture_samples = 0;
    int depth_texture_samples = 0;

    // The largest side the engine renders: the smallest of the texture,
    // render buffer and viewport sides.
    int render_side() const;
};

// The optional parts of OpenGL the engine uses where the driver has them,
// each proven at start by the use it is put to: a driver that names an
// extension and then refuses that use does without it.
struct GlFeatures {
    // GL_EXT_texture_filter_anisotropic or GL_ARB_texture_filter_anisotropic:
    // the largest ratio, answered and set on a texture without an error.
    bool anisotropic_filtering = false;
    float max_anisotropy = 1.0f;
    // GL_NV_multisample_filter_hint: GL_NICEST taken without an error.
    bool multisample_filter_hint = false;
    // GL_ARB_texture_multisample with glTexImage2DMultisample: its proxy
    // answers whether the anti-aliasing buffers of a size are held.
    bool multisample_textures = false;
    // GL_NV_transform_feedback with every entry point the captures call;
    // else the EXT one, which the engine requires.
    bool nv_transform_feedback = false;
    // dFdxFine and dFdyFine in a "#version 120" fragment stage with
    // GL_ARB_derivative_control enabled: a program using them compiled and
    // linked at start, from a source that names this driver's offering, so
    // that no shader cache can answer for it from another driver's (or the
    // same driver's under other extension overrides).
    bool fine_derivatives = false;

    bool operator==(const GlFeatures& other) const {
        return anisotropic_filtering == other.anisotropic_filtering && max_anisotropy == other.max_anisotropy &&
               multisample_filter_hint == other.multisample_filter_hint &&
               multisample_textures == other.multisample_textures &&
               nv_transform_feedback == other.nv_transform_feedback && fine_derivatives == other.fine_derivatives;
    }
};

// The driver's quirks the engine works around: one switch each, with its
// reason, all decided in decide_gl_workarounds.
struct GlWorkarounds {
    // Mesa's software sampler walks an anisotropic footprint's whole box: shaders bound it (texture_read_chunks.cpp).
    bool bound_texture_footprint = false;
    // Mesa's software sampler blurs and misplaces magnified reads: shaders read the layer's texels bilinearly.
    bool bilinear_layer_read = false;
    // Mesa's software rasteriser holds every unflushed binned instance: instances are fenced, a few in flight.
    bool throttle_instances = false;

    bool operator==(const GlWorkarounds& other) const {
        return bound_texture_footprint == other.bound_texture_footprint &&
               bilinear_layer_read == other.bilinear_layer_read && throttle_instances == other.throttle_instances;
    }
};

// The names of the workarounds taken, in the order declared, ", " between
// them ("bound_texture_footprint, bilinear_layer_read"); "none" for none.
std::string workaround_names(const GlWorkarounds& workarounds);

struct GlDriver {
    // GL_RENDERER, GL_VERSION and GL_SHADING_LANGUAGE_VERSION as the driver
    // gave them.
    std::string renderer;
    std::string version;
    std::string glsl_version;
    // A digest of those three texts and of the extensions the driver names.
    std::string offering_key;
    GlPath path = GlPath::kHardware;
    // Whether kGlPathVariable chose the path rather than the renderer.
    bool path_forced = false;
    GlLimits limits;
    GlFeatures features;
    GlWorkarounds workarounds;
};

// Whether GL_RENDERER names one of Mesa's software rasterisers (llvmpipe,
// softpipe, swrast).
bool software_renderer(const std::string& renderer);

// The one place a driver's workarounds are decided: the path of the
// driver's renderer string, unless `forced` (the variable's value; null: not
// set) names one, and the workarounds of that path. Any other value, the
// empty one included, throws GlEngineError naming the variable and the
// values it takes.
void decide_gl_workarounds(GlDriver& driver, const char* forced);

// "OpenGL 3.2" from "3.2", "4.5 (Compatibility Profile) Mesa 22.3.6" or
// "4.60 NVIDIA ...", as major x 100 + minor x 10 for OpenGL ("2.1": 210)
// and major x 100 + minor for GLSL ("1.50": 150, "4.60": 460); 0 for a
// null or unreadable string.
int gl_version_number(const char* text);
int glsl_version_number(const char* text);

// What the engine needs and the current context lacks, one entry each, in
// the order: version and profile, GLSL, extensions, entry points. Empty when
// nothing is missing. After glewInit, with the context current; clears the
// errors its queries leave.
std::vector<std::string> missing_gl_requirements();

// Learns the current context's driver (after glewInit, on the rendering
// thread): throws GlEngineError "OpenGL here (RENDERER) lacks what the
// engine needs: ..." naming every missing requirement, or the variable's
// error; else the whole record, the optional features tried by their uses.
GlDriver learn_gl_driver(const char* forced_path);

// The record of the engine running in this library, which every program it
// compiles, every texture it filters, every instancing it draws and every
// size the effects check follows; never null: before an engine has started,
// a graphics card's path with no features and no limits. An engine sets it
// at start, before it compiles anything, and it stays until the next
// engine's start: one library runs one engine at a time, and every engine
// of a process has the same driver.
std::shared_ptr<const GlDriver> running_gl_driver();
void set_running_gl_driver(const GlDriver& driver);

}  // namespace tavrel
