// Whether a logo file is long enough to hold the picture its header claims,
// for the formats whose pixel data has a bounded size per pixel, read the way
// stb_image 2.27 reads their headers. Without it a file of a few dozen bytes
// claiming 30000 x 800 pixels is decoded from the zeros stb_image reads past
// the end: hundreds of milliseconds, and a black box or uninitialised memory
// where the logo was.
#pragma once
#include <cstddef>
#include <cstdint>

namespace brand {

// width x height is the size stb_image's info call reported. False when
//  - an uncompressed BMP or TGA has fewer bytes after its data offset than
//    its rows need (the last row's padding may be missing);
//  - an RLE TGA has more pixels than its packets could cover: every packet
//    is a header byte and at least one pixel value, for at most 128 pixels;
//  - a GIF's screen has more pixels than its LZW codes could produce: at
//    most eight codes per byte, the k-th code after a clear at most k pixels
//    and none longer than the 8192-entry code table.
// Other formats, and headers stb_image reads differently, pass.
bool PixelDataCanFit(const uint8_t* data, size_t size, int width, int height);

}  // namespace brand
