// A check of a JPEG's entropy-coded scans made before stb_image 2.27 decodes
// them: the markers, tables and scans are read the way its decoder reads
// them, and every Huffman code and value is decoded with its bit reader's
// rules, without the transform or any pixel memory.
//
// The fault it exists for: stb_image's bit reader stops at a marker inside a
// scan but still takes the bits of the value it is reading, so its count of
// held bits goes negative; the next refill then shifts by 24 minus that count,
// 32 or more once the count is -8 or less (undefined behaviour). That happens
// when a scan's coded data stops at a marker in the middle of a value, where
// a well-formed scan never needs a bit past its data.
#pragma once
#include <cstddef>
#include <cstdint>

namespace brand {

enum class JpegScans {
  Sound,    // as far as stb_image gets, it uses only the file's own bits and values it set
  Cut,      // a scan needs bits past its data (the file or the scan ends first), or a
            // block no scan wrote would be shown (stb_image leaves it uninitialised)
  Unsafe,   // a Huffman or quantisation table no segment defined is used, a DC sum
            // leaves 32 bits, or the scans pass over the blocks far more often than
            // any encoder writes them
};

// Files that do not start like a JPEG, and files stb_image itself refuses
// before the first fault, are Sound: the decoder reports those.
JpegScans CheckJpegScans(const uint8_t* data, size_t size);

}  // namespace brand
