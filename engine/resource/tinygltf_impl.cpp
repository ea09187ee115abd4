// The one translation unit that compiles stb_image and tinygltf (reader and writer) for the engine.
// Third-party code: built with its warnings silenced (see CMakeLists.txt). tinygltf decodes the
// images embedded in glTF files with this stb_image; it writes no images itself.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#include "engine/resource/tinygltf_config.h"
