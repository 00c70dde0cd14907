// The logo in a real GL 4.1 core context: textures read back after the
// shrink and premultiply, the shared per-context list, an instance's
// look-up following the per-user folders, a replaced file and a deleted one
// on a test clock, and with the logo worker held back by the test: frames
// that never wait for it, a logo arriving frames later and stale look-ups
// dropped; a large logo uploaded a slice a frame, holding exactly what one
// whole upload holds, while the previous one draws.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <future>
#include <thread>

#include "brand/assets/brand_logo.h"
#include "brand/assets/logo_file.h"
#include "brand/assets/logo_list.h"
#include "brand/assets/logo_mipmaps.h"
#include "brand/assets/logo_request.h"
#include "brand/assets/logo_upload.h"
#include "crafted_files.h"
#include "held_worker.h"
#include "ffgl/host_log.h"
#include "gl/state.h"
#include "platform/platform.h"
#include "logo_fixtures.h"
#include "tools/glcontext/gl_context.h"

namespace fs = std::filesystem;
using brandtest::Utf8;

namespace {

// Exercises the logo code in a real GL context and checks what reaches the textures by reading
// them back. Folders() builds the per-user fixture on its first call, which has to come before the
// folder list is asked for, as that list is built only once. The suite shares one context, while
// each test starts with empty brand folders and must release the logos it acquires, since TearDown
// expects an empty shared list. Tests hand RefreshLogo the time in seconds, so they step through
// its waiting period without sleeping.
const brandtest::PerUserFixture& Folders() {
  static brandtest::PerUserFixture fixture;
  return fixture;
}
// The comma operator drops the reference and yields true. Initialising this constant is what runs
// Folders() before main starts the tests.
const bool kFoldersReady = (Folders(), true);

// The first per-user folder the test may write to. On POSIX that is the
// Documents one (XDG_DOCUMENTS_DIR); under Windows the Documents folder is
// the real one from SHGetFolderPathW, which the test only reads.
fs::path FirstWritableBrandFolder() {
#if defined(_WIN32)
  return Folders().OneDriveBrand();
#else
  return Folders().DocumentsBrand();
#endif
}

struct Texels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// The size comes from GL and not from the caller, so a mip level can be read as easily as the
// base. A level that does not exist reports 0 x 0, which leaves rgba empty and skips the read.
Texels ReadBack(GLuint texture, int level = 0) {
  Texels t;
  // The guards have to be made before the calls below change the active unit, its binding and the
  // pack alignment.
  ovgl::ScopedPixelStore keepStore;
  ovgl::ScopedUnitTextureBinding keepBinding(GL_TEXTURE0);
  ovgl::ScopedActiveTexture keepUnit;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &t.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &t.height);
  t.rgba.resize(static_cast<size_t>(t.width) * t.height * 4);
  // A row is 4 x width bytes, so an alignment of 8 would pad rows of odd width and push the last
  // ones past the end of the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!t.rgba.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
  return t;
}

// An empty result for a texture without texels makes the colour comparison fail instead of reading
// past the end.
std::vector<uint8_t> FirstTexel(GLuint texture) {
  Texels t = ReadBack(texture);
  if (t.rgba.size() < 4) return {};
  return std::vector<uint8_t>(t.rgba.begin(), t.rgba.begin() + 4);
}

const std::vector<uint8_t> kRed = {255, 0, 0, 255}, kBlue = {0, 0, 255, 255}, kNone = {0, 0, 0, 0};

constexpr auto kPatience = std::chrono::seconds(30);

// One frame's refresh, then frames at the same clock until the look-up it
// asked for has come back from the worker and its picture is uploaded.
void Refresh(brand::BrandLogo& logo, const std::string& value, double now) {
  logo.RefreshLogo(value, now);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while ((logo.Waiting() || logo.Uploading()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    logo.RefreshLogo(value, now);
  }
}

// The logo worker, held.
struct WorkerHeld : testsupport::HeldWorker {
  WorkerHeld() : HeldWorker(brand::LogoWorker()) {}
};

class LogoGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kFoldersReady);
    std::string error;
    // release() hands the context over to a raw static pointer, so it outlives this function and
    // has to be deleted in TearDownTestSuite.
    context_ = hostgl::Context::Create(&error).release();
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete other_;
    other_ = nullptr;
    delete context_;
    context_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no GL call is made when the
    // context could not be created.
    ASSERT_NE(context_, nullptr);
    Folders().Clear();
  }
  void TearDown() override { EXPECT_EQ(brand::LogoListSize(), 0u) << "a test left a logo held"; }

  std::string WriteLogo(const fs::path& file, const std::vector<uint8_t>& png) {
    brandtest::WriteBytes(file, png);
    return Utf8(file);
  }

  static hostgl::Context* context_;
  static hostgl::Context* other_;
  brandtest::TempTree files_{"gl"};
};
hostgl::Context* LogoGl::context_ = nullptr;
hostgl::Context* LogoGl::other_ = nullptr;

