/*
 * Replays how stb_image walks a JPEG's markers, scans and Huffman codes, without making pixels, to
 * learn whether the decode would run short of data or use state the file never set. Model::Run
 * drives one byte reader, one bit buffer and one pending marker through the header and the scans.
 * Scans note in each component's block records what they wrote, and Covered checks those records
 * at the end. A Step carries the outcome upwards; files stb_image refuses by itself count as
 * Sound. Tables persist from scan to scan, so the order of markers matters.
 */
#include "brand/assets/jpeg_scan_check.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace brand {
namespace {

// Codes up to this length are found by one look-up; longer ones are searched for through maxcode.
constexpr int kFastBits = 9;
// 0xFF is the marker prefix and fill byte, not a marker code, so it can stand for "none pending".
constexpr int kNoMarker = 0xFF;
// Passes over a frame's blocks (block decodes / blocks) an encoder never
// comes near: a usual progressive file makes about ten.
constexpr int64_t kMaxPasses = 64;

// Takes values computed in 64 bits, where a result too big for an int can still be compared with
// the int range.
bool InInt(int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

// The file's bytes as stb_image reads them: 0 past the end.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool AtEnd() const { return at >= size; }
  int Get8() { return at < size ? data[at++] : 0; }
  int Get16() {
    // Read in a statement of its own because the operands of + have no fixed order of evaluation.
    const int high = Get8();
    return (high << 8) + Get8();
  }
  void Skip(int n) {
    // A negative count jumps to the end instead of moving back, and a large one stops there, so at
    // never exceeds size.
    if (n < 0) at = size;
    else at = std::min(size, at + static_cast<size_t>(n));
  }
};

// A Huffman table built as stb_image builds it, with its 9-bit lookup.
struct Huffman {
  bool defined = false;
  // Symbol index by the next 9 bits; 255 sends the decoder to the search by length.
  uint8_t fast[1 << kFastBits] = {};
  uint16_t code[256] = {};
  uint8_t values[256] = {};
  // One entry more than there can be symbols, for the 0 that ends the list when all 256 are used.
  uint8_t size[257] = {};
  uint32_t maxcode[18] = {};
  int delta[17] = {};

  // Assigns canonical codes: those of one length are consecutive, and the next length starts at
  // twice the following code. Two codes of length 2 and one of length 3 become 00, 01 and 100.
  bool Build(const int count[16]) {
    int k = 0;
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < count[i]; ++j) {
        if (k == 256) return false;  // the Huffman table guard refuses these first
        size[k++] = static_cast<uint8_t>(i + 1);
      }
    size[k] = 0;
    uint32_t next = 0;
    k = 0;
    int j = 1;
    for (; j <= 16; ++j) {
      // Added to a code of length j, this gives its symbol index. In the example above delta[3] is
      // 2 - 4 = -2, so code 100 (4) is symbol 2.
      delta[j] = k - static_cast<int>(next);
      if (size[k] == j) {
        while (size[k] == j) code[k++] = static_cast<uint16_t>(next++);
        // The last code must fit in j bits: three codes of length 1 would end at 2, which needs
        // two bits.
        if (next - 1 >= (1u << j)) return false;
      }
      // One past the last code of this length, aligned to 16 bits so that lengths can be compared
      // with the same peeked value.
      maxcode[j] = next << (16 - j);
      next <<= 1;
    }
    // j is 17 here. No 16-bit value reaches this sentinel, so the search in Decode stops at 17 at
    // the latest.
    maxcode[j] = 0xFFFFFFFFu;
    std::memset(fast, 255, sizeof fast);
    for (int i = 0; i < k; ++i) {
      const int s = size[i];
      if (s > kFastBits) continue;
      // A short code owns every 9-bit index that begins with it: the 2-bit code 01 fills entries
      // 128 to 255.
      const int c = code[i] << (kFastBits - s);
      for (int m = 0; m < (1 << (kFastBits - s)); ++m) fast[c + m] = static_cast<uint8_t>(i);
    }
    return true;
  }
};

