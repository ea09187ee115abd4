// stb_image_write's implementation for the tools' PNG writer.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
