#pragma once
// Wavefront OBJ meshes of one object: positions, normals and texture coordinates with polygon
// faces (fanned into triangles), as the asset tools write them. Faces refer to their corners by
// "v", "v/vt", "v//vn" or "v/vt/vn" (1-based, or negative from the end). Anything else in the text
// (names, groups, materials, smoothing) is skipped.
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/mesh.h"

namespace engine {

// The triangles of `text` as one surface; false with `error` set (the line and what is wrong) when a
// face refers to a corner that does not exist or a number does not read. Normals missing from the
// file are generated.
bool parse_obj(std::string_view text, SurfaceArrays& out, std::string* error = nullptr);
// The mesh of an OBJ file (a resource path or a file path); null, with the reason logged, when the
// file is missing or damaged.
std::shared_ptr<Mesh> load_obj_mesh(const std::string& path);

}  // namespace engine