// stb_image's table that decodes a small AC value with its code in one look.
void BuildFastAc(const Huffman& h, int16_t* fastAc) {
  for (int i = 0; i < (1 << kFastBits); ++i) {
    const int fast = h.fast[i];
    fastAc[i] = 0;
    if (fast == 255) continue;
    const int rs = h.values[fast], run = (rs >> 4) & 15, magbits = rs & 15, len = h.size[fast];
    // The entry stays 0, meaning "use the ordinary path", when the symbol carries no value or code
    // and value together exceed 9 bits.
    if (!magbits || len + magbits > kFastBits) continue;
    // Shifts the code out and keeps the magbits bits behind it.
    int k = ((i << len) & ((1 << kFastBits) - 1)) >> (kFastBits - magbits);
    // A leading 0 bit marks a negative value: with 2 bits, 10 and 11 are 2 and 3, while 00 and 01
    // become -3 and -2.
    if (k < (1 << (magbits - 1))) k += 1 - (1 << magbits);
    // Value, run and total bit count share one short: value -2, run 1 and 5 bits give -512 + 16 +
    // 5 = -491, from which r >> 8, (r >> 4) & 15 and r & 15 recover the three.
    if (k >= -128 && k <= 127) fastAc[i] = static_cast<int16_t>(k * 256 + run * 16 + len + magbits);
  }
}

