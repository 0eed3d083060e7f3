#include "simhost/frame_memory.h"

#include <algorithm>

namespace simhost {
namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

// The process with its engine started and a frame's fixed costs (its
// programs, the capture target, the rasteriser's scenes at rest): 356 MB
// measured with the default mesh of 20,000 triangles, less that mesh's own
// count below, up to four rasteriser threads; each further thread adds 16 MB
// of stack and bins.
constexpr uint64_t kFrameBaseBytes = 350 * kMiB;

struct DepthBytes {
    uint64_t at8, at16, at32;
    uint64_t at(int bpc) const { return bpc == 8 ? at8 : bpc == 16 ? at16 : at32; }
};

// The layer: its decoded copy, the input world, its texture and the
// effect's layer target.
constexpr DepthBytes kLayerBytes{21, 35, 61};
// The height map's float slope map.
constexpr uint64_t kSlopeMapBytes = 16;
// The pre-blurred copy of the layer, a world at the frame's depth.
constexpr DepthBytes kBlurredCopyBytes{4, 8, 16};
// The output: the frame's target, its read-back and the output world, and
// the anti-aliasing buffers: four samples a pixel from "Low" up, a float
// target the views are summed in from "Medium" up.
constexpr DepthBytes kOutputBytes[3] = {{25, 44, 85}, {49, 81, 145}, {61, 89, 145}};
// Of those, the four-sample buffers (colour and depth) that a peeled frame
// does without: its layers are peeled into buffers of their own.
constexpr DepthBytes kMultisampleBytes{24, 37, 60};
// The peeling buffers at the output's size: two depth textures of three
// floats, and two front, two back and one blended colour texture, four
// bytes a texel for an 8-bit frame and four floats for a deeper one.
constexpr DepthBytes kPeelingBytes{2 * 12 + 5 * 4, 2 * 12 + 5 * 16, 2 * 12 + 5 * 16};
// A scene layer's image, decoded by the host at 16 bits a channel.
constexpr uint64_t kDecodedImageBytes = 8;
// A layer parameter's image once the effect reads it: the world the host
// checks it out into at the frame's depth, the effect's texture of it and
// the copies between them.
constexpr DepthBytes kParameterImageBytes{17, 33, 65};
// One shadow-map layer: 2048 x 2048 depth texels of four bytes, the bins of
// the pass that draws into it and the shading's look-ups of it (measured up
// to 21 MB a layer, with twelve spot lights on a 3000 x 2000 float frame).
constexpr uint64_t kShadowLayerBytes = 20 * kMiB;

// The triangulation's capture limits, as the effect sizes its buffers:
// whole triangles of three (s, t, code) vertices in each intermediate
// capture (half, less four a subdivision, for an extruded surface), and the
// placed vertices of 14 floats within 256 MiB.
constexpr uint64_t kCaptureTriangles = 1597830;
constexpr uint64_t kIntermediateTriangleBytes = 36;
constexpr uint64_t kPlacedVertexBytes = 56;
constexpr uint64_t kPlacedBytesLimit = 256 * kMiB;
// What the software renderer takes to draw the mesh, beside the effect's
// buffers: its vertex processing and the scenes of binned triangles waiting
// for the rasteriser threads, about 280 bytes a triangle and no more than
// 256 MiB however many. Measured at each depth and "Antialiasing", indexed
// and not: 190 to 430 bytes a triangle up to 300,000 triangles (the base's
// margin takes the excess), at most 220 MB for 1.4 to 1.6 million. How many
// scenes wait at once depends on the threads' timing: the same frame's peak
// moves by up to 40 MB from one run to the next.
constexpr uint64_t kDrawBytesPerTriangle = 280;
constexpr uint64_t kDrawBytesMost = 256 * kMiB;
// Every shadow caster draws the mesh again into its layer: a quarter of the
// draw's cost more for each of the first three casters, no more beyond
// (measured with 1 to 12 casters over 20,000 to 1.6 million triangles).
constexpr uint64_t kShadowPassesHeld = 3;

uint64_t clamp_whole(int64_t value, int64_t low, int64_t high) { return uint64_t(std::clamp(value, low, high)); }

// What the triangulation takes for these settings: the buffers the effect
// makes for it at most and the triangles it can draw at most.
struct MeshBound {
    uint64_t buffer_bytes = 0;
    uint64_t drawn_triangles = 0;
};

MeshBound mesh_bound(const MeshSettings& mesh) {
    // The effect clamps the subdivisions so, and caps the passes of the
    // adaptive refinement at "Max Iterations".
    const uint64_t n = clamp_whole(mesh.subdivisions, 16, mesh.adaptive ? 256 : 600);
    const uint64_t passes = clamp_whole(mesh.max_iterations, 1, 64);
    const uint64_t points = (n + 1) * (n + 1), grid = 2 * n * n;
    const uint64_t half = kCaptureTriangles / 2;
    const uint64_t capacity = !mesh.extruded ? kCaptureTriangles : half > 4 * n ? half - 4 * n : 0;
    MeshBound bound;
    // The surface's evaluation (three float textures a sample point), the
    // jittered sample points and the grid's triangle indices.
    bound.buffer_bytes = points * (3 * 16 + 8) + grid * 3 * 4;

    if (!mesh.adaptive && !mesh.alpha_clip) {
        // The uniform grid places each point once (each side's, extruded)
        // and draws through indices. Unclipped, only the square's border has
        // walls: two triangles along each of its 4 n edges.
        const uint64_t sides = mesh.extruded ? 2 : 1;
        const uint64_t walls = mesh.extruded ? 8 * n : 0;
        bound.buffer_bytes += 2 * points * 12 + (sides * points + 3 * walls + 3) * kPlacedVertexBytes;
        // The back's indices, the grid's captured topology the walls are
        // cut from and the wall capture, sized for six walls a triangle.
        if (mesh.extruded)
            bound.buffer_bytes += grid * 3 * 4 + (grid + 1) * kIntermediateTriangleBytes +
                                  std::min(6 * grid, capacity) * kIntermediateTriangleBytes;
        bound.drawn_triangles = sides * grid + walls;
        return bound;
    }

    // The levels: the clipped grid, or the refinement, which at most
    // quadruples each level up to the capacity, then the clip, which at
    // most doubles the last. Two captures take turns holding them, each
    // grown to every level's size in turn, the smaller left in the engine's
    // pool.
    uint64_t level = 0, sizes = 0;
    if (!mesh.adaptive) {
        level = std::min(2 * grid, capacity);
        sizes = level;
    } else {
        level = std::min(4 * grid, capacity);
        sizes = level;
        for (uint64_t pass = 1; pass < passes && level < capacity; ++pass) {
            level = std::min(4 * level, capacity);
            sizes += level;
        }
        const uint64_t clipped = std::min(2 * level, capacity);
        if (clipped > level) sizes += clipped;
        level = clipped;
    }
    bound.buffer_bytes += 2 * sizes * kIntermediateTriangleBytes;
    uint64_t placed = level;
    if (mesh.extruded) {
        // The back and the walls are captured from the last level, the
        // walls sized for six a triangle, and placed after the front.
        const uint64_t walls = std::min(6 * level, capacity);
        bound.buffer_bytes += (level + walls) * kIntermediateTriangleBytes;
        placed = 2 * level + walls;
    }
    const uint64_t placed_bytes = std::min(kPlacedBytesLimit, (placed + 1) * 3 * kPlacedVertexBytes);
    bound.buffer_bytes += placed_bytes;
    bound.drawn_triangles = std::min(placed, placed_bytes / (3 * kPlacedVertexBytes));
    return bound;
}

}  // namespace

