// stb_image and stb_image_resize built into the bridge itself, with their internal assertions off.
// The system's libstb is built with them on, and a damaged file (a JPEG with a bad Huffman code,
// for one) then ends the whole process in assert(); here such a file is refused like any other.
#define STBI_ASSERT(x) ((void)0)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBIR_ASSERT(x) ((void)0)
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
