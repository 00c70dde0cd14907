// The logo on the CPU: the whole-number shrink, the premultiplied average,
// decoding real PNG files, and every kind of bad file giving the transparent
// fallback - refused from the header alone when it claims a huge picture.
#include <gtest/gtest.h>

#include <cstring>

#include "brand/assets/logo_image.h"
#include "logo_fixtures.h"

namespace {

using brand::LogoStatus;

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
