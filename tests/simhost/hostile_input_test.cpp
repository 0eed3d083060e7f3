// Hostile and careless input that simhost refuses before any engine or
// limit comes into play: these run under the sanitizers too.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "black_png.h"
#include "hostile_runs.h"

namespace {

using namespace tavrel_test;

TEST(HostileInput, EachIsRefusedInWordsWithoutOutputOrLargeMemory) {
    const HostileFolder folder("hostile");
    // 30000 x 30000 pixels promised by a few bytes of image data: 3.6 GB
    // to a reader that sizes its buffers by the header.
    const std::string few_zeros = deflated(std::string(64, '\0'));
    const std::string huge =
        folder.write("huge.png", png_file(30000, 30000, png_chunk("IDAT", few_zeros) + png_chunk("IEND", "")));
    // A text chunk that declares 2 GB in a 45-byte file.
    const std::string text = folder.write("text.png", png_file(1, 1, png_chunk("tEXt", "abcd", 0x7ffffff0u)));
    const std::string empty_grid = folder.write("empty.kztq", "");
    const std::string version_2 = folder.write("v2.kztq", flat_grid(2, 0.0f));
    const std::string nan_grid = folder.write("nan.kztq", flat_grid(1, std::numeric_limits<float>::quiet_NaN()));
    const std::string inf_grid = folder.write("inf.kztq", flat_grid(1, std::numeric_limits<float>::infinity()));
    const std::string late_time = folder.write("time.json", R"({"time": 1e10})");
    const std::string overflow = folder.write("overflow.json", R"({"comp": {"duration": 1e400}})");
    const std::string far_camera = folder.write("far.json", R"({"camera": {"position": [0, 0, 1e308]}})");
    const std::string keys = folder.write("keys.json", R"({"keyframes": {"Rotation": [[-1e308, 0], [1e308, 90]]}})");
    const std::string in_point = folder.write("in_point.json", R"({"layer": {"in_point": -1e300}})");
    const std::string focus = folder.write("focus.json", R"({"camera": {"focus_distance": 0}})");
    const std::string camera_layer =
        folder.write("camera_layer.json", R"({"camera": {}, "layers": [], "params": {"Displacement Layer": 1}})");
    const std::string light_layer = folder.write(
        "light_layer.json", R"({"layers": [{}], "lights": [{"type": "point"}], "params": {"Displacement Layer": 2}})");
    const std::string nul_key = folder.write("nul.json", std::string("{\"a\\u0000b\": 1}"));
    const std::string long_key = folder.write("long.json", "{\"" + std::string(100000, 'k') + "\": 1}");
    const std::string nul_image = folder.write("nul_image.json", R"({"layer": {"image": "a\u0000.png"}})");
    const std::string fixed_key = folder.write("fixed_key.json", R"({"keyframes": {"Rows": [[0, 2], [1, 3]]}})");
    // Sound files whose sides a layer cannot have, refused by simhost's own
    // limit before libpng's (its default is 1000000 pixels a side).
    const std::string wide = folder.write("wide.png", tavrel_test::black_png(65535, 1));
    const std::string tall = folder.write("tall.png", tavrel_test::black_png(1, 30001));
    // A megabyte of unclosed arrays: a parse that nests without bound.
    const std::string deep = folder.write("deep.json", std::string(1000000, '['));
    // The sizes of the first version's forms, which the effect answers with
    // a message and a default grid in place of the user's.
    const std::string first_a = folder.write("first_a.kztq", std::string(37064, '\0'));
    const std::string first_b = folder.write("first_b.kztq", std::string(37072, '\0'));
    const std::string first_version = ": the effect refused the grid: Quonsel Lattix:\n\nVersion 1.0 grid not supported.\n\n"
                                      "Using default grid.\n";
    const std::string saved = flat_grid(1, 0.0f);
    const std::string header_cut = folder.write("header_cut.kztq", saved.substr(0, 7));
    const std::string points_cut = folder.write("points_cut.kztq", saved.substr(0, 100));
    const std::string bad_trailer = folder.write("bad_trailer.kztq", saved.substr(0, saved.size() - 4) + "KZTX");
    const std::string two_grids = folder.write("two_grids.kztq", saved + saved);
    expect_refusals(folder, {
        {{"--input", huge},
         huge + ": cannot be read (declares 30000 x 30000 pixels, more than its " + std::to_string(few_zeros.size()) +
             " bytes of image data can hold)\n"},
        {{"--input", text}, text + ": cannot be read (chunk tEXt declares 2147483632 bytes, more than the file holds)\n"},
        {{"--input", wide}, wide + ": cannot be read (size 65535 x 1 out of range: each side from 1 to 30000 pixels)\n"},
        {{"--input", tall}, tall + ": cannot be read (size 1 x 30001 out of range: each side from 1 to 30000 pixels)\n"},
        {{"--scene", "/dev/zero"}, "scene: /dev/zero: larger than 16777216 bytes, more than a scene file can need\n"},
        {{"--grid", "/dev/zero"}, "/dev/zero: larger than 37072 bytes, more than a saved grid can need\n"},
        {{"--grid", folder.path()}, folder.path() + ": is a directory, not a file\n"},
        {{"--grid", empty_grid}, empty_grid + ": the file is empty, not a saved grid\n"},
        {{"--grid", version_2}, version_2 + ": a saved grid of version 2; version 1 is read\n"},
        {{"--grid", nan_grid}, nan_grid + ": the effect refused the grid: Invalid parameter file.\n"},
        {{"--grid", inf_grid}, inf_grid + ": the effect refused the grid: Invalid parameter file.\n"},
        {{"--grid", header_cut}, header_cut + ": a saved grid cut short in its header (7 of its 20 bytes)\n"},
        {{"--grid", points_cut}, points_cut + ": a saved grid of 1 x 1 cells cut short (100 of its 308 bytes)\n"},
        {{"--grid", bad_trailer},
         bad_trailer + ": a saved grid of 1 x 1 cells that does not end with \"KZTQ\" (bytes 304 to 307)\n"},
        {{"--load", two_grids},
         two_grids + ": a saved grid of 1 x 1 cells with 308 bytes after its closing \"KZTQ\" (bytes 308 to 615)\n", 0,
         "grid"},
        {{"--input", ""}, "--input needs a file path, not an empty one\n"},
        {{"--scene", ""}, "--scene needs a file path, not an empty one\n"},
        {{"--grid", ""}, "--grid needs a file path, not an empty one\n"},
        {{"--scene", late_time}, "scene: time: expected a number from -1e+06 to 1e+06\n"},
        {{"--scene", overflow},
         "scene: comp.duration: the number 1e400 at line 1, column 23 is beyond what a scene holds\n"},
        {{"--scene", far_camera}, "scene: camera.position[2]: expected a number from -1e+07 to 1e+07\n"},
        {{"--scene", keys}, "scene: keyframes.Rotation[0][0]: expected a number from -1e+06 to 1e+06\n"},
        {{"--scene", in_point}, "scene: layer.in_point: expected a number from -1e+06 to 1e+06\n"},
        {{"--scene", focus}, "scene: camera.focus_distance: expected a number from 0.001 to 1e+09\n"},
        {{"--scene", camera_layer},
         "Displacement Layer: layer 1 is a camera, not an image layer (it has the effect's layer only)\n"},
        {{"--scene", light_layer}, "Displacement Layer: layer 2 is a light, not an image layer (1..1)\n"},
        {{"--scene", nul_key}, "scene: a\\x00b: unknown key\n"},
        {{"--scene", long_key}, "scene: " + std::string(200, 'k') + "... (99800 more bytes): unknown key\n"},
        {{"--scene", nul_image}, "scene: layer.image: a path cannot hold a NUL character: \"a\\x00.png\"\n"},
        {{"--scene", fixed_key}, "Rows (parameter 3) cannot vary in time\n"},
        {{"--set", "Rows=1.5"}, "Rows: \"1.5\" is not a valid value (whole numbers 1..20)\n"},
        {{"--set", "Rows=0x10"}, "Rows: \"0x10\" is not a valid value (whole numbers 1..20)\n"},
        {{"--set", "Tolerance=0x1p3"}, "Tolerance: \"0x1p3\" is not a valid value (0.01..100)\n"},
        {{"--set", "Tolerance=200"}, "Tolerance: \"200\" is not a valid value (0.01..100)\n"},
        {{"--set", "Use for Specular=2"},
         "Use for Specular: \"2\" is not a valid value (1..13 except 2, 8, \"None\", \"RGB (Luma)\", \"Red\", "
         "\"Green\", \"Blue\", \"Alpha\", \"RGB (Luma) Inverted\", \"Red Inverted\", \"Green Inverted\", "
         "\"Blue Inverted\", \"Alpha Inverted\")\n"},
        {{"--set", "--output"}, "--set needs NAME=VALUE, not \"--output\"\n"},
        {{"--scene", deep}, "scene: [0][0][0][0]: nested deeper than a scene goes (4 levels)\n"},
        {{folder.path()}, folder.path() + " is a directory, not a shared library\n", 0, "info"},
        {{"--load", first_a}, first_a + first_version, 0, "grid"},
        {{"--grid", first_b}, first_b + first_version},
        {{"--grid", first_a}, first_a + first_version, 0, "ui"},
        {{"--columns", "2.5", "--rows", "2"}, "--columns takes a whole number from 1 to 20, not \"2.5\"\n", 0, "grid"},
        {{"--columns", "2", "--rows", "abc"}, "--rows takes a whole number from 1 to 20, not \"abc\"\n", 0, "grid"},
        {{"--columns", "99999999999", "--rows", "2"},
         "--columns takes a whole number from 1 to 20, not \"99999999999\"\n", 0, "grid"},
        {{"--size", "640x99999999999"}, "--size is WxH, each from 2 to 30000, not \"640x99999999999\"\n"},
        {{"--bpc", "abc"}, "--bpc is 8, 16 or 32, not abc\n"},
        {{"--click", "99999999999,1"}, "--click is X,Y[,MODS] in whole window pixels, not \"99999999999,1\"\n", 0,
         "ui"},
        {{"--click", "1,2", "--drag", "1.5,2"}, "--drag is X,Y in whole window pixels, not \"1.5,2\"\n", 0, "ui"},
    });
}

}  // namespace
