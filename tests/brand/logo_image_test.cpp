// The logo on the CPU: the whole-number shrink, the premultiplied average,
// decoding real PNG files, and every kind of bad file giving the transparent
// fallback - refused from the header alone when it claims a huge picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "brand/assets/logo_image.h"
#include "crafted_files.h"
#include "logo_fixtures.h"

namespace {

using brand::LogoStatus;

// A valid PNG with an empty IDAT chunk before (or after) its image data.
std::vector<uint8_t> PngWithEmptyIdat(bool beforeData) {
  std::vector<uint8_t> png = brandtest::SolidPng(4, 4, 1, 2, 3, 255);
  const uint8_t empty[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
  const char* before = beforeData ? "IDAT" : "IEND";
  const auto at = std::search(png.begin(), png.end(), before, before + 4) - 4;
  png.insert(at, empty, empty + 12);
  return png;
}

// Bytes given to the decoder, and the status they must get: a loaded
// picture for Loaded, the transparent fallback otherwise.
struct DecodeCase {
  const char* what;
  brandtest::Bytes bytes;
  LogoStatus status;
};
template <size_t N>
void ExpectDecodeStatuses(const DecodeCase (&cases)[N]) {
  for (const DecodeCase& c : cases) {
    const brand::LogoImage image = brand::DecodeLogo(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(image.status, c.status) << c.what;
    EXPECT_EQ(image.loaded, c.status == LogoStatus::Loaded) << c.what;
  }
}

TEST(LogoShrink, WholeNumberFactorKeepsEachSideWithin2048) {
  struct Case {
    int w, h, k, outW, outH;
  };
  const Case table[] = {
      {4096, 1024, 2, 2048, 512}, {5000, 100, 3, 1666, 33}, {2048, 2048, 1, 2048, 2048},
      {2049, 7, 2, 1024, 3},      {1, 6147, 4, 1, 1536},    {6146, 2, 3, 2048, 1},
      {1, 1, 1, 1, 1},
  };
  for (const Case& c : table) {
    const int k = brand::LogoShrinkFactor(c.w, c.h);
    EXPECT_EQ(k, c.k) << c.w << "x" << c.h;
    const std::vector<uint8_t> src = brandtest::SolidRgba(c.w, c.h, 10, 20, 30, 255);
    int w = 0, h = 0;
    const std::vector<uint8_t> out = brand::ShrinkPremultiply(src.data(), c.w, c.h, k, &w, &h);
    EXPECT_EQ(w, c.outW);
    EXPECT_EQ(h, c.outH);
    ASSERT_EQ(out.size(), static_cast<size_t>(w) * h * 4);
    // Opaque blocks average to the colour itself, also where a block of a
    // picture thinner than k repeats its last row.
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[out.size() - 2], 30);
    EXPECT_EQ(out.back(), 255);
  }
}

TEST(LogoShrink, PremultipliesAndAveragesBlocks) {
  // One 2 x 2 block: opaque white, half-alpha red, transparent green, opaque black.
  const std::vector<uint8_t> block = {255, 255, 255, 255, 255, 0, 0, 128, 0, 255, 0, 0, 0, 0, 0, 255};
  int w = 0, h = 0;
  std::vector<uint8_t> out = brand::ShrinkPremultiply(block.data(), 2, 2, 2, &w, &h);
  ASSERT_EQ(w * h, 1);
  // r: (255 + 128) / 4 = 95.75 -> 96; g, b: 255 / 4 = 63.75 -> 64; a: (255+128+255) / 4 = 159.5 -> 160
  EXPECT_EQ(out, (std::vector<uint8_t>{96, 64, 64, 160}));
  // k = 1 only premultiplies; colours under zero alpha vanish.
  out = brand::ShrinkPremultiply(block.data(), 2, 2, 1, &w, &h);
  EXPECT_EQ(out, (std::vector<uint8_t>{255, 255, 255, 255, 128, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0, 255}));
}

TEST(LogoDecode, RealPngsAreShrunkWithTheSourceAspect) {
  struct Case {
    int w, h, outW, outH;
    float aspect;
  };
  for (const Case& c : {Case{4096, 1024, 2048, 512, 4.0f}, Case{5000, 100, 1666, 33, 50.0f}, Case{3, 5, 3, 5, 0.6f}}) {
    const std::vector<uint8_t> png = brandtest::SolidPng(c.w, c.h, 200, 100, 50, 255);
    const brand::LogoImage image = brand::DecodeLogo(png.data(), png.size());
    ASSERT_EQ(image.status, LogoStatus::Loaded);
    EXPECT_TRUE(image.loaded);
    EXPECT_EQ(image.width, c.outW);
    EXPECT_EQ(image.height, c.outH);
    EXPECT_FLOAT_EQ(image.aspect, c.aspect);
    EXPECT_EQ(std::vector<uint8_t>(image.texels.begin(), image.texels.begin() + 4),
              (std::vector<uint8_t>{200, 100, 50, 255}));
  }
  // An empty IDAT chunk after the image data is harmless.
  const std::vector<uint8_t> late = PngWithEmptyIdat(false);
  EXPECT_EQ(brand::DecodeLogo(late.data(), late.size()).status, LogoStatus::Loaded);
  // Fully transparent: zeros whatever the colour.
  const std::vector<uint8_t> clear = brandtest::SolidPng(16, 8, 255, 200, 100, 0);
  const brand::LogoImage image = brand::DecodeLogo(clear.data(), clear.size());
  ASSERT_TRUE(image.loaded);
  EXPECT_EQ(image.texels, std::vector<uint8_t>(16 * 8 * 4, 0));
}

// A valid PNG whose header claims another size (the IHDR fields; stb_image
// does not check chunk CRCs).
std::vector<uint8_t> PngClaiming(uint32_t w, uint32_t h) {
  std::vector<uint8_t> png = brandtest::SolidPng(4, 4, 1, 2, 3, 255);
  const uint8_t be[8] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                         uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h)};
  std::memcpy(png.data() + 16, be, 8);
  return png;
}

