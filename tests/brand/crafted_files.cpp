#include "crafted_files.h"

namespace brandtest {
namespace {

void Le16(Bytes* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
void Le32(Bytes* b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}
void Be16(Bytes* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v >> 8));
  b->push_back(static_cast<uint8_t>(v));
}

}  // namespace

Bytes Bmp24(int32_t width, int32_t height, size_t dataBytes) {
  Bytes b{'B', 'M'};
  Le32(&b, static_cast<uint32_t>(54 + dataBytes));
  Le32(&b, 0);
  Le32(&b, 54);
  Le32(&b, 40);
  Le32(&b, static_cast<uint32_t>(width));
  Le32(&b, static_cast<uint32_t>(height));
  Le16(&b, 1);
  Le16(&b, 24);
  for (uint32_t v : {0u, static_cast<uint32_t>(dataBytes), 2835u, 2835u, 0u, 0u}) Le32(&b, v);
  for (size_t i = 0; i < dataBytes; ++i) b.push_back(static_cast<uint8_t>(i * 7));
  return b;
}

Bytes Tga24(uint16_t width, uint16_t height, bool rle, const Bytes& data) {
  Bytes b{0, 0, static_cast<uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Le16(&b, width);
  Le16(&b, height);
  b.push_back(24);
  b.push_back(0);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes GifScreen(uint16_t width, uint16_t height) {
  Bytes b{'G', 'I', 'F', '8', '9', 'a'};
  Le16(&b, width);
  Le16(&b, height);
  // Global table of two colours; one 1 x 1 frame whose LZW codes are
  // clear, colour 0, end.
  const Bytes rest = {0x80, 0, 0, 0, 0, 0, 255, 255, 255, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, ';'};
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

Jpeg& Jpeg::Segment(uint8_t marker, const Bytes& body) {
  bytes.push_back(0xFF);
  bytes.push_back(marker);
  Be16(&bytes, static_cast<uint32_t>(body.size() + 2));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return *this;
}

Jpeg& Jpeg::Quant() {
  Bytes body(65, 1);
  body[0] = 0;
  return Segment(0xDB, body);
}

Jpeg& Jpeg::Huffman(int tableClass, int id, const Bytes& counts, const Bytes& symbols) {
  Bytes body{static_cast<uint8_t>(tableClass << 4 | id)};
  body.insert(body.end(), counts.begin(), counts.end());
  body.insert(body.end(), 16 - counts.size(), 0);
  body.insert(body.end(), symbols.begin(), symbols.end());
  return Segment(0xC4, body);
}

Jpeg& Jpeg::Frame(bool progressive, uint16_t width, uint16_t height, const std::vector<Bytes>& components) {
  Bytes body{8};
  Be16(&body, height);
  Be16(&body, width);
  body.push_back(static_cast<uint8_t>(components.size()));
  for (const Bytes& c : components) body.insert(body.end(), c.begin(), c.end());
  return Segment(progressive ? 0xC2 : 0xC0, body);
}

Jpeg& Jpeg::Scan(const std::vector<Bytes>& components, uint8_t start, uint8_t end, uint8_t approx,
                 const Bytes& coded) {
  Bytes body{static_cast<uint8_t>(components.size())};
  for (const Bytes& c : components) body.insert(body.end(), c.begin(), c.end());
  body.insert(body.end(), {start, end, approx});
  Segment(0xDA, body);
  return Raw(coded);
}

Jpeg& Jpeg::Raw(const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}

Bytes Jpeg::End() {
  Bytes out = bytes;
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

Bytes JpegScanCutInsideValue() {
  // DC: the 1-bit code 0 is category 6. AC: 00 is run 0 size 7 (decoded
  // with its value in one look-up), 01 is run 0 size 14, 10 ends the block.
  // The four coded bytes hold DC 0+6 bits, AC 00+7 bits, AC 01+14 bits: 32
  // bits, all that the reader's first refill took. The next refill meets the
  // EOI marker and adds nothing, yet the look-up still takes its 9 bits: the
  // count of held bits becomes -9 and the refill after shifts by 33.
  return Jpeg()
      .Quant()
      .Frame(false, 8, 8, {{1, 0x11, 0}})
      .Huffman(0, 0, {1}, {6})
      .Huffman(1, 0, {0, 3}, {0x07, 0x0E, 0x00})
      .Scan({{1, 0x00}}, 0, 63, 0, {0x00, 0x00, 0x40, 0x00})
      .End();
}

namespace {
// DC: the 1-bit code 0 is category 0. AC: the 1-bit code 0 ends the block.
Jpeg TwoBitBlockTables(uint16_t width, uint16_t height) {
  Jpeg jpeg;
  jpeg.Quant().Frame(false, width, height, {{1, 0x11, 0}}).Huffman(0, 0, {1}, {0}).Huffman(1, 0, {1}, {0});
  return jpeg;
}
}  // namespace

Bytes JpegOfTwoBitBlocks(uint16_t width, uint16_t height, size_t codedBytes) {
  return TwoBitBlockTables(width, height).Scan({{1, 0x00}}, 0, 63, 0, Bytes(codedBytes, 0)).End();
}

Bytes JpegRestartEveryBlock(uint16_t width) {
  Jpeg jpeg = TwoBitBlockTables(width, 8);
  jpeg.Segment(0xDD, {0, 1});
  Bytes coded;
  for (int block = 0; block < (width + 7) / 8; ++block) {
    if (block) coded.insert(coded.end(), {0xFF, static_cast<uint8_t>(0xD0 + (block - 1) % 8)});
    coded.push_back(0x3F);  // DC 0, end of block, padded with ones
  }
  return jpeg.Scan({{1, 0x00}}, 0, 63, 0, coded).End();
}

Bytes JpegDcSumPast32Bits() {
  // 16-bit quantisation with a DC step of 65535; DC: the 1-bit code 0 is
  // category 15; AC: the 1-bit code 0 ends the block. Two blocks of
  // DC +32767 (byte-stuffed 0xFF 00 where the bits make 0xFF): the second
  // DC, 65534 x 65535, leaves int.
  Bytes quant{0x10};
  for (int i = 0; i < 64; ++i) quant.insert(quant.end(), {0xFF, 0xFF});
  return Jpeg()
      .Segment(0xDB, quant)
      .Frame(false, 16, 8, {{1, 0x11, 0}})
      .Huffman(0, 0, {1}, {15})
      .Huffman(1, 0, {1}, {0})
      .Scan({{1, 0x00}}, 0, 63, 0, {0x7F, 0xFF, 0x00, 0x3F, 0xFF, 0x00, 0xBF})
      .End();
}

Bytes JpegUndefinedHuffmanTable() {
  // The scan names DC and AC tables 1; only tables 0 exist. stb_image would
  // decode with the uninitialised memory of its decoder.
  return TwoBitBlockTables(8, 8).Scan({{1, 0x11}}, 0, 63, 0, {0x3F}).End();
}

Bytes JpegComponentNoScanCovers() {
  // Three components; the one scan codes the first. stb_image would show the
  // other two from uninitialised memory.
  return Jpeg()
      .Quant()
      .Frame(false, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}})
      .Huffman(0, 0, {1}, {0})
      .Huffman(1, 0, {1}, {0})
      .Scan({{1, 0x00}}, 0, 63, 0, {0x3F})
      .End();
}

Bytes JpegRefinementBeforeDc() {
  // Progressive: an AC refinement scan (Ah 1) comes first; stb_image would
  // read its coefficients from uninitialised memory.
  return Jpeg()
      .Quant()
      .Frame(true, 8, 8, {{1, 0x11, 0}})
      .Huffman(1, 0, {1}, {0})
      .Scan({{1, 0x00}}, 1, 63, 0x10, {0x7F})
      .End();
}

Bytes JpegProgressiveWithoutDc() {
  // Progressive: one first AC scan (the block ends at once), no DC scan.
  return Jpeg()
      .Quant()
      .Frame(true, 8, 8, {{1, 0x11, 0}})
      .Huffman(1, 0, {1}, {0})
      .Scan({{1, 0x00}}, 1, 63, 0, {0x7F})
      .End();
}

}  // namespace brandtest
