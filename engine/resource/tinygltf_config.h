#pragma once
// tinygltf as the engine builds it: images decoded by our stb_image, never encoded. Every unit that
// includes tinygltf goes through this header so its inline parts agree with tinygltf_impl.cpp.
#ifndef TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#endif
#include <tiny_gltf.h>
