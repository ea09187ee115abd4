#pragma once
// The landmark site meshes (assets/landmarks/<name>.obj): standing stones and lintels, a stone
// head, a lying statue with her torch arm raised, and a leaning tower, each one mesh in its own
// frame with the origin at the base centre. Written as Wavefront OBJ (positions, UVs, normals,
// triangles), with a small reader for the checks.
#include <string>
#include <vector>

#include "engine/render/mesh.h"

namespace propgen {

struct LandmarkSpec {
    std::string name;   // "sarsen_a"
    std::string path;   // "landmarks/sarsen_a.obj"
    engine::Vector3 size;  // nominal bounds, metres
};

const std::vector<LandmarkSpec>& landmark_specs();
// The mesh of a landmark (one surface); empty arrays for an unknown name.
engine::SurfaceArrays build_landmark(const std::string& name);
// OBJ text of a surface, numbers with fixed precision so the text is the same at every run.
std::string to_obj(const engine::SurfaceArrays& a, const std::string& object_name);
// Reads the positions, UVs, normals and triangles of an OBJ text (polygons are fanned into
// triangles; negative indices count from the end). Lines it cannot read are skipped, and a face
// with an index out of range is dropped; `ok` is false when nothing usable was found.
engine::SurfaceArrays read_obj(const std::string& text, bool* ok = nullptr);

}  // namespace propgen
