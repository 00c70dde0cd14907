// Logo files written byte by byte, for the faults a header or a scan can
// carry: BMP, TGA and GIF headers over a given number of data bytes, and
// JPEGs assembled from segments with Huffman tables chosen so that each
// scan's bits spell out exactly the blocks a case needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brandtest {

using Bytes = std::vector<uint8_t>;

// 24-bit BMP with a 40-byte header (data at offset 54), then dataBytes bytes.
Bytes Bmp24(int32_t width, int32_t height, size_t dataBytes);
// 24-bit TGA, plain or RLE, then the given data bytes.
Bytes Tga24(uint16_t width, uint16_t height, bool rle, const Bytes& data);
// GIF89a with a screen of width x height, a two-colour table and one 1 x 1
// frame: 35 bytes.
Bytes GifScreen(uint16_t width, uint16_t height);

// A JPEG from segments.
struct Jpeg {
  Bytes bytes{0xFF, 0xD8};
  Jpeg& Segment(uint8_t marker, const Bytes& body);
  // DQT: table 0, 8-bit, every entry 1.
  Jpeg& Quant();
  // DHT: class (0 DC, 1 AC) and id, count of codes of each length 1..16
  // (given up to the last non-zero), the symbols in code order.
  Jpeg& Huffman(int tableClass, int id, const Bytes& counts, const Bytes& symbols);
  // SOF0 (baseline) or SOF2 (progressive): components are {id, h << 4 | v, quant table}.
  Jpeg& Frame(bool progressive, uint16_t width, uint16_t height, const std::vector<Bytes>& components);
  // SOS: components are {id, dc << 4 | ac}; then the scan's coded bytes.
  Jpeg& Scan(const std::vector<Bytes>& components, uint8_t start, uint8_t end, uint8_t approx, const Bytes& coded);
  Jpeg& Raw(const Bytes& more);
  Bytes End();  // appends EOI
};

// Baseline grayscale 8 x 8 whose only scan stops, at its EOI marker, while
// stb_image 2.27 is inside a value: the fault that shifted by 33.
Bytes JpegScanCutInsideValue();
// Baseline grayscale width x height whose tables code each block in two bits
// (DC 0, end of block), with codedBytes bytes of such blocks.
Bytes JpegOfTwoBitBlocks(uint16_t width, uint16_t height, size_t codedBytes);
// Baseline grayscale width x 8 of such blocks with a restart marker after
// every block.
Bytes JpegRestartEveryBlock(uint16_t width);

// Baseline grayscale 16 x 8 whose DC sum leaves int on the second block.
Bytes JpegDcSumPast32Bits();
// A scan naming Huffman tables no segment defined.
Bytes JpegUndefinedHuffmanTable();
// Three components, one scan, of the first.
Bytes JpegComponentNoScanCovers();
// Progressive: an AC refinement before any DC scan.
Bytes JpegRefinementBeforeDc();
// Progressive: a first AC scan and no DC scan.
Bytes JpegProgressiveWithoutDc();

}  // namespace brandtest
