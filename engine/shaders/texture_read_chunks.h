// The fragment stage's texture reads with the driver's shader workarounds:
// a bound on the footprint a read hands the sampler, and the layer's own
// textures read from their texels where a pixel covers at most one. Each
// chunk is pasted into the fragment sources that read textures, after the
// preamble, whose defines (TAVREL_BOUND_TEXTURE_FOOTPRINT,
// TAVREL_BILINEAR_LAYER_READ) take the workarounds; without them both are
// plain reads.
#pragma once

#include <string>

namespace tavrel {

// The longest texture footprint, in texels along a texture axis, that the
// fragment stage hands to the sampler for one 2 x 2 pixel block under the
// bound_texture_footprint workaround.
constexpr int kLongestTextureFootprint = 16;

// `bounded_footprint(tex, coord)`: with bound_texture_footprint (the
// preamble's TAVREL_BOUND_TEXTURE_FOOTPRINT) coord where its block's
// footprint in tex is at most kLongestTextureFootprint texels along each
// axis, else the block's coordinates drawn together about its centre until
// it fits, else (coordinates not finite) the texture's centre; without it
// coord. `texture2D_bounded(tex, coord)` reads tex there. Fragment stage
// only.
const std::string& bounded_footprint_chunk();

// `texture2D_layer(tex, coord)`: with bilinear_layer_read (the preamble's
// TAVREL_BILINEAR_LAYER_READ) the layer's own textures read bilinearly from
// their four texels where a pixel's footprint is at most one texel, else
// filtered at the bounded footprint; without it one filtered read at the
// bounded footprint. Follows bounded_footprint_chunk(). Fragment stage only.
const std::string& layer_read_chunk();

// `texel_bilinear(tex, at, size)`: tex of `size` texels read bilinearly, in
// the shader, between the four texels about `at` (in texels, their centres
// at whole numbers), edge texels repeating beyond the edges. The layer read
// holds it already.
const std::string& texel_bilinear_chunk();

}  // namespace tavrel
