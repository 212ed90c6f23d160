// The picture scaler's code: Debian ships stb_image_resize as a header, which the tool's build links as
// Debian's compiled library; here it is compiled from that header.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
