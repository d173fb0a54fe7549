#pragma once
// PNG bytes of a picture, made in memory so that the file can be written whole or not at all.
#include <cstdint>
#include <string>

namespace tw {

// `pixels`: `height` rows of `width` 0xAARRGGBB words, `pitch` bytes apart. Written as 8-bit RGB when every pixel is
// opaque (else RGBA) with the fastest deflate level: a screenshot is taken in the middle of a run and must not hold it up. Throws
// std::runtime_error when libpng fails.
std::string encodePng(const std::uint32_t* pixels, int width, int height, int pitch);

} // namespace tw
