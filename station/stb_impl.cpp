// stb_image (reading the land image) and stb_image_write (the map's PNG) built into the station,
// with the decoder's assertions off, so that a damaged land image is refused, not an abort.
#define STBI_ASSERT(x) ((void)0)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
