// The image decoder for the tests that read the shipped land.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