TEST_F(LogoGl, UploadsShrunkPremultipliedMipmappedAndRestoresState) {
  struct Case {
    int w, h, texW, texH;
    float aspect;
    uint8_t alpha;
    std::vector<uint8_t> texel;
  };
  const Case cases[] = {{4096, 1024, 2048, 512, 4.0f, 255, {40, 80, 120, 255}},
                        {5000, 100, 1666, 33, 50.0f, 255, {40, 80, 120, 255}},
                        {16, 8, 16, 8, 2.0f, 0, kNone}};  // transparent: zeros whatever the colour
  for (const Case& c : cases) {
    const std::string path = WriteLogo(files_.Root() / "pic.png", brandtest::SolidPng(c.w, c.h, 40, 80, 120, c.alpha));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glActiveTexture(GL_TEXTURE5);
    const int64_t signature = brand::LogoSignature(path);
    brand::LogoEntry* entry = brand::AddLogo(path, signature, brand::LoadLogoImage(path, signature));
    GLint unit = 0, alignment = 0, bound13 = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(unit, GL_TEXTURE1);
    EXPECT_EQ(alignment, 8);
    glActiveTexture(GL_TEXTURE13);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound13);
    EXPECT_EQ(bound13, 0);
    ASSERT_TRUE(entry->loaded) << c.w << "x" << c.h;
    EXPECT_EQ(entry->textureHeight, c.texH);
    EXPECT_FLOAT_EQ(entry->aspect, c.aspect);
    const Texels level0 = ReadBack(entry->texture.Get());
    EXPECT_EQ(level0.width, c.texW);
    EXPECT_EQ(level0.height, c.texH);
    if (c.alpha == 0) {
      EXPECT_EQ(level0.rgba, std::vector<uint8_t>(level0.rgba.size(), 0));
    } else {
      EXPECT_EQ(std::vector<uint8_t>(level0.rgba.end() - 4, level0.rgba.end()), c.texel);
    }
    const Texels level1 = ReadBack(entry->texture.Get(), 1);
    EXPECT_EQ(level1.width, std::max(1, c.texW / 2));
    brand::ReleaseLogo(entry);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

std::vector<std::string> logLines;
void CollectLog(char* text) { logLines.emplace_back(text); }

TEST_F(LogoGl, BadFilesGiveOneTransparentTexelAndOneLogLine) {
  std::vector<uint8_t> truncated = brandtest::SolidPng(64, 64, 255, 0, 0, 255);
  truncated.resize(truncated.size() / 2);
  std::vector<uint8_t> huge = brandtest::SolidPng(4, 4, 255, 0, 0, 255);
  const uint8_t claim[8] = {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60};  // 60000 x 60000
  std::copy(claim, claim + 8, huge.begin() + 16);
  const std::string truncatedPath = WriteLogo(files_.Root() / "truncated.png", truncated);
  const std::string hugePath = WriteLogo(files_.Root() / "huge.png", huge);
  const std::string shortBmpPath = WriteLogo(files_.Root() / "short.bmp", brandtest::Bmp24(30000, 800, 0));
  const std::string cutJpegPath = WriteLogo(files_.Root() / "cut.jpg", brandtest::JpegScanCutInsideValue());
  const fs::path oversized = files_.Root() / "oversized.png";
  { std::ofstream make(oversized, std::ios::binary); }
  fs::resize_file(oversized, static_cast<uintmax_t>(brand::kMaxLogoFileBytes) + 1);
  struct Case {
    std::string path;
    brand::LogoStatus status;
  };
  const Case cases[] = {{truncatedPath, brand::LogoStatus::DecodeFailed}, {hugePath, brand::LogoStatus::TooLarge},
                        {shortBmpPath, brand::LogoStatus::Truncated},     {cutJpegPath, brand::LogoStatus::Truncated},
                        {Utf8(oversized), brand::LogoStatus::Unreadable},
                        {Utf8(files_.Root() / "missing.png"), brand::LogoStatus::NoFile}};
  logLines.clear();
  ffglqs::SetHostLogCallback(CollectLog);
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    // A second instance meeting the same file adds no log line.
    for (int instance = 0; instance < 2; ++instance) {
      brand::BrandLogo logo;
      Refresh(logo, c.path, 1.0);
      ASSERT_NE(logo.Held(), nullptr);
      EXPECT_EQ(logo.Held()->status, c.status) << c.path;
      EXPECT_FALSE(logo.Loaded());
      EXPECT_EQ(logo.TextureHeight(), 1);
      EXPECT_FLOAT_EQ(logo.Aspect(), 1.0f);
      const Texels t = ReadBack(logo.Texture());
      EXPECT_EQ(t.width * t.height, 1);
      EXPECT_EQ(t.rgba, kNone);
      logo.Release();
    }
    if (c.status != brand::LogoStatus::NoFile)
      expected.push_back("Logo \"" + c.path + "\" not shown: " + brand::LogoStatusText(c.status));
  }
  ffglqs::SetHostLogCallback(nullptr);
  EXPECT_EQ(logLines, expected);
}