uint32_t shadow_map_layers(uint32_t spot_or_parallel_lights, uint32_t point_lights) {
    return uint32_t(std::min<uint64_t>(12, uint64_t(spot_or_parallel_lights) + 6 * uint64_t(point_lights)));
}

uint64_t frame_memory_bytes(const FrameSettings& frame) {
    uint64_t bytes = kFrameBaseBytes + std::max<uint64_t>(4, frame.rasteriser_threads) * kRasteriserThreadBytes;

    uint64_t per_layer_pixel = kLayerBytes.at(frame.bpc);
    if (frame.slope_map) per_layer_pixel += kSlopeMapBytes;
    if (frame.pre_blur) per_layer_pixel += kBlurredCopyBytes.at(frame.bpc);
    bytes += frame.layer_pixels * per_layer_pixel;

    const int level = std::clamp(frame.antialiasing, 1, 3) - 1;
    uint64_t per_output_pixel = kOutputBytes[level].at(frame.bpc);
    if (frame.peeling) {
        if (level > 0) per_output_pixel -= kMultisampleBytes.at(frame.bpc);
        per_output_pixel += kPeelingBytes.at(frame.bpc);
    }
    bytes += frame.output_pixels * per_output_pixel;

    for (const uint64_t pixels : frame.image_pixels) bytes += pixels * kDecodedImageBytes;
    for (const uint64_t pixels : frame.parameter_image_pixels) bytes += pixels * kParameterImageBytes.at(frame.bpc);

    const MeshBound mesh = mesh_bound(frame.mesh);
    const uint64_t draw = std::min(mesh.drawn_triangles * kDrawBytesPerTriangle, kDrawBytesMost);
    bytes += mesh.buffer_bytes + draw;
    bytes += frame.shadow_layers * kShadowLayerBytes;
    bytes += std::min<uint64_t>(frame.shadow_layers, kShadowPassesHeld) * draw / 4;
    return bytes;
}

}  // namespace simhost