constexpr uint32_t kMask[17] = {0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
// kBias[n] is 1 - 2^n, added to an n-bit value whose first bit is 0.
constexpr int kBias[16] = {0, -1, -3, -7, -15, -31, -63, -127, -255, -511, -1023, -2047, -4095, -8191, -16383, -32767};

// Per block: bit 0 says a scan wrote the block; bits 1..63 say which AC
// coefficients (in zigzag order) a progressive block holds as non-zero.
constexpr uint64_t kWritten = 1;

struct Component {
  int id = 0, h = 1, v = 1, tq = 0, hd = 0, ha = 0;
  int64_t dcPred = 0;
  // x and y are the component's size in samples; blocksW and blocksH cover whole MCUs and can
  // reach beyond it.
  int x = 0, y = 0, blocksW = 0, blocksH = 0;
  std::vector<uint64_t> blocks;
};

// EndScan: stb_image ends the scan early without an error.
enum class Step { Go, EndScan, StbFails, Cut, Unsafe };

// Serves for one Run: the walk uses up the bytes and leaves tables, records and counters behind.
class Model {
 public:
  Model(const uint8_t* data, size_t size) : in_{data, size} {}

  JpegScans Run() {
    Step step = Decode();
    if (step == Step::Go) step = Covered();
    if (step == Step::Cut) return JpegScans::Cut;
    if (step == Step::Unsafe) return JpegScans::Unsafe;
    // StbFails ends here too, so Sound means that no cut or unsafe step was found, not that the
    // picture will decode.
    return JpegScans::Sound;
  }

 private:
  // stbi__decode_jpeg_header and stbi__decode_jpeg_image.
  Step Decode() {
    if (GetMarker() != 0xD8) return Step::StbFails;
    int m = GetMarker();
    while (m != 0xC0 && m != 0xC1 && m != 0xC2) {
      if (!Marker(m)) return Step::StbFails;
      m = GetMarker();
      while (m == kNoMarker) {
        // Stray bytes after a segment are skipped one by one. Without this test the loop would not
        // end, since reads past the end keep giving 0.
        if (in_.AtEnd()) return Step::StbFails;
        m = GetMarker();
      }
    }
    progressive_ = m == 0xC2;
    if (!Frame()) return Step::StbFails;
    // A file without 0xD9 still ends the loop: at the end GetMarker finds nothing and Marker
    // refuses that.
    for (m = GetMarker(); m != 0xD9; m = GetMarker()) {
      if (m == 0xDA) {
        if (!ScanHeader()) return Step::StbFails;
        const Step step = Scan();
        if (step != Step::Go) return step;
        if (marker_ == kNoMarker) {  // stb_image skips to the next 0xFF
          while (!in_.AtEnd()) {
            if (in_.Get8() == 0xFF) {
              marker_ = in_.Get8();
              break;
            }
          }
        }
      } else if (m == 0xDC) {
        const int length = in_.Get16();
        if (length != 4 || in_.Get16() != imageY_) return Step::StbFails;
      } else if (!Marker(m)) {
        return Step::StbFails;
      }
    }
    return Step::Go;
  }

  int GetMarker() {
    // The bit reader has already consumed the bytes of a marker it ran into, so that one must be
    // handed out before reading on.
    if (marker_ != kNoMarker) {
      const int x = marker_;
      marker_ = kNoMarker;
      return x;
    }
    int x = in_.Get8();
    if (x != 0xFF) return kNoMarker;
    while (x == 0xFF) x = in_.Get8();
    return x;
  }

  // stbi__process_marker: false where stb_image fails.
  bool Marker(int m) {
    if (m == 0xDD) {
      if (in_.Get16() != 4) return false;
      restartInterval_ = in_.Get16();
      return true;
    }
    if (m == 0xDB) {
      // The length field counts its own two bytes.
      int left = in_.Get16() - 2;
      while (left > 0) {
        const int q = in_.Get8(), p = q >> 4, t = q & 15;
        if (p > 1 || t > 3) return false;
        for (int i = 0; i < 64; ++i) {
          const int value = p ? in_.Get16() : in_.Get8();
          // Only the DC factor is kept, for the overflow check in BaselineBlock.
          if (i == 0) dequantDc_[t] = value;
        }
        dequantDefined_[t] = true;
        // One header byte plus 64 entries of one or two bytes.
        left -= p ? 129 : 65;
      }
      return left == 0;
    }
    if (m == 0xC4) {
      int left = in_.Get16() - 2;
      while (left > 0) {
        const int q = in_.Get8(), tc = q >> 4, th = q & 15;
        if (tc > 1 || th > 3) return false;
        int count[16], n = 0;
        for (int& c : count) n += (c = in_.Get8());
        left -= 17;
        Huffman& h = tc == 0 ? dc_[th] : ac_[th];
        // Build must come before the values are read: it refuses more than 256 symbols, which
        // bounds the writes below.
        if (!h.Build(count)) return false;
        for (int i = 0; i < n; ++i) h.values[i] = static_cast<uint8_t>(in_.Get8());
        h.defined = true;
        // Needs both the codes from Build and the values just read.
        if (tc != 0) BuildFastAc(h, fastAc_[th]);
        left -= n;
      }
      return left == 0;
    }
    if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {
      int left = in_.Get16();
      if (left < 2) return false;
      left -= 2;
      if (m == 0xE0 && left >= 5) {
        in_.Skip(5);
        left -= 5;
      } else if (m == 0xEE && left >= 12) {
        bool adobe = true;
        // The read stands left of && so that all six bytes are consumed even after a mismatch, as
        // the subtraction below assumes.
        for (char c : {'A', 'd', 'o', 'b', 'e', '\0'}) adobe = in_.Get8() == static_cast<uint8_t>(c) && adobe;
        left -= 6;
        if (adobe) {
          in_.Skip(6);
          left -= 6;
        }
      }
      in_.Skip(left);
      return true;
    }
    return false;
  }

  // stbi__process_frame_header.
  bool Frame() {
    const int length = in_.Get16();
    if (length < 11 || in_.Get8() != 8) return false;
    imageY_ = in_.Get16();
    imageX_ = in_.Get16();
    if (imageY_ == 0 || imageX_ == 0) return false;
    components_ = in_.Get8();
    if (components_ != 1 && components_ != 3 && components_ != 4) return false;
    if (length != 8 + 3 * components_) return false;
    int hMax = 1, vMax = 1;
    for (int i = 0; i < components_; ++i) {
      Component& c = comp_[i];
      c.id = in_.Get8();
      const int q = in_.Get8();
      c.h = q >> 4;
      c.v = q & 15;
      c.tq = in_.Get8();
      if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.tq > 3) return false;
      hMax = std::max(hMax, c.h);
      vMax = std::max(vMax, c.v);
    }
    // Checked before the block records are allocated, so the frame's size also limits their
    // memory.
    if (int64_t{imageX_} * imageY_ * components_ > INT_MAX) return false;
    // Rounds up to whole MCUs: a width of 100 with hMax 2 gives (100 + 15) / 16 = 7.
    mcuX_ = (imageX_ + hMax * 8 - 1) / (hMax * 8);
    mcuY_ = (imageY_ + vMax * 8 - 1) / (vMax * 8);
    int64_t blocks = 0;
    for (int i = 0; i < components_; ++i) {
      Component& c = comp_[i];
      if (hMax % c.h != 0 || vMax % c.v != 0) return false;
      c.x = (imageX_ * c.h + hMax - 1) / hMax;
      c.y = (imageY_ * c.v + vMax - 1) / vMax;
      // In that example a component with h = 2 is 14 blocks wide, though its 100 samples need only
      // 13.
      c.blocksW = mcuX_ * c.h;
      c.blocksH = mcuY_ * c.v;
      c.blocks.assign(static_cast<size_t>(c.blocksW) * c.blocksH, 0);
      blocks += static_cast<int64_t>(c.blocks.size());
    }
    // One budget for all scans together; it bounds the work a file with very many scans can ask
    // for.
    decodesLeft_ = kMaxPasses * blocks;
    return true;
  }

  // stbi__process_scan_header.
  bool ScanHeader() {
    const int length = in_.Get16();
    scanN_ = in_.Get8();
    if (scanN_ < 1 || scanN_ > 4 || scanN_ > components_ || length != 6 + 2 * scanN_) return false;
    for (int i = 0; i < scanN_; ++i) {
      const int id = in_.Get8(), q = in_.Get8();
      int which = 0;
      while (which < components_ && comp_[which].id != id) ++which;
      if (which == components_) return false;
      comp_[which].hd = q >> 4;
      comp_[which].ha = q & 15;
      // These become indices into dc_ and ac_, which hold four tables each.
      if (comp_[which].hd > 3 || comp_[which].ha > 3) return false;
      order_[i] = which;
    }
    specStart_ = in_.Get8();
    specEnd_ = in_.Get8();
    const int a = in_.Get8();
    succHigh_ = a >> 4;
    succLow_ = a & 15;
    if (progressive_)
      return specStart_ <= 63 && specEnd_ <= 63 && specStart_ <= specEnd_ && succHigh_ <= 13 && succLow_ <= 13;
    if (specStart_ != 0 || succHigh_ != 0 || succLow_ != 0) return false;
    // The end given in the file is ignored for a baseline scan, which always covers the whole
    // block.
    specEnd_ = 63;
    return true;
  }

  // stbi__parse_entropy_coded_data: the block order of each kind of scan.
  Step Scan() {
    Reset();
    // A scan of one component is not interleaved: it visits only blocks that hold samples, and
    // each counts as an MCU for the restart interval. The row stride is still blocksW.
    if (scanN_ == 1) {
      const int n = order_[0];
      const Component& c = comp_[n];
      for (int j = 0; j < (c.y + 7) >> 3; ++j)
        for (int i = 0; i < (c.x + 7) >> 3; ++i) {
          Step step = Block(n, i + j * c.blocksW);
          if (step == Step::Go) step = Restart();
          // EndScan is an ordinary end to the caller, which goes on with the next marker.
          if (step != Step::Go) return step == Step::EndScan ? Step::Go : step;
        }
      return Step::Go;
    }
    for (int j = 0; j < mcuY_; ++j)
      for (int i = 0; i < mcuX_; ++i) {
        for (int k = 0; k < scanN_; ++k) {
          const int n = order_[k];
          const Component& c = comp_[n];
          for (int y = 0; y < c.v; ++y)
            for (int x = 0; x < c.h; ++x) {
              // With h = v = 2 and blocksW = 14, block x = 1, y = 0 of MCU i = 3, j = 1 is 7 + 2 *
              // 14 = 35.
              const int index = (i * c.h + x) + (j * c.v + y) * c.blocksW;
              // Interleaved progressive scans carry DC values only; DcBlock fails one whose
              // specEnd_ is not 0.
              const Step step = progressive_ ? DcBlock(n, index) : Block(n, index);
              if (step != Step::Go) return step;
            }
        }
        const Step step = Restart();
        if (step == Step::EndScan) return Step::Go;
      }
    return Step::Go;
  }

  // One block of a single-component scan.
  Step Block(int n, int index) {
    if (!progressive_) return BaselineBlock(n, index);
    return specStart_ == 0 ? DcBlock(n, index) : AcBlock(n, index);
  }

  // The countdown of the restart interval after each MCU: a marker other
  // than a restart where one is due ends the scan.
  Step Restart() {
    if (--todo_ > 0) return Step::Go;
    // Reading ahead brings a marker that lies just behind the last bits into marker_, where the
    // next line looks for it.
    if (bits_ < 24) Grow();
    if (marker_ < 0xD0 || marker_ > 0xD7) return Step::EndScan;
    // Drops leftover bits and the restart marker itself, and starts the DC predictions from 0
    // again.
    Reset();
    return Step::Go;
  }

  void Reset() {
    buffer_ = 0;
    bits_ = 0;
    real_ = 0;
    nomore_ = false;
    for (Component& c : comp_) c.dcPred = 0;
    marker_ = kNoMarker;
    // Without an interval the count cannot run out, as Frame keeps the number of MCUs below
    // INT_MAX.
    todo_ = restartInterval_ ? restartInterval_ : INT_MAX;
    eobRun_ = 0;
  }

  // stbi__grow_buffer_unsafe, counting which bits came from the file: past
  // the end of the file, and after a marker, it feeds zeros.
  void Grow() {
    do {
      int b = 0;
      bool real = false;
      if (!nomore_) {
        real = !in_.AtEnd();
        b = in_.Get8();
        if (b == 0xFF) {
          int c = in_.Get8();
          while (c == 0xFF) c = in_.Get8();
          // In scan data a 0 after 0xFF makes it a plain data byte. Anything else is a marker:
          // this call returns with the bits it has, and later calls feed zeros.
          if (c != 0) {
            marker_ = c;
            nomore_ = true;
            return;
          }
        }
      }
      // Places the byte right below the valid bits: with 10 held, it is shifted by 14. Callers
      // grow only with fewer than 24 bits, so the shift is not negative.
      buffer_ |= static_cast<uint32_t>(b) << (24 - bits_);
      bits_ += 8;
      if (real) real_ += 8;  // real bytes never follow fed zeros before a reset
    } while (bits_ <= 24);
  }

  // Takes n bits off the top of the buffer; false when any of them is not
  // the file's: where stb_image's count would go wrong.
  bool Take(int n, uint32_t* value = nullptr) {
    // real_ is at most bits_, so this test also keeps bits_ from going below 0.
    if (n > real_) {
      cut_ = true;
      return false;
    }
    // Zero bits are handled apart because shifting a 32-bit value by 32 is undefined; the next
    // line avoids the same for n = 32.
    if (value) *value = n ? buffer_ >> (32 - n) : 0;
    buffer_ = n < 32 ? buffer_ << n : 0;
    bits_ -= n;
    real_ -= n;
    return true;
  }

  // stbi__jpeg_huff_decode: the symbol, -1 where stb_image fails, -2 when
  // the scan is cut.
  int Decode(const Huffman& h) {
    if (bits_ < 16) Grow();
    int k = h.fast[buffer_ >> (32 - kFastBits)];
    if (k < 255) {
      const int s = h.size[k];
      // The match may rest on the empty part of the buffer when a marker stopped Grow early.
      if (s > bits_) return -1;
      return Take(s) ? h.values[k] : -2;
    }
    const uint32_t top = buffer_ >> 16;
    // Starts at 10 bits, since shorter codes were found in fast. The first length whose limit lies
    // above the peeked bits is the code's length; 17 means there is none.
    for (k = kFastBits + 1; top >= h.maxcode[k]; ++k) {
    }
    if (k == 17 || k > bits_) return -1;
    const int c = static_cast<int>((buffer_ >> (32 - k)) & kMask[k]) + h.delta[k];
    if (c < 0 || c > 255) return -1;
    return Take(k) ? h.values[c] : -2;
  }

  // stbi__extend_receive: a signed value of n bits.
  bool Receive(int n, int* value) {
    if (bits_ < n) Grow();
    // Read before Take shifts the bit away. For n = 3, 101 is 5, while 010 is 2 - 7 = -5.
    const bool positive = (buffer_ >> 31) != 0;
    uint32_t raw = 0;
    if (!Take(n, &raw)) return false;
    *value = static_cast<int>(raw) + (positive ? 0 : kBias[n]);
    return true;
  }

  bool Bits(int n, uint32_t* value) {
    if (bits_ < n) Grow();
    return Take(n, value);
  }

  // Separates the two reasons for a negative Decode: a shortage has set cut_, a bad code has not.
  Step CutOr(Step other) const { return cut_ ? Step::Cut : other; }

  // Counts a block decode against the pass budget.
  bool Spend() { return --decodesLeft_ >= 0; }

  // stbi__jpeg_decode_block.
  Step BaselineBlock(int n, int index) {
    Component& c = comp_[n];
    if (!Spend()) return Step::Unsafe;
    // Decoding with a table the file never defined would make the result depend on whatever the
    // decoder's memory holds.
    if (!dc_[c.hd].defined || !ac_[c.ha].defined || !dequantDefined_[c.tq]) return Step::Unsafe;
    c.blocks[static_cast<size_t>(index)] |= kWritten;
    if (bits_ < 16) Grow();
    const int t = Decode(dc_[c.hd]);
    if (t < 0 || t > 15) return CutOr(Step::StbFails);
    int diff = 0;
    if (t && !Receive(t, &diff)) return Step::Cut;
    c.dcPred += diff;
    // The product is tested as well, because the prediction is multiplied by the quantisation
    // factor.
    if (!InInt(c.dcPred) || !InInt(c.dcPred * dequantDc_[c.tq])) return Step::Unsafe;
    // Zigzag position of the next AC coefficient; position 0 is the DC value just read.
    int k = 1;
    do {
      if (bits_ < 16) Grow();
      const int r = fastAc_[c.ha][buffer_ >> (32 - kFastBits)];
      if (r) {
        k += ((r >> 4) & 15) + 1;
        if (!Take(r & 15)) return Step::Cut;
        continue;
      }
      const int rs = Decode(ac_[c.ha]);
      if (rs < 0) return CutOr(Step::StbFails);
      const int s = rs & 15;
      if (s == 0) {
        // 0xF0 stands for 16 zeros; any other symbol of size 0 ends the block.
        if (rs != 0xF0) break;
        k += 16;
      } else {
        k += (rs >> 4) + 1;
        int value = 0;
        // The value itself is not needed; reading it moves the bit reader on and reveals a
        // shortage.
        if (!Receive(s, &value)) return Step::Cut;
      }
    } while (k < 64);
    return Step::Go;
  }

  // stbi__jpeg_decode_block_prog_dc.
  Step DcBlock(int n, int index) {
    Component& c = comp_[n];
    if (!Spend()) return Step::Unsafe;
    if (specEnd_ != 0) return Step::StbFails;
    if (bits_ < 16) Grow();
    uint64_t& block = c.blocks[static_cast<size_t>(index)];
    // A refinement adds one bit to a DC value and needs no table. It does not mark the block
    // written, so Covered still demands a first scan.
    if (succHigh_ != 0) return Bits(1, nullptr) ? Step::Go : Step::Cut;
    if (!dc_[c.hd].defined) return Step::Unsafe;
    block = kWritten;  // stb_image clears the whole block here
    const int t = Decode(dc_[c.hd]);
    if (t < 0 || t > 15) return CutOr(Step::StbFails);
    int diff = 0;
    if (t && !Receive(t, &diff)) return Step::Cut;
    c.dcPred += diff;
    if (!InInt(c.dcPred) || !InInt(c.dcPred * (int64_t{1} << succLow_))) return Step::Unsafe;
    return Step::Go;
  }

  // Records whether the coefficient at zigzag position k is non-zero after
  // stb_image stores value << shift into a short.
  static void Store(uint64_t* block, int k, int64_t value, int shift) {
    // A run can carry k past 63, up to 78; such values count for the last coefficient.
    const uint64_t bit = uint64_t{1} << std::min(k, 63);
    // The mask mirrors storage in 16 bits: 8 shifted by 13 is 65536, which a short keeps as 0.
    if (((value * (int64_t{1} << shift)) & 0xFFFF) != 0) *block |= bit;
    else *block &= ~bit;
  }

  // stbi__jpeg_decode_block_prog_ac.
  Step AcBlock(int n, int index) {
    Component& c = comp_[n];
    if (!Spend()) return Step::Unsafe;
    uint64_t& block = c.blocks[static_cast<size_t>(index)];
    if (succHigh_ == 0) {
      // Blocks still covered by an earlier end-of-band run hold nothing new and take no bits.
      if (eobRun_) {
        --eobRun_;
        return Step::Go;
      }
      if (!ac_[c.ha].defined) return Step::Unsafe;
      int k = specStart_;
      do {
        if (bits_ < 16) Grow();
        const int r = fastAc_[c.ha][buffer_ >> (32 - kFastBits)];
        if (r) {
          k += (r >> 4) & 15;
          if (!Take(r & 15)) return Step::Cut;
          Store(&block, k++, r >> 8, succLow_);
          continue;
        }
        const int rs = Decode(ac_[c.ha]);
        if (rs < 0) return CutOr(Step::StbFails);
        const int s = rs & 15, run = rs >> 4;
        if (s == 0) {
          if (run < 15) {
            uint32_t extra = 0;
            if (run && !Bits(run, &extra)) return Step::Cut;
            // Counts the blocks after this one: run 3 with extra bits 5 gives 8 + 5 - 1 = 12.
            eobRun_ = (1 << run) + static_cast<int>(extra) - 1;
            break;
          }
          k += 16;
        } else {
          k += run;
          int value = 0;
          if (!Receive(s, &value)) return Step::Cut;
          Store(&block, k++, value, succLow_);
        }
      } while (k <= specEnd_);
      return Step::Go;
    }
    // A refinement reads the block stb_image left in memory: it must have
    // been cleared by a first DC scan.
    if (!(block & kWritten)) return Step::Unsafe;
    // Block sends scans starting at 0 to DcBlock, so k is at least 1 here and the kWritten bit is
    // not mistaken for a coefficient.
    auto nonZero = [&block](int k) { return (block >> k) & 1; };
    if (eobRun_) {
      --eobRun_;
      // Even inside an end-of-band run, each coefficient already non-zero takes one correction
      // bit.
      for (int k = specStart_; k <= specEnd_; ++k)
        if (nonZero(k) && !Bits(1, nullptr)) return Step::Cut;
      return Step::Go;
    }
    if (!ac_[c.ha].defined) return Step::Unsafe;
    int k = specStart_;
    do {
      const int rs = Decode(ac_[c.ha]);
      if (rs < 0) return CutOr(Step::StbFails);
      const int s = rs & 15;
      int run = rs >> 4;
      if (s == 0) {
        if (run < 15) {
          uint32_t extra = 0;
          if (run && !Bits(run, &extra)) return Step::Cut;
          eobRun_ = (1 << run) - 1 + static_cast<int>(extra);
          // More than the 63 places a band can have, so the walk below reaches the band's end,
          // reading correction bits only.
          run = 64;
        }
      } else {
        // A coefficient that first appears in a refinement has magnitude 1, so no other size is
        // valid.
        if (s != 1) return Step::StbFails;
        if (!Bits(1, nullptr)) return Step::Cut;  // the sign
      }
      // Only zero coefficients use up the run; non-zero ones on the way take a correction bit
      // each.
      while (k <= specEnd_) {
        const int at = k++;
        if (nonZero(at)) {
          if (!Bits(1, nullptr)) return Step::Cut;
        } else {
          if (run == 0) {
            // With s = 0 and run = 15 the sixteenth zero is passed here and stays zero.
            if (s) block |= uint64_t{1} << at;
            break;
          }
          --run;
        }
      }
    } while (k <= specEnd_);
    return Step::Go;
  }

  // After the last scan stb_image shows every block of each component (and,
  // progressive, dequantises it): each must have been written, with a
  // defined quantisation table.
  Step Covered() const {
    for (int n = 0; n < components_; ++n) {
      const Component& c = comp_[n];
      if (!dequantDefined_[c.tq]) return Step::Unsafe;
      // Padding blocks beyond the component's samples need not be written. A gap among the others
      // means the scans gave too little data.
      for (int j = 0; j < (c.y + 7) >> 3; ++j)
        for (int i = 0; i < (c.x + 7) >> 3; ++i)
          if (!(c.blocks[static_cast<size_t>(i + j * c.blocksW)] & kWritten)) return Step::Cut;
    }
    return Step::Go;
  }

  Bytes in_;
  Huffman dc_[4], ac_[4];
  int16_t fastAc_[4][1 << kFastBits] = {};
  bool dequantDefined_[4] = {};
  // 64 bits wide so that the product with dcPred is formed without overflow.
  int64_t dequantDc_[4] = {};
  Component comp_[4];
  bool progressive_ = false;
  int imageX_ = 0, imageY_ = 0, components_ = 0, mcuX_ = 0, mcuY_ = 0;
  int restartInterval_ = 0, todo_ = 0, eobRun_ = 0;
  int scanN_ = 0, order_[4] = {}, specStart_ = 0, specEnd_ = 0, succHigh_ = 0, succLow_ = 0;
  int64_t decodesLeft_ = 0;
  // The bit reader: buffer_ holds bits_ bits at its top, of which the first
  // real_ came from the scan's bytes.
  uint32_t buffer_ = 0;
  int bits_ = 0, real_ = 0;
  // nomore_ holds from a marker until Reset; cut_, once set by Take, stays set.
  bool nomore_ = false, cut_ = false;
  // Shared by Grow, which stores a marker met in scan data, and GetMarker, which hands it out.
  int marker_ = kNoMarker;
};

}  // namespace

JpegScans CheckJpegScans(const uint8_t* data, size_t size) {
  // Data that does not start like a JPEG is outside this check and passes as Sound.
  if (!data || size < 2 || data[0] != 0xFF) return JpegScans::Sound;
  Model model(data, size);
  return model.Run();
}

}  // namespace brand