TEST_F(LogoGl, InstancesInOneContextShareOneTexture) {
  const std::string path = WriteLogo(files_.Root() / "shared.png", brandtest::SolidPng(8, 8, 255, 0, 0, 255));
  brand::BrandLogo first, second;
  Refresh(first, path, 10.0);
  Refresh(second, "\"" + path + "\"\n", 10.0);
  ASSERT_TRUE(first.Loaded());
  EXPECT_EQ(first.Texture(), second.Texture());
  EXPECT_EQ(first.Held()->references, 2);
  EXPECT_EQ(brand::LogoListSize(), 1u);
  const GLuint texture = first.Texture();
  first.Release();
  EXPECT_EQ(first.Texture(), 0u);
  EXPECT_TRUE(glIsTexture(texture));
  EXPECT_EQ(FirstTexel(second.Texture()), kRed);
  // Another context never reuses this context's texture.
  {
    std::string error;
    // Kept to the end of the suite: a context's teardown ends the display
    // the other one shares.
    other_ = hostgl::Context::Create(&error).release();
    ASSERT_NE(other_, nullptr) << error;
    brand::BrandLogo elsewhere;
    Refresh(elsewhere, path, 10.0);
    EXPECT_EQ(brand::LogoListSize(), 2u);
    EXPECT_EQ(elsewhere.Held()->references, 1);
    elsewhere.Release();
  }
  context_->MakeCurrent();
  second.Release();
  EXPECT_FALSE(glIsTexture(texture));
}

// Layers that show one logo ask for it at once: their look-ups share one
// decode while one of them still holds its result, and a file saved again
// is decoded again.
TEST_F(LogoGl, LookUpsOfOneFileVersionShareOneDecode) {
  const fs::path file = files_.Root() / "layers.png";
  const std::string path = WriteLogo(file, brandtest::SolidPng(8, 8, 0, 0, 255, 255));
  brandtest::SetModifiedSeconds(file, 1700000000);
  auto lookUp = [&path] {
    auto request = std::make_shared<brand::LogoRequest>(path, false, std::string(), 0);
    request->Run();
    return request;
  };
  const auto first = lookUp(), second = lookUp();
  ASSERT_TRUE(first->Result().image && first->Result().image->loaded);
  EXPECT_EQ(first->Result().image, second->Result().image);
  WriteLogo(file, brandtest::SolidPng(8, 8, 0, 255, 0, 255));
  brandtest::SetModifiedSeconds(file, 1700000003);
  const auto saved = lookUp();
  EXPECT_NE(saved->Result().signature, first->Result().signature);
  EXPECT_NE(saved->Result().image, first->Result().image);
}

