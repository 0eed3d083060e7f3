#include "engine/gl/gl_driver.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "engine/core/engine_errors.h"
#include "engine/gl/gl_errors.h"
#include "engine/gl/gl_objects.h"

namespace tavrel {

namespace {

const char* gl_string(GLenum name) {
    // Mesa answers null for a GLSL version it cannot name.
    return reinterpret_cast<const char*>(glGetString(name));
}

std::string text_or(const char* text, const char* fallback) { return text != nullptr ? text : fallback; }

void clear_gl_errors() {
    // A context in error keeps a flag per kind: a bounded number of reads.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

struct EntryPoint {
    const char* name;
    const void* address;
};

#define TAVREL_ENTRY(f) EntryPoint{#f, reinterpret_cast<const void*>(f)}

// Every entry point beyond OpenGL 1.1 that the engine and the effects call
// unguarded. GLEW leaves a pointer null when the driver offers neither the
// version nor the extension that brings it; the optional ones
// (GL_NV_transform_feedback, glTexImage2DMultisample, glProgramParameteriEXT)
// are tested where they are called.
std::vector<EntryPoint> required_entry_points() {
    return {
        // Programs and uniforms.
        TAVREL_ENTRY(glCreateShader), TAVREL_ENTRY(glShaderSource), TAVREL_ENTRY(glCompileShader),
        TAVREL_ENTRY(glGetShaderiv), TAVREL_ENTRY(glGetShaderInfoLog), TAVREL_ENTRY(glDeleteShader),
        TAVREL_ENTRY(glCreateProgram), TAVREL_ENTRY(glAttachShader), TAVREL_ENTRY(glLinkProgram),
        TAVREL_ENTRY(glValidateProgram), TAVREL_ENTRY(glGetProgramiv), TAVREL_ENTRY(glGetProgramInfoLog),
        TAVREL_ENTRY(glIsProgram), TAVREL_ENTRY(glUseProgram), TAVREL_ENTRY(glDeleteProgram),
        TAVREL_ENTRY(glGetUniformLocation), TAVREL_ENTRY(glUniform1f), TAVREL_ENTRY(glUniform1fv),
        TAVREL_ENTRY(glUniform1i), TAVREL_ENTRY(glUniform1iv), TAVREL_ENTRY(glUniform2f), TAVREL_ENTRY(glUniform2i),
        TAVREL_ENTRY(glUniform3fv), TAVREL_ENTRY(glUniform4f), TAVREL_ENTRY(glUniform4fv),
        TAVREL_ENTRY(glUniformMatrix4fv), TAVREL_ENTRY(glDrawBuffers),
        // Textures, blending.
        TAVREL_ENTRY(glActiveTexture), TAVREL_ENTRY(glClientActiveTexture), TAVREL_ENTRY(glTexImage3D),
        TAVREL_ENTRY(glBlendColor), TAVREL_ENTRY(glBlendEquation),
        // Buffers and pixel buffers.
        TAVREL_ENTRY(glGenBuffers), TAVREL_ENTRY(glBindBuffer), TAVREL_ENTRY(glBufferData),
        TAVREL_ENTRY(glBufferSubData), TAVREL_ENTRY(glGetBufferParameteriv), TAVREL_ENTRY(glMapBuffer),
        TAVREL_ENTRY(glUnmapBuffer), TAVREL_ENTRY(glDeleteBuffers), TAVREL_ENTRY(glBindBufferBase),
        // Occlusion and primitive queries.
        TAVREL_ENTRY(glGenQueries), TAVREL_ENTRY(glBeginQuery), TAVREL_ENTRY(glEndQuery),
        TAVREL_ENTRY(glGetQueryObjectuiv), TAVREL_ENTRY(glDeleteQueries),
        // Framebuffer objects, blits, multisample storage, layers of arrays.
        TAVREL_ENTRY(glGenFramebuffersEXT), TAVREL_ENTRY(glBindFramebufferEXT),
        TAVREL_ENTRY(glDeleteFramebuffersEXT), TAVREL_ENTRY(glCheckFramebufferStatusEXT),
        TAVREL_ENTRY(glFramebufferTexture2DEXT), TAVREL_ENTRY(glFramebufferRenderbufferEXT),
        TAVREL_ENTRY(glFramebufferTextureLayerEXT), TAVREL_ENTRY(glGenRenderbuffersEXT),
        TAVREL_ENTRY(glBindRenderbufferEXT), TAVREL_ENTRY(glDeleteRenderbuffersEXT),
        TAVREL_ENTRY(glRenderbufferStorageMultisampleEXT), TAVREL_ENTRY(glBlitFramebufferEXT),
        TAVREL_ENTRY(glBindFramebuffer), TAVREL_ENTRY(glFramebufferTexture2D),
        // Float colour reads.
        TAVREL_ENTRY(glClampColor),
        // Fences, which bound the instances the software path holds.
        TAVREL_ENTRY(glFenceSync), TAVREL_ENTRY(glClientWaitSync), TAVREL_ENTRY(glDeleteSync),
    };
}

#undef TAVREL_ENTRY

bool ext_transform_feedback() {
    return GLEW_EXT_transform_feedback && glBeginTransformFeedbackEXT != nullptr &&
           glEndTransformFeedbackEXT != nullptr && glBindBufferOffsetEXT != nullptr &&
           glTransformFeedbackVaryingsEXT != nullptr && glGetTransformFeedbackVaryingEXT != nullptr;
}

bool nv_transform_feedback() {
    return GLEW_NV_transform_feedback && glBeginTransformFeedbackNV != nullptr &&
           glEndTransformFeedbackNV != nullptr && glBindBufferOffsetNV != nullptr &&
           glTransformFeedbackVaryingsNV != nullptr && glGetVaryingLocationNV != nullptr &&
           glActiveVaryingNV != nullptr;
}

// Hashes the texts the driver gives of itself, so that a source naming the
// digest is one no shader cache has seen under another offering.
std::string digest(const std::vector<std::string>& texts) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string& text : texts) {
        for (const char c : text + '\n') {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

std::string named_extensions() {
    // The compatibility profile, which the engine requires, gives them as
    // one text.
    if (const char* all = gl_string(GL_EXTENSIONS)) return all;
    clear_gl_errors();
    return "";
}

GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    TAVREL_CHECK_GL();
    return value;
}

GlLimits learn_limits(bool multisample_textures) {
    GlLimits limits;
    limits.texture_side = integer(GL_MAX_TEXTURE_SIZE);
    limits.render_buffer_side = integer(GL_MAX_RENDERBUFFER_SIZE);
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    TAVREL_CHECK_GL();
    limits.viewport_width = viewport[0];
    limits.viewport_height = viewport[1];
    limits.cube_map_side = integer(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    limits.samples = integer(GL_MAX_SAMPLES_EXT);
    if (multisample_textures) {
        limits.colour_texture_samples = integer(GL_MAX_COLOR_TEXTURE_SAMPLES);
        limits.depth_texture_samples = integer(GL_MAX_DEPTH_TEXTURE_SAMPLES);
    }
    return limits;
}

// Deletes a name a trial made, however the trial ends.
class TrialName {
public:
    TrialName(GLuint name, void (*release)(GLuint)) : name_(name), release_(release) {}
    ~TrialName() { release_(name_); }
    TrialName(const TrialName&) = delete;
    TrialName& operator=(const TrialName&) = delete;
    GLuint get() const { return name_; }

private:
    GLuint name_;
    void (*release_)(GLuint);
};

// The largest ratio, set on a texture as every filtered texture sets it;
// 0 where the driver refuses either.
float usable_max_anisotropy() {
    if (!GLEW_EXT_texture_filter_anisotropic && !GLEW_ARB_texture_filter_anisotropic) return 0.0f;
    clear_gl_errors();
    GLfloat largest = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    if (glGetError() != GL_NO_ERROR || !(largest >= 1.0f)) return 0.0f;
    const GLint bound = integer(GL_TEXTURE_BINDING_2D);
    bool taken = false;
    {
        const TrialName texture(gl_gen_texture(), gl_delete_texture);
        glBindTexture(GL_TEXTURE_2D, texture.get());
        TAVREL_CHECK_GL();
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, largest);
        taken = glGetError() == GL_NO_ERROR;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    TAVREL_CHECK_GL();
    return taken ? largest : 0.0f;
}

// Left at GL_NICEST, as every multisampled render buffer asks for it.
bool multisample_filter_hint_taken() {
    if (!GLEW_NV_multisample_filter_hint) return false;
    clear_gl_errors();
    glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
    return glGetError() == GL_NO_ERROR;
}

bool compiles(const TrialName& shader, const std::string& source) {
    const GLchar* text = source.c_str();
    glShaderSource(shader.get(), 1, &text, nullptr);
    glCompileShader(shader.get());
    GLint compiled = 0;
    glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &compiled);
    TAVREL_CHECK_GL();
    return compiled != 0;
}

// A program that takes fine differences, as the layer read does, compiled
// and linked. A driver may name the extension and offer it only to newer
// GLSL, and a shader cache answers a compile, and even a link, from the
// source's digest alone, whatever extensions the driver offers now: the
// source names the driver's offering, so the answer is this driver's own.
// A fragment stage that does not compile is never linked.
bool fine_derivatives_link(const std::string& offering_key) {
    const std::string vertex = "#version 120\nvoid main()\n{\n    gl_Position = ftransform();\n}\n";
    const std::string fragment = "#version 120\n"
                                 "#extension GL_ARB_derivative_control : enable\n"
                                 "// OpenGL offering " + offering_key + "\n"
                                 "void main()\n{\n"
                                 "    float v = gl_FragCoord.x * gl_FragCoord.y;\n"
                                 "    gl_FragColor = vec4(dFdxFine(v), dFdyFine(v), 0.0, 1.0);\n"
                                 "}\n";
    const TrialName vertex_shader(gl_create_shader(GL_VERTEX_SHADER), gl_delete_shader);
    const TrialName fragment_shader(gl_create_shader(GL_FRAGMENT_SHADER), gl_delete_shader);
    TAVREL_CHECK_GL();
    if (!compiles(vertex_shader, vertex) || !compiles(fragment_shader, fragment)) return false;
    const TrialName program(gl_create_program(), gl_delete_program);
    TAVREL_CHECK_GL();
    glAttachShader(program.get(), vertex_shader.get());
    glAttachShader(program.get(), fragment_shader.get());
    glLinkProgram(program.get());
    GLint linked = 0;
    glGetProgramiv(program.get(), GL_LINK_STATUS, &linked);
    TAVREL_CHECK_GL();
    return linked != 0;
}

GlFeatures learn_features(const std::string& offering_key) {
    GlFeatures features;
    const float anisotropy = usable_max_anisotropy();
    features.anisotropic_filtering = anisotropy >= 1.0f;
    features.max_anisotropy = features.anisotropic_filtering ? anisotropy : 1.0f;
    features.multisample_filter_hint = multisample_filter_hint_taken();
    features.multisample_textures = GLEW_ARB_texture_multisample && glTexImage2DMultisample != nullptr;
    features.nv_transform_feedback = nv_transform_feedback();
    features.fine_derivatives = fine_derivatives_link(offering_key);
    clear_gl_errors();
    return features;
}

std::mutex& running_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const GlDriver>& running() {
    static std::shared_ptr<const GlDriver> driver = std::make_shared<const GlDriver>();
    return driver;
}

}  // namespace

int GlLimits::render_side() const {
    return std::min({texture_side, render_buffer_side, viewport_width, viewport_height});
}

std::string workaround_names(const GlWorkarounds& workarounds) {
    const struct {
        bool taken;
        const char* name;
    } table[] = {
        {workarounds.bound_texture_footprint, "bound_texture_footprint"},
        {workarounds.bilinear_layer_read, "bilinear_layer_read"},
        {workarounds.throttle_instances, "throttle_instances"},
    };
    std::string names;
    for (const auto& w : table)
        if (w.taken) names += (names.empty() ? "" : ", ") + std::string(w.name);
    return names.empty() ? "none" : names;
}

bool software_renderer(const std::string& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(name) != std::string::npos) return true;
    return false;
}

void decide_gl_workarounds(GlDriver& driver, const char* forced) {
    driver.path_forced = forced != nullptr;
    if (forced == nullptr) {
        driver.path = software_renderer(driver.renderer) ? GlPath::kSoftware : GlPath::kHardware;
    } else if (std::string(forced) == "hardware") {
        driver.path = GlPath::kHardware;
    } else if (std::string(forced) == "software") {
        driver.path = GlPath::kSoftware;
    } else {
        throw GlEngineError(std::string(kGlPathVariable) + " is \"" + forced +
                            "\"; it takes \"hardware\" or \"software\".");
    }
    // Each of Mesa's software rasterisers has all three quirks; a graphics
    // card's driver none of them (it caps its own filter's taps, reads a
    // magnified texel bilinearly and bounds its own queue).
    const bool software = driver.path == GlPath::kSoftware;
    GlWorkarounds& w = driver.workarounds;
    w.bound_texture_footprint = software;
    w.bilinear_layer_read = software;
    w.throttle_instances = software;
}

int gl_version_number(const char* text) {
    int major = 0, minor = 0;
    if (text == nullptr || std::sscanf(text, "%d.%d", &major, &minor) != 2 || major < 0 || minor < 0) return 0;
    // The minor version is one digit ("4.6.0"); read "4.60" as 4.6.
    while (minor >= 10) minor /= 10;
    return major * 100 + minor * 10;
}

int glsl_version_number(const char* text) {
    int major = 0, minor = 0;
    if (text == nullptr || std::sscanf(text, "%d.%d", &major, &minor) != 2 || major < 0 || minor < 0) return 0;
    // GLSL minors have two digits ("1.50"); a one-digit one reads as tens.
    if (minor < 10) minor *= 10;
    return major * 100 + minor % 100;
}

std::vector<std::string> missing_gl_requirements() {
    std::vector<std::string> missing;
    const char* version = gl_string(GL_VERSION);
    const int gl = gl_version_number(version);
    // Geometry stages are GLSL 1.50 compatibility; the shading reads the
    // built-in matrices and the fixed-function material.
    bool compatibility = false;
    if (gl >= 320) {
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        compatibility = (profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
    }
    if (gl < 320 || !compatibility) {
        missing.push_back("OpenGL 3.2 with the compatibility profile (this is " + text_or(version, "no version") +
                          (gl >= 320 ? ", a core profile" : "") + ")");
    }
    const char* glsl = gl_string(GL_SHADING_LANGUAGE_VERSION);
    if (glsl_version_number(glsl) < 150)
        missing.push_back("GLSL 1.50 (" + (glsl != nullptr ? "this is " + std::string(glsl) : std::string("no version named")) +
                          ")");

    const struct {
        bool present;
        const char* name;
    } extensions[] = {
        {GLEW_ARB_texture_rectangle != 0, "GL_ARB_texture_rectangle"},
        {GLEW_EXT_texture_array != 0, "GL_EXT_texture_array"},
        {GLEW_EXT_gpu_shader4 != 0, "GL_EXT_gpu_shader4"},
        {nv_transform_feedback() || ext_transform_feedback(), "GL_EXT_transform_feedback"},
        {GLEW_NV_depth_clamp || GLEW_ARB_depth_clamp || gl >= 320, "GL_NV_depth_clamp"},
        {GLEW_EXT_framebuffer_object != 0, "GL_EXT_framebuffer_object"},
        {GLEW_EXT_framebuffer_blit != 0, "GL_EXT_framebuffer_blit"},
        {GLEW_EXT_framebuffer_multisample != 0, "GL_EXT_framebuffer_multisample"},
        {GLEW_ARB_pixel_buffer_object || GLEW_VERSION_2_1, "GL_ARB_pixel_buffer_object"},
        {GLEW_ARB_occlusion_query || GLEW_VERSION_1_5, "GL_ARB_occlusion_query"},
        // Mesa takes float formats away with these two whatever version it
        // names.
        {GLEW_ARB_texture_float != 0, "GL_ARB_texture_float"},
        {GLEW_ARB_color_buffer_float != 0, "GL_ARB_color_buffer_float"},
    };
    for (const auto& e : extensions)
        if (!e.present) missing.push_back(e.name);

    std::string entry_points;
    for (const EntryPoint& e : required_entry_points()) {
        if (e.address != nullptr) continue;
        entry_points += (entry_points.empty() ? "" : ", ") + std::string(e.name);
    }
    if (!entry_points.empty())
        missing.push_back((entry_points.find(',') == std::string::npos ? "the entry point " : "the entry points ") +
                          entry_points);
    clear_gl_errors();
    return missing;
}

GlDriver learn_gl_driver(const char* forced_path) {
    GlDriver driver;
    driver.renderer = text_or(gl_string(GL_RENDERER), "");
    driver.version = text_or(gl_string(GL_VERSION), "");
    driver.glsl_version = text_or(gl_string(GL_SHADING_LANGUAGE_VERSION), "");
    const std::vector<std::string> missing = missing_gl_requirements();
    if (!missing.empty()) {
        std::string text = "OpenGL here (" + (driver.renderer.empty() ? "no renderer named" : driver.renderer) +
                           ") lacks what the engine needs: ";
        for (std::size_t i = 0; i < missing.size(); ++i) text += (i == 0 ? "" : "; ") + missing[i];
        throw GlEngineError(text + ".");
    }
    decide_gl_workarounds(driver, forced_path);
    driver.offering_key = digest({driver.renderer, driver.version, driver.glsl_version, named_extensions()});
    driver.features = learn_features(driver.offering_key);
    driver.limits = learn_limits(driver.features.multisample_textures);
    clear_gl_errors();
    return driver;
}

std::shared_ptr<const GlDriver> running_gl_driver() {
    std::lock_guard<std::mutex> lock(running_mutex());
    return running();
}

void set_running_gl_driver(const GlDriver& driver) {
    auto record = std::make_shared<const GlDriver>(driver);
    std::lock_guard<std::mutex> lock(running_mutex());
    running() = std::move(record);
}

}  // namespace tavrel
