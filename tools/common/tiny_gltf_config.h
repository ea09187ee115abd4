#pragma once
// tinygltf as the tools use it: no image decoding or encoding (the tools write their own PNG files)
// and the system's nlohmann-json.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_JSON
#include <nlohmann/json.hpp>
#include "tiny_gltf.h"