TEST_F(LogoGl, FirstPerUserFolderWinsAndItsLogoPngBeforeLogoPng) {
  const std::vector<std::string> folders = platform::PerUserFolders();
  const fs::path first = FirstWritableBrandFolder();
#if defined(_WIN32)
  // The real Documents folder comes first; it must hold no logo of its own.
  ASSERT_EQ(brand::FindLogoInFolders({folders.front()}), "");
  EXPECT_EQ(folders.front(), platform::DocumentsFolder() + "\\OstrelFX\\");
#endif
  WriteLogo(first / "Logo.png", brandtest::SolidPng(8, 8, 0, 0, 255, 255));
  const std::string expected = WriteLogo(first / "logo.png", brandtest::SolidPng(8, 8, 255, 0, 0, 255));
  WriteLogo(Folders().PublicBrand() / "logo.png", brandtest::SolidPng(8, 8, 0, 0, 255, 255));
  brand::BrandLogo logo;
  Refresh(logo, "", 5.0);
  EXPECT_EQ(fs::path(logo.LoadedPath()), fs::path(expected));
  ASSERT_TRUE(logo.Loaded());
  EXPECT_EQ(FirstTexel(logo.Texture()), kRed);
  logo.Release();
}

TEST_F(LogoGl, ReplacedFileReloadsWithinTwoSecondsAndADeletedOneVanishes) {
  const fs::path file = FirstWritableBrandFolder() / "logo.png";
  WriteLogo(file, brandtest::PaddedPng(8, 8, 255, 0, 0, 255, 200));
  brandtest::SetModifiedSeconds(file, 1700000000);
  brand::BrandLogo logo;
  Refresh(logo, "", 100.0);
  ASSERT_TRUE(logo.Loaded());
  EXPECT_EQ(FirstTexel(logo.Texture()), kRed);

  // Same size, newer time.
  const std::vector<uint8_t> blue = brandtest::PaddedPng(8, 8, 0, 0, 255, 255, 200);
  ASSERT_EQ(blue.size(), static_cast<size_t>(fs::file_size(file)));
  WriteLogo(file, blue);
  brandtest::SetModifiedSeconds(file, 1700000003);
  Refresh(logo, "", 101.99);
  EXPECT_EQ(FirstTexel(logo.Texture()), kRed) << "looked again before the 2 s were up";
  Refresh(logo, "", 102.0);
  EXPECT_EQ(FirstTexel(logo.Texture()), kBlue);
  EXPECT_EQ(logo.LoadedSignature(), brand::LogoSignature(Utf8(file)));

  fs::remove(file);
  Refresh(logo, "", 103.0);
  EXPECT_TRUE(logo.Loaded());
  Refresh(logo, "", 104.0);
  EXPECT_FALSE(logo.Loaded());
  EXPECT_EQ(logo.LoadedPath(), "");
  EXPECT_EQ(FirstTexel(logo.Texture()), kNone);

  // A logo dropped into a later folder shows up at the next look-up.
  WriteLogo(Folders().ProfileBrand() / "logo.jpeg", blue);  // a PNG under a .jpeg name decodes all the same
  Refresh(logo, "", 105.0);
  EXPECT_FALSE(logo.Loaded());
  Refresh(logo, "", 106.0);
  EXPECT_TRUE(logo.Loaded());
  logo.Release();
}

TEST_F(LogoGl, AChangedLogoValueIsLookedUpAtOnce) {
  const std::string red = WriteLogo(files_.Root() / "a b" / "red.png", brandtest::SolidPng(8, 8, 255, 0, 0, 255));
  const std::string blue = WriteLogo(files_.Root() / "blue.png", brandtest::SolidPng(4, 8, 0, 0, 255, 255));
  brand::BrandLogo logo;
  Refresh(logo, "\"file://" + red + "\"\n", 50.0);
  EXPECT_EQ(logo.LoadedPath(), red);
  EXPECT_EQ(FirstTexel(logo.Texture()), kRed);
  Refresh(logo, blue, 50.1);
  EXPECT_EQ(logo.LoadedPath(), blue);
  EXPECT_FLOAT_EQ(logo.Aspect(), 0.5f);
  EXPECT_EQ(logo.TextureHeight(), 8);
  EXPECT_EQ(FirstTexel(logo.Texture()), kBlue);
  EXPECT_EQ(brand::LogoListSize(), 1u);  // the red entry went with its last holder
  // After a release the next refresh looks up at once, whatever the clock says.
  logo.Release();
  EXPECT_FALSE(logo.Loaded());
  Refresh(logo, blue, 50.2);
  EXPECT_TRUE(logo.Loaded());
  logo.Release();
}

