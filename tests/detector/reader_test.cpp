// The .tflite reader: both models parse; corrupt bytes fail cleanly.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "detector/detector.h"
#include "detector/facedetect.h"
#include "detector/tflite_reader.h"

namespace ov::detector {
namespace {

// Feeds ParseModel and Network::Build the model files on disk, damaged copies of them and
// hand-edited parsed models, then calls facedetect_cnn and WriteResults with caller-owned buffers.
// Bytes go from ReadModel to ParseModel, which fills a TfModel, and Build turns that into a
// Network whose heads the tests inspect. ReadModel returns an empty vector when the file cannot be
// opened, so a test has to check the bytes or the parse result before relying on them.
std::vector<unsigned char> ReadModel(const char* name) {
  std::ifstream f(std::string(OV_NODE_MODULES) + "/@mediapipe/face_detection/" + name,
                  std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), {});
}

TEST(TfliteReader, BuiltInNetworksParse) {
  ASSERT_NE(ShortRangeNetwork(), nullptr);
  ASSERT_NE(FullRangeNetwork(), nullptr);
  EXPECT_EQ(ShortRangeNetwork()->designH(), 128);
  EXPECT_EQ(ShortRangeNetwork()->sizeMultiple(), 16);
  EXPECT_EQ(FullRangeNetwork()->designH(), 192);
  EXPECT_EQ(FullRangeNetwork()->sizeMultiple(), 32);
  int anchors = 0;
  // A head has one cell per stride step along each side of the 128-pixel input: stride 16 gives 8
  // x 8 = 64 cells, each counted once per anchor.
  for (const Head& h : ShortRangeNetwork()->heads()) anchors += (128 / h.stride) * (128 / h.stride) * h.anchors;
  EXPECT_EQ(anchors, 896);
}

TEST(TfliteReader, WeightsAreFloat16InTheShortModel) {
  auto bytes = ReadModel("face_detection_short_range.tflite");
  TfModel m;
  ASSERT_TRUE(ParseModel(bytes.data(), bytes.size(), &m));
  int half = 0;
  // The comparison adds 1 for each tensor of type 1, which is FLOAT16 in the TFLite schema.
  for (const TfTensor& t : m.tensors) half += t.type == 1;
  EXPECT_GT(half, 50);
}

TEST(TfliteReader, CorruptBytesFailWithoutCrashing) {
  auto good = ReadModel("face_detection_short_range.tflite");
  ASSERT_FALSE(good.empty());
  TfModel m;
  std::string err;
  EXPECT_FALSE(ParseModel(nullptr, 0, &m, &err));
  EXPECT_FALSE(ParseModel(good.data(), 7, &m, &err));
  // The fixed seed makes a failing round repeat exactly.
  std::mt19937 rng(1);
  for (int round = 0; round < 300; ++round) {
    std::vector<unsigned char> bad = good;
    // Every third round also cuts the file short, possibly to 0 bytes, hence the empty check
    // before bytes are overwritten.
    if (round % 3 == 0) bad.resize(rng() % bad.size());
    for (int i = 0; i < 1 + round % 20; ++i)
      if (!bad.empty()) bad[rng() % bad.size()] = (unsigned char)(rng());
    if (ParseModel(bad.data(), bad.size(), &m, &err)) {
      Network net;
      net.Build(m, &err);   // may succeed with changed weights; must not crash
    }
  }
  std::vector<unsigned char> noise(5000);
  for (auto& b : noise) b = (unsigned char)rng();
  EXPECT_FALSE(ParseModel(noise.data(), noise.size(), &m, &err));
}

// A head of width or height 0 (its score and box tensors alike, so they
// still agree) is a shape no layer can run: the builder refuses it rather
// than dividing by it.
TEST(TfliteReader, EmptyHeadShapesAreRefused) {
  auto bytes = ReadModel("face_detection_short_range.tflite");
  TfModel good;
  ASSERT_TRUE(ParseModel(bytes.data(), bytes.size(), &good));
  Network reference;
  ASSERT_TRUE(reference.Build(good, nullptr));
  for (const Head& h : reference.heads()) {
    for (int axis : {1, 2}) {
      // A fresh copy each time, so exactly one axis of one head is broken; the reference network
      // only supplies the tensor indices.
      TfModel m = good;
      m.tensors[h.reg].shape[axis] = 0;
      m.tensors[h.cls].shape[axis] = 0;
      Network net;
      std::string err;
      EXPECT_FALSE(net.Build(m, &err)) << "head " << h.reg << " axis " << axis;
    }
  }
}

TEST(FaceDetectCall, RejectsBadArgumentsAndWritesACountOnABlankFrame) {
  // The 0xAB fill means a count of 0 can only be there if the call wrote it.
  std::vector<unsigned char> buf(kFaceDetectBufferBytes, 0xAB), img(64 * 48 * 3, 128);
  EXPECT_EQ(facedetect_cnn(nullptr, img.data(), 64, 48, 192), nullptr);
  EXPECT_EQ(facedetect_cnn(buf.data(), img.data(), 0, 48, 192), nullptr);
  EXPECT_EQ(facedetect_cnn(buf.data(), img.data(), 64, 48, 100), nullptr);
  int* r = facedetect_cnn(buf.data(), img.data(), 64, 48, 192);
  ASSERT_EQ(r, reinterpret_cast<int*>(buf.data()));
  EXPECT_EQ(r[0], 0);
}

TEST(FaceDetectCall, NeverWritesPastTheBuffer) {
  std::vector<Face> many(5000);
  // Scores fall from 1.0 to 0.5001, so the list is already in descending order.
  for (size_t i = 0; i < many.size(); ++i) many[i].score = 1.0f - float(i) / 10000.0f;
  // The 64 extra bytes lie beyond the size passed on and must keep their fill.
  std::vector<unsigned char> buf(kFaceDetectBufferBytes + 64, 0xCD);
  EXPECT_EQ(WriteResults(many, buf.data(), kFaceDetectBufferBytes), kFaceDetectMaxFaces);
  for (size_t i = kFaceDetectBufferBytes; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xCD);
  EXPECT_EQ(kFaceDetectMaxFaces, 1151);
}

}  // namespace
}  // namespace ov::detector
