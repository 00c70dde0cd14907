// Checks on a logo file's bytes for faults of the stb_image release we build
// against (Debian's 2.27), made before stb_image sees the bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace brand {

// stb_image 2.27 does not bound the symbol count of a JPEG Huffman table
// (DHT): counts summing past 256 write past its tables. A DHT may be read at
// any FF C4 the decoder reaches, including after a scan where it searches
// for the next 0xFF, so every FF C4 in a file that starts like a JPEG is
// checked the way the decoder would read it. False when a table is too big.
bool JpegHuffmanTablesFit(const uint8_t* data, size_t size);

// stb_image 2.27 copies each IDAT chunk into a buffer it allocates only once
// some data has come: an empty first IDAT makes it call memcpy with a null
// destination (undefined behaviour, even for no bytes). Chunks are walked as
// the decoder reads them. False when a PNG's first IDAT is empty.
bool PngFirstImageDataChunkHasBytes(const uint8_t* data, size_t size);

}  // namespace brand