TEST_F(LogoGl, NoFrameWaitsForAHeldWorkerAndTheLogoArrivesFramesLater) {
  const fs::path file = files_.Root() / "late.png";
  const std::string path = WriteLogo(file, brandtest::PaddedPng(8, 8, 255, 0, 0, 255, 200));
  brandtest::SetModifiedSeconds(file, 1700000000);
  brand::BrandLogo logo;
  {
    WorkerHeld held;
    ASSERT_TRUE(held.Holding());
    for (int frame = 0; frame < 5; ++frame) {
      logo.RefreshLogo(path, 1.0 + frame / 60.0);
      EXPECT_TRUE(logo.Waiting());
      EXPECT_FALSE(logo.Loaded());
      EXPECT_EQ(logo.Texture(), 0u);  // nothing yet: no logo is drawn
    }
    held.Open();
    EXPECT_FALSE(held.TimedOut());
  }
  int frames = 0;
  for (; !logo.Loaded() && frames < 100; ++frames) logo.RefreshLogo(path, 1.1);
  EXPECT_EQ(frames, 1) << "the finished look-up is taken at the next frame";
  EXPECT_EQ(FirstTexel(logo.Texture()), kRed);

  // Saved again: the old logo keeps drawing until the new one is decoded.
  const std::vector<uint8_t> blue = brandtest::PaddedPng(8, 8, 0, 0, 255, 255, 200);
  WriteLogo(file, blue);
  brandtest::SetModifiedSeconds(file, 1700000003);
  {
    WorkerHeld held;
    for (int frame = 0; frame < 5; ++frame) {
      logo.RefreshLogo(path, 3.5 + frame / 60.0);
      EXPECT_TRUE(logo.Waiting());
      EXPECT_EQ(FirstTexel(logo.Texture()), kRed);
    }
  }
  logo.RefreshLogo(path, 3.6);
  EXPECT_FALSE(logo.Waiting());
  EXPECT_EQ(FirstTexel(logo.Texture()), kBlue);
  logo.Release();
}

TEST_F(LogoGl, ALookUpForAnOlderValueIsDroppedQueuedOrFinished) {
  const std::string red = WriteLogo(files_.Root() / "red.png", brandtest::SolidPng(8, 8, 255, 0, 0, 255));
  const std::string blue = WriteLogo(files_.Root() / "blue.png", brandtest::SolidPng(8, 8, 0, 0, 255, 255));
  for (const bool finishedFirst : {false, true}) {
    brand::BrandLogo logo;
    {
      WorkerHeld held;
      logo.RefreshLogo(red, 1.0);
      ASSERT_TRUE(logo.Waiting());
      if (finishedFirst) held.Open();  // the red look-up is done, not yet taken
      logo.RefreshLogo(blue, 1.02);
    }
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!logo.Loaded() && std::chrono::steady_clock::now() < deadline) {
      logo.RefreshLogo(blue, 1.04);
      EXPECT_NE(FirstTexel(logo.Texture()), kRed) << finishedFirst;
    }
    EXPECT_EQ(logo.LoadedPath(), blue);
    EXPECT_EQ(FirstTexel(logo.Texture()), kBlue);
    EXPECT_EQ(brand::LogoListSize(), 1u);
    logo.Release();
  }
}

TEST_F(LogoGl, AReleaseDropsTheLookUpInFlight) {
  const std::string red = WriteLogo(files_.Root() / "red.png", brandtest::SolidPng(8, 8, 255, 0, 0, 255));
  brand::BrandLogo logo;
  {
    WorkerHeld held;
    logo.RefreshLogo(red, 1.0);
    logo.Release();
    EXPECT_FALSE(logo.Waiting());
  }
  EXPECT_EQ(logo.Held(), nullptr);
  EXPECT_EQ(brand::LogoListSize(), 0u);
  // The next frame asks again at once.
  Refresh(logo, red, 1.01);
  EXPECT_EQ(FirstTexel(logo.Texture()), kRed);
  logo.Release();
}

