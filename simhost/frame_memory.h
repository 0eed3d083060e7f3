// What one frame of an effect takes of the process's address space, counted
// from the frame's settings before it starts: the host refuses a frame whose
// count exceeds what the process may have, since the software renderer,
// short of address space inside its own allocations, ends the process by a
// signal instead of failing a call.
#pragma once

#include <cstdint>
#include <vector>

namespace simhost {

// Mesa's software renderer runs one rasteriser thread a CPU (LP_NUM_THREADS
// where set), each with its own stack and bins: about 16 MB of address
// space a thread. Where the address space runs out under the driver, it
// fails its own allocations inside its compiler or rasteriser and takes
// the process down (or waits for a thread it could not make), so the host
// counts the threads before it lets the engine start or a frame run.
constexpr uint64_t kRasteriserThreadBytes = uint64_t(16) << 20;

// What the effect's triangulation is asked for: the parameters' values as
// the host holds them.
struct MeshSettings {
    // "Subdivisions" as a whole number (before the effect clamps it).
    int64_t subdivisions = 100;
    bool adaptive = false;
    int64_t max_iterations = 6;
    // "Enable Polygonal Alpha Clip".
    bool alpha_clip = false;
    // A surface with a thickness ("Thickness"): front, back and walls.
    bool extruded = false;
};

struct FrameSettings {
    int bpc = 8;
    // The "Antialiasing" choice, 1 (None) to 6.
    int32_t antialiasing = 1;
    uint64_t layer_pixels = 0;
    uint64_t output_pixels = 0;
    // The height map's slope map is drawn: its heights vary (a displacement
    // layer, a softened edge) or the displacement noise moves them.
    bool slope_map = false;
    bool pre_blur = false;
    // "3D Transparency" peels the surface's layers.
    bool peeling = false;
    // Shadow-map layers the lights cast into: one a spot or parallel light,
    // six a point light, at most twelve in all.
    uint32_t shadow_layers = 0;
    // Each image the scene's layers hold, decoded once by the host.
    std::vector<uint64_t> image_pixels;
    // Each layer parameter's image, once for every parameter naming it.
    std::vector<uint64_t> parameter_image_pixels;
    MeshSettings mesh;
    uint64_t rasteriser_threads = 4;
};

// Bytes of address space the frame needs at most, the process included.
uint64_t frame_memory_bytes(const FrameSettings& frame);

// Shadow-map layers for lights of these kinds: each spot or parallel light
// one, each point light six (the most a light close to the surface takes),
// at most twelve.
uint32_t shadow_map_layers(uint32_t spot_or_parallel_lights, uint32_t point_lights);

}  // namespace simhost