std::vector<uint8_t> GifClaiming(uint16_t w, uint16_t h) {
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                              0, 0, 0, ';'};
  return gif;
}

// A JPEG start with one Huffman table of 16 x 17 = 272 symbols (at most 256
// fit); stb_image 2.27 would write the excess past its tables.
std::vector<uint8_t> JpegWithOversizedHuffmanTable() {
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x23, 0x00};
  jpeg.insert(jpeg.end(), 16, 17);
  jpeg.insert(jpeg.end(), 272, 1);
  return jpeg;
}

TEST(LogoDecode, BadFilesGiveTheTransparentFallback) {
  const std::vector<uint8_t> good = brandtest::SolidPng(64, 64, 9, 9, 9, 255);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> corrupt = good;
  for (size_t i = 41; i < corrupt.size() - 16; ++i) corrupt[i] = static_cast<uint8_t>(i * 37);  // IDAT body
  std::vector<uint8_t> text(300, 'x');
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    LogoStatus status;
  };
  const Case cases[] = {
      {"empty", {}, LogoStatus::Unreadable},
      {"text", text, LogoStatus::Unrecognised},
      {"truncated png", truncated, LogoStatus::DecodeFailed},
      {"corrupt png", corrupt, LogoStatus::DecodeFailed},
      {"png claiming 60000 x 60000", PngClaiming(60000, 60000), LogoStatus::TooLarge},
      {"png claiming 6000 x 6000", PngClaiming(6000, 6000), LogoStatus::TooLarge},
      {"png claiming 40000 x 1", PngClaiming(40000, 1), LogoStatus::TooLarge},
      {"gif claiming 65535 x 65535", GifClaiming(65535, 65535), LogoStatus::TooLarge},
      {"png claiming 4000 x 4000 with 4 x 4 data", PngClaiming(4000, 4000), LogoStatus::DecodeFailed},
      {"jpeg with an oversized huffman table", JpegWithOversizedHuffmanTable(), LogoStatus::DecodeFailed},
      {"png whose first idat chunk is empty", PngWithEmptyIdat(true), LogoStatus::DecodeFailed},
  };
  for (const Case& c : cases) {
    const brand::LogoImage image = brand::DecodeLogo(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(image.status, c.status) << c.what;
    EXPECT_FALSE(image.loaded) << c.what;
    EXPECT_EQ(image.width * image.height, 1) << c.what;
    EXPECT_FLOAT_EQ(image.aspect, 1.0f) << c.what;
    EXPECT_EQ(image.texels, std::vector<uint8_t>(4, 0)) << c.what;
  }
}