TEST_F(LogoGl, TheSynchronousTestModeTakesTheLogoInTheFrameThatAsks) {
  const std::string red = WriteLogo(files_.Root() / "red.png", brandtest::SolidPng(8, 8, 255, 0, 0, 255));
  brand::BrandLogo logo;
  logo.SetWaitForLookUps(true);
  logo.RefreshLogo(red, 1.0);
  EXPECT_FALSE(logo.Waiting());
  EXPECT_EQ(FirstTexel(logo.Texture()), kRed);
  logo.Release();
}

// Every level of a texture, and its minification filter.
struct TextureLevels {
  std::vector<Texels> levels;
  GLint minFilter = 0;
};
TextureLevels ReadLevels(GLuint texture) {
  TextureLevels t;
  for (int level = 0;; ++level) {
    Texels texels = ReadBack(texture, level);
    if (texels.width == 0) break;
    t.levels.push_back(std::move(texels));
  }
  ovgl::ScopedUnitTextureBinding keepBinding(GL_TEXTURE0);
  ovgl::ScopedActiveTexture keepUnit;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &t.minFilter);
  return t;
}

// The image's levels each given whole to the driver, the texture's state
// set after them.
ovgl::Texture PlainUpload(const brand::LogoImage& image) {
  ovgl::Texture texture = ovgl::MakeTexture();
  ovgl::ScopedPixelStore plainTransfer(1);
  ovgl::ScopedUnitTextureBinding keepBinding(GL_TEXTURE0);
  ovgl::ScopedActiveTexture keepUnit;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.texels.data());
  for (size_t i = 0; i < image.levels.size(); ++i)
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_RGBA8, image.levels[i].width, image.levels[i].height, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, image.levels[i].texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  return texture;
}

