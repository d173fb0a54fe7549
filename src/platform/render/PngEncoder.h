#pragma once
// PNG bytes of a picture, made in memory so that the file can be written whole or not at all.
#include <cstdint>
#include <string>

namespace tw {

// `pixels`: `height` rows of `width` 0xAARRGGBB words, `pitch` bytes apart. Written as 8-bit RGB when every pixel is
// opaque (else RGBA), every row filtered against the one above and deflated at the fastest level, in bands over
// the cores: a screenshot is taken in the middle of a run and must not hold it up. The same picture gives the
// same bytes on every machine. Throws std::runtime_error when zlib fails or the picture is empty.
std::string encodePng(const std::uint32_t* pixels, int width, int height, int pitch);

} // namespace tw