// Bytes that cannot hold the claimed picture are refused before any pixel
// memory is taken (stb_image would decode zeros read past the end for
// hundreds of milliseconds, into an opaque box); files that just hold it
// still load.
TEST(LogoDecode, FilesTooShortForTheirPictureAreRefused) {
  using brandtest::Bytes;
  // TGA run packets: a header byte (repeat 128 times) and one BGR value.
  auto runs = [](int packets) {
    Bytes b;
    for (int i = 0; i < packets; ++i) b.insert(b.end(), {0xFF, 10, 20, 30});
    return b;
  };
  const DecodeCase cases[] = {
      {"54-byte bmp claiming 30000 x 800", brandtest::Bmp24(30000, 800, 0), LogoStatus::Truncated},
      {"bmp 3 x 2 with every byte", brandtest::Bmp24(3, 2, 24), LogoStatus::Loaded},
      {"bmp 3 x 2 without the last row's padding", brandtest::Bmp24(3, 2, 21), LogoStatus::Loaded},
      {"bmp 3 x 2 one pixel short", brandtest::Bmp24(3, 2, 18), LogoStatus::Truncated},
      {"68-byte rle tga claiming 32768 x 700", brandtest::Tga24(32768, 700, true, Bytes(50, 0)),
       LogoStatus::Truncated},
      {"68-byte tga claiming 32768 x 700", brandtest::Tga24(32768, 700, false, Bytes(50, 0)), LogoStatus::Truncated},
      {"rle tga 256 x 4 in eight runs of 128", brandtest::Tga24(256, 4, true, runs(8)), LogoStatus::Loaded},
      {"rle tga 256 x 4 in seven runs of 128", brandtest::Tga24(256, 4, true, runs(7)), LogoStatus::Truncated},
      {"tga 4 x 2 with every byte", brandtest::Tga24(4, 2, false, Bytes(24, 9)), LogoStatus::Loaded},
      {"tga 4 x 2 one byte short", brandtest::Tga24(4, 2, false, Bytes(23, 9)), LogoStatus::Truncated},
      {"35-byte gif claiming a 5000 x 5000 screen", brandtest::GifScreen(5000, 5000), LogoStatus::Truncated},
      {"35-byte gif with a 100 x 100 screen", brandtest::GifScreen(100, 100), LogoStatus::Loaded},
      {"jpeg claiming 30000 x 800 with 16 blocks of data", brandtest::JpegOfTwoBitBlocks(30000, 800, 4),
       LogoStatus::Truncated},
      {"jpeg 64 x 16 with its 16 blocks", brandtest::JpegOfTwoBitBlocks(64, 16, 4), LogoStatus::Loaded},
  };
  ExpectDecodeStatuses(cases);
}

// JPEG scans that stb_image 2.27 would read into undefined behaviour or
// uninitialised memory are refused; well-formed scans of the same shapes
// load.
TEST(LogoDecode, JpegScansStbImageWouldMisreadAreRefused) {
  const DecodeCase cases[] = {
      {"scan cut at a marker inside a value (stb shifts by 33)", brandtest::JpegScanCutInsideValue(),
       LogoStatus::Truncated},
      {"dc sum past 32 bits", brandtest::JpegDcSumPast32Bits(), LogoStatus::DecodeFailed},
      {"scan naming huffman tables never defined", brandtest::JpegUndefinedHuffmanTable(), LogoStatus::DecodeFailed},
      {"component no scan covers", brandtest::JpegComponentNoScanCovers(), LogoStatus::Truncated},
      {"progressive refinement before any dc scan", brandtest::JpegRefinementBeforeDc(), LogoStatus::DecodeFailed},
      {"progressive without a dc scan", brandtest::JpegProgressiveWithoutDc(), LogoStatus::Truncated},
      {"restart marker after every block", brandtest::JpegRestartEveryBlock(64), LogoStatus::Loaded},
      {"two blocks in one byte", brandtest::JpegOfTwoBitBlocks(16, 8, 1), LogoStatus::Loaded},
  };
  ExpectDecodeStatuses(cases);
}