TEST_F(LogoGl, ASlicedUploadHoldsExactlyWhatOneWholeUploadHolds) {
  // Noise, so that a row or level out of place shows; odd sides, so that the
  // last slice of a level is short; with the worker's levels and without.
  std::vector<uint8_t> rgba(301 * 171 * 4);
  std::mt19937 random(7);
  for (auto& byte : rgba) byte = static_cast<uint8_t>(random());
  const std::string path = WriteLogo(files_.Root() / "noise.png", brandtest::EncodePng(301, 171, rgba));
  const auto withLevels =
      std::make_shared<const brand::LogoImage>(brand::LoadLogoImage(path, brand::LogoSignature(path)));
  ASSERT_TRUE(withLevels->loaded);
  ASSERT_FALSE(withLevels->levels.empty());
  auto bare = std::make_shared<brand::LogoImage>(*withLevels);
  bare->levels.clear();
  for (const std::shared_ptr<const brand::LogoImage>& image : {withLevels, std::shared_ptr<const brand::LogoImage>(bare)}) {
    ovgl::Texture whole = brand::UploadLogoTexture(*image);
    const TextureLevels expected = ReadLevels(whole.Get());
    ASSERT_EQ(expected.levels.size(), 9u);  // 301 x 171 down to 1 x 1
    // Storage made with the filter already set holds what each level given
    // whole, the filter set after, holds.
    const TextureLevels plain = ReadLevels(PlainUpload(*withLevels).Get());
    EXPECT_EQ(expected.minFilter, plain.minFilter);
    ASSERT_EQ(expected.levels.size(), plain.levels.size());
    for (size_t level = 0; level < plain.levels.size(); ++level)
      EXPECT_EQ(expected.levels[level].rgba, plain.levels[level].rgba) << "level " << level;
    for (const size_t budget : {size_t(1), size_t(5000), brand::kLogoUploadBytesPerFrame}) {
      brand::LogoUpload upload(image);
      int calls = 0;
      glActiveTexture(GL_TEXTURE5);
      while (!upload.Continue(budget) && calls < 10000) {
        ++calls;
        EXPECT_FALSE(upload.Take()) << "a texture before its last row";
      }
      GLint unit = 0;
      glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
      EXPECT_EQ(unit, GL_TEXTURE1);
      EXPECT_EQ(calls > 0, budget < brand::kLogoUploadBytesPerFrame) << budget;
      ovgl::Texture sliced = upload.Take();
      ASSERT_TRUE(sliced);
      const TextureLevels got = ReadLevels(sliced.Get());
      EXPECT_EQ(got.minFilter, expected.minFilter);
      ASSERT_EQ(got.levels.size(), expected.levels.size()) << budget;
      for (size_t level = 0; level < got.levels.size(); ++level)
        EXPECT_EQ(got.levels[level].rgba, expected.levels[level].rgba) << "budget " << budget << ", level " << level;
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LogoGl, ATextureLargerThanTheBudgetIsMadeInACallThatUploadsNoRow) {
  // A software renderer clears new storage on the CPU: making a large
  // texture is a frame's work on its own. Filling a reused texture, or
  // making a small one, starts at once.
  auto Solid = [](int w, int h) {
    auto image = std::make_shared<brand::LogoImage>();
    image->loaded = true;
    image->status = brand::LogoStatus::Loaded;
    image->width = w;
    image->height = h;
    image->texels.assign(static_cast<size_t>(w) * h * 4, 200);
    return std::shared_ptr<const brand::LogoImage>(image);
  };
  const auto large = Solid(1024, 1024), small = Solid(64, 32);
  struct Case {
    const char* name;
    std::shared_ptr<const brand::LogoImage> image;
    bool reuse;
    size_t firstCallBytes;  // rows uploaded by the first call
    bool doneInOne;
  };
  const size_t budget = brand::kLogoUploadBytesPerFrame;
  const Case cases[] = {
      {"large, new texture", large, false, 0, false},
      {"large, reused texture", large, true, budget, false},  // 512 rows of 4 KB
      {"small, new texture", small, false, (2048 + 512 + 128 + 32 + 8 + 2 + 1) * 4, true},  // 64 x 32 to 1 x 1
  };
  for (const Case& c : cases) {
    ovgl::Texture reuse = c.reuse ? brand::UploadLogoTexture(*c.image) : ovgl::Texture();
    const GLuint reused = reuse.Get();
    brand::LogoUpload upload(c.image, std::move(reuse));
    EXPECT_EQ(upload.Continue(budget), c.doneInOne) << c.name;
    EXPECT_EQ(upload.Uploaded(), c.firstCallBytes) << c.name;
    int calls = 1;
    while (!upload.Continue(budget) && calls < 100) ++calls;
    ovgl::Texture texture = upload.Take();
    ASSERT_TRUE(texture) << c.name;
    if (c.reuse) {
      EXPECT_EQ(texture.Get(), reused) << c.name;
    }
    const Texels level0 = ReadBack(texture.Get());
    EXPECT_EQ(level0.rgba, c.image->texels) << c.name;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LogoGl, ALargeLogoArrivesOverSeveralFramesWhileThePreviousOneDraws) {
  const fs::path file = files_.Root() / "big.png";
  const std::string path = WriteLogo(file, brandtest::SolidPng(8, 8, 255, 0, 0, 255));
  brandtest::SetModifiedSeconds(file, 1700000000);
  brand::BrandLogo logo;
  Refresh(logo, path, 1.0);
  ASSERT_EQ(FirstTexel(logo.Texture()), kRed);

  // 1024 x 1024 with its levels is 5.6 MB: three frames' budgets, after
  // the frame that makes its texture.
  WriteLogo(file, brandtest::SolidPng(1024, 1024, 0, 0, 255, 255));
  brandtest::SetModifiedSeconds(file, 1700000003);
  logo.RefreshLogo(path, 3.0);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (logo.Waiting() && std::chrono::steady_clock::now() < deadline) {
    EXPECT_EQ(FirstTexel(logo.Texture()), kRed);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    logo.RefreshLogo(path, 3.0);
  }
  int uploadingFrames = 0;
  for (; logo.Uploading() && uploadingFrames < 100; ++uploadingFrames) {
    EXPECT_EQ(FirstTexel(logo.Texture()), kRed) << "frame " << uploadingFrames;
    logo.RefreshLogo(path, 3.0);
  }
  EXPECT_EQ(uploadingFrames, 3) << "the frame that took the look-up made the texture and uploaded nothing";
  EXPECT_EQ(FirstTexel(logo.Texture()), kBlue);
  EXPECT_EQ(logo.TextureHeight(), 1024);

  // Saved again and then replaced by another Logo value mid-upload: the
  // upload is dropped and the new value shown.
  WriteLogo(file, brandtest::SolidPng(1024, 1024, 255, 0, 0, 255));
  brandtest::SetModifiedSeconds(file, 1700000006);
  logo.RefreshLogo(path, 6.0);
  const auto again = std::chrono::steady_clock::now() + kPatience;
  while (!logo.Uploading() && std::chrono::steady_clock::now() < again) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    logo.RefreshLogo(path, 6.0);
  }
  ASSERT_TRUE(logo.Uploading());
  const std::string small = WriteLogo(files_.Root() / "small.png", brandtest::SolidPng(8, 8, 0, 0, 255, 255));
  logo.RefreshLogo(small, 6.01);
  EXPECT_FALSE(logo.Uploading());
  Refresh(logo, small, 6.02);
  EXPECT_EQ(logo.LoadedPath(), small);
  EXPECT_EQ(logo.TextureHeight(), 8);
  EXPECT_EQ(FirstTexel(logo.Texture()), kBlue);
  logo.Release();
}

TEST_F(LogoGl, ALogoSavedAgainAtItsSizeRefillsTheTextureShownBefore) {
  const fs::path file = files_.Root() / "saved.png";
  const std::string path = WriteLogo(file, brandtest::SolidPng(64, 32, 255, 0, 0, 255));
  brandtest::SetModifiedSeconds(file, 1700000000);
  brand::BrandLogo logo;
  Refresh(logo, path, 1.0);
  const GLuint first = logo.Texture();
  struct Save {
    int w, h;
    std::vector<uint8_t> texel;
    bool reusesFirst;
  };
  // The second version needs a texture of its own; the third refills the
  // first's; one of another size cannot.
  const Save saves[] = {{64, 32, kBlue, false}, {64, 32, kRed, true}, {32, 32, kBlue, false}};
  double now = 1.0;
  int64_t seconds = 1700000000;
  for (const Save& save : saves) {
    WriteLogo(file, brandtest::SolidPng(save.w, save.h, save.texel[0], save.texel[1], save.texel[2], 255));
    brandtest::SetModifiedSeconds(file, seconds += 3);
    Refresh(logo, path, now += 2.0);
    EXPECT_EQ(FirstTexel(logo.Texture()), save.texel) << save.w << "x" << save.h;
    EXPECT_EQ(logo.TextureHeight(), save.h);
    EXPECT_EQ(logo.Texture() == first, save.reusesFirst) << save.w << "x" << save.h;
    // Every texel of the refilled level, not only the first row.
    const Texels level0 = ReadBack(logo.Texture());
    std::vector<uint8_t> solid;
    for (int i = 0; i < save.w * save.h; ++i) solid.insert(solid.end(), save.texel.begin(), save.texel.end());
    EXPECT_EQ(level0.rgba, solid) << save.w << "x" << save.h;
  }
  logo.Release();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LogoGl, LevelsMadeOnTheCpuMatchTheDriversMipmapsWithinOneLevel) {
  // The CPU levels take the place of glGenerateMipmap. Where a side is odd
  // the driver's sample positions and weights round differently from ours:
  // each level may differ from the driver's by one 8-bit step.
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{2000, 1333}, {17, 9}, {8, 8}, {1, 5}, {300, 7}, {3, 3}};
  std::mt19937 random(7);
  for (const Size& size : sizes) {
    std::vector<uint8_t> rgba(static_cast<size_t>(size.w) * size.h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
      const uint8_t alpha = static_cast<uint8_t>(random() % 256);
      rgba[i + 3] = alpha;
      for (int k = 0; k < 3; ++k) rgba[i + k] = static_cast<uint8_t>(random() % (alpha + 1u));  // premultiplied
    }
    GLuint driver = 0;
    glGenTextures(1, &driver);
    glBindTexture(GL_TEXTURE_2D, driver);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.w, size.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    const std::vector<brand::LogoLevel> levels = brand::LogoMipLevels(rgba.data(), size.w, size.h);
    for (size_t i = 0; i < levels.size(); ++i) {
      const Texels expected = ReadBack(driver, static_cast<int>(i + 1));
      ASSERT_EQ(levels[i].width, expected.width) << size.w << "x" << size.h << " level " << i + 1;
      ASSERT_EQ(levels[i].height, expected.height) << size.w << "x" << size.h << " level " << i + 1;
      int worst = 0;
      for (size_t b = 0; b < expected.rgba.size(); ++b)
        worst = std::max(worst, std::abs(int{levels[i].texels[b]} - int{expected.rgba[b]}));
      EXPECT_LE(worst, 1) << size.w << "x" << size.h << " level " << i + 1;
    }
    glDeleteTextures(1, &driver);
  }
}

}  // namespace
