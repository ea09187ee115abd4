// The one translation unit that compiles tinygltf (writer and reader) for the tools. Images are
// neither decoded nor encoded by tinygltf here: the tools write their own PNG files.
#define TINYGLTF_IMPLEMENTATION
#include "tools/common/tiny_gltf_config.h"