// The committed corpus of the logo fuzz target: the seeds of every format
// (progressive JPEG included) load, so no guard refuses a sound file; every
// input that once found a fault is refused.
TEST(LogoDecode, FuzzCorpusSeedsLoadAndFindingsAreRefused) {
  struct Case {
    const char* file;
    LogoStatus status;
  };
  const Case cases[] = {
      {"logo-24.bmp", LogoStatus::Loaded},
      {"logo-32.bmp", LogoStatus::Loaded},
      {"logo-32.tga", LogoStatus::Loaded},
      {"logo-palette.tga", LogoStatus::Loaded},
      {"logo-rle.tga", LogoStatus::Loaded},
      {"logo.gif", LogoStatus::Loaded},
      {"logo-animated.gif", LogoStatus::Loaded},
      {"logo-rgba.png", LogoStatus::Loaded},
      {"logo-gray.png", LogoStatus::Loaded},
      {"logo-palette.png", LogoStatus::Loaded},
      {"logo-interlaced-16bit.png", LogoStatus::Loaded},
      {"logo-420.jpg", LogoStatus::Loaded},
      {"logo-444.jpg", LogoStatus::Loaded},
      {"logo-gray.jpg", LogoStatus::Loaded},
      {"logo-cmyk.jpg", LogoStatus::Loaded},
      {"logo-progressive.jpg", LogoStatus::Loaded},
      {"logo-422-progressive.jpg", LogoStatus::Loaded},
      {"logo-gray-progressive.jpg", LogoStatus::Loaded},
      {"jpeg-restart-every-block.jpg", LogoStatus::Loaded},
      {"finding-jpeg-scan-cut-inside-value.jpg", LogoStatus::Truncated},
      {"finding-jpeg-dc-sum-past-32-bits.jpg", LogoStatus::DecodeFailed},
      {"finding-jpeg-undefined-huffman-table.jpg", LogoStatus::DecodeFailed},
      {"finding-jpeg-component-no-scan-covers.jpg", LogoStatus::Truncated},
      {"finding-jpeg-refinement-before-dc.jpg", LogoStatus::DecodeFailed},
      {"finding-jpeg-progressive-without-dc.jpg", LogoStatus::Truncated},
      {"finding-jpeg-30000x800-in-4-bytes.jpg", LogoStatus::Truncated},
      {"finding-bmp-30000x800-in-54-bytes.bmp", LogoStatus::Truncated},
      {"finding-tga-rle-32768x700-in-68-bytes.tga", LogoStatus::Truncated},
      {"finding-tga-32768x700-in-68-bytes.tga", LogoStatus::Truncated},
      {"finding-gif-5000x5000-in-35-bytes.gif", LogoStatus::Truncated},
      {"finding-png-empty-first-idat.png", LogoStatus::DecodeFailed},
  };
  for (const Case& c : cases) {
    std::ifstream in(std::string(OV_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz_logo_decode/" + c.file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << c.file;
    EXPECT_EQ(brand::DecodeLogo(bytes.data(), bytes.size()).status, c.status) << c.file;
  }
}

TEST(LogoDecode, DecoderMemoryIsBounded) {
  const std::vector<uint8_t> png = brandtest::SolidPng(512, 512, 1, 1, 1, 255);
  EXPECT_EQ(brand::DecodeLogo(png.data(), png.size(), 64 * 1024).status, LogoStatus::DecodeFailed);
  EXPECT_EQ(brand::DecodeLogo(png.data(), png.size()).status, LogoStatus::Loaded);
}

TEST(LogoDecode, NoFileAndUnreadablePathsGiveTheFallback) {
  EXPECT_EQ(brand::LoadLogoImage("", 0).status, LogoStatus::NoFile);
  EXPECT_EQ(brand::LoadLogoImage("whatever.png", 0).status, LogoStatus::NoFile);
  brandtest::TempTree tree("load");
  EXPECT_EQ(brand::LoadLogoImage(brandtest::Utf8(tree.Root() / "gone.png"), 12345).status, LogoStatus::Unreadable);
}

}  // namespace
