// The flatbuffer reader behind ParseModel. See tflite_reader.h.
//
// Flatbuffer in brief: the file starts with a 32-bit offset to the root
// table. A table starts with a signed 32-bit offset back to its vtable; the
// vtable holds its own size, the table's inline size and one 16-bit offset
// per field (0 = absent). References (tables, vectors, strings) are unsigned
// 32-bit offsets from the place they are stored at; a vector is a 32-bit
// length followed by its elements. Every read below goes through Reader,
// which checks the bounds first; a failed check stops the parse.
#include "detector/tflite_reader.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace ov::detector {
namespace {

// TFLite schema field numbers (schema.fbs, in declaration order).
namespace model_f { enum { kVersion, kOperatorCodes, kSubgraphs, kDescription, kBuffers }; }
namespace opcode_f { enum { kDeprecatedCode, kCustomCode, kVersion, kBuiltinCode }; }
namespace subgraph_f { enum { kTensors, kInputs, kOutputs, kOperators, kName }; }
namespace tensor_f { enum { kShape, kType, kBuffer, kName, kQuantization, kIsVariable, kSparsity }; }
namespace operator_f { enum { kOpcodeIndex, kInputs, kOutputs, kOptionsType, kOptions }; }
namespace buffer_f { enum { kData, kOffset, kSize }; }

// These are the element types accepted for constant data. A tensor without constant data may carry
// another type number, since the type is tested only when its buffer holds bytes.
constexpr int kTypeFloat32 = 0, kTypeFloat16 = 1, kTypeInt32 = 2;
constexpr size_t kMaxElements = size_t(1) << 26;   // no tensor of ours is near this

// Errors are sticky: after the first failed check, reads return 0 or an empty result, so callers
// can chain several reads and test ok() once before relying on them. Positions count from the
// start of the file, and 0 doubles as "absent", which is unambiguous because Field and Deref add a
// nonzero offset to whatever they return on success.
class Reader {
 public:
  Reader(const unsigned char* b, size_t n) : b_(b), n_(n) {}
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // Keeps the first message, as later failures are usually consequences of it, and returns false
  // so that a caller can fail and return in one statement.
  bool Fail(const std::string& what) {
    if (ok_) error_ = what;
    ok_ = false;
    return false;
  }
  // The test subtracts rather than adding pos + len, which could wrap round. With 100 bytes, pos
  // 98 and len 4 fail because 4 > 2; pos 100 with len 0 passes.
  bool Has(size_t pos, size_t len) {
    if (!ok_) return false;
    if (pos > n_ || len > n_ - pos) return Fail("offset out of range");
    return true;
  }
  uint32_t U32(size_t pos) {
    if (!Has(pos, 4)) return 0;
    uint32_t v;
    // Copied rather than read through a cast pointer, because the file's bytes need not be aligned
    // in memory.
    std::memcpy(&v, b_ + pos, 4);
    return v;
  }
  int32_t I32(size_t pos) { return int32_t(U32(pos)); }
  uint16_t U16(size_t pos) {
    if (!Has(pos, 2)) return 0;
    uint16_t v;
    std::memcpy(&v, b_ + pos, 2);
    return v;
  }
  uint8_t U8(size_t pos) { return Has(pos, 1) ? b_[pos] : 0; }
  uint64_t U64(size_t pos) {
    if (!Has(pos, 8)) return 0;
    uint64_t v;
    std::memcpy(&v, b_ + pos, 8);
    return v;
  }
  // Follows the unsigned offset stored at pos.
  size_t Deref(size_t pos) {
    uint32_t off = U32(pos);
    if (!ok_) return 0;
    // U32 has already shown that pos lies inside the file, so n_ - pos cannot wrap. An offset of 0
    // would refer to itself and is refused, which also keeps 0 free to mean absent or failed. The
    // target may still be the very end of the file; the next read there then fails.
    if (off == 0 || off > n_ - pos) {
      Fail("bad reference");
      return 0;
    }
    return pos + off;
  }

  // Position of field `index` of the table at `table`, or 0 when absent.
  size_t Field(size_t table, int index) {
    int32_t soff = I32(table);
    if (!ok_) return 0;
    // The vtable may stand before or after its table, so the signed difference is taken in 64 bits
    // and tested for a negative result before it becomes a position.
    int64_t vt = int64_t(table) - int64_t(soff);
    if (vt < 0 || !Has(size_t(vt), 4)) {
      Fail("bad vtable");
      return 0;
    }
    uint16_t vtSize = U16(size_t(vt)), tableSize = U16(size_t(vt) + 2);
    // Both sizes come from the file, so both extents are checked before a slot is trusted. Four
    // bytes is the least for each: a vtable holds its two sizes, a table its offset to the vtable.
    if (vtSize < 4 || (vtSize & 1) || !Has(size_t(vt), vtSize) || !Has(table, tableSize) ||
        tableSize < 4) {
      Fail("bad vtable");
      return 0;
    }
    size_t slot = 4 + 2 * size_t(index);
    // A vtable too short for the field means absent, not malformed: writers leave off trailing
    // unset fields, and older ones don't know newer fields. Field 3 has its slot at 4 + 2 * 3 =
    // 10, so it needs a vtable of at least 12 bytes.
    if (slot + 2 > vtSize) return 0;
    uint16_t fo = U16(size_t(vt) + slot);
    if (fo == 0) return 0;
    // Only the field's first byte is held to the table here; the read of its value checks its full
    // width against the file.
    if (fo >= tableSize) {
      Fail("field outside its table");
      return 0;
    }
    return table + fo;
  }
  // Scalars with defaults.
  int32_t FieldI32(size_t table, int index, int32_t def) {
    size_t p = Field(table, index);
    // The default is returned for an absent field and also after a failure in Field, so only ok()
    // tells the two apart.
    return p ? I32(p) : def;
  }
  uint32_t FieldU32(size_t table, int index, uint32_t def) {
    size_t p = Field(table, index);
    return p ? U32(p) : def;
  }
  uint8_t FieldU8(size_t table, int index, uint8_t def) {
    size_t p = Field(table, index);
    return p ? U8(p) : def;
  }
  uint64_t FieldU64(size_t table, int index, uint64_t def) {
    size_t p = Field(table, index);
    return p ? U64(p) : def;
  }
  // A referenced table / vector; 0 when absent.
  size_t FieldRef(size_t table, int index) {
    size_t p = Field(table, index);
    return p ? Deref(p) : 0;
  }
  // A vector: sets *count and returns the position of the first element.
  size_t Vector(size_t vec, size_t elemSize, size_t* count) {
    *count = 0;
    uint32_t len = U32(vec);
    if (!ok_) return 0;
    // The count is set only once all the elements are known to lie in the file. On failure it
    // stays 0 and the callers' loops do nothing.
    if (!Has(vec + 4, size_t(len) * elemSize)) return 0;
    *count = len;
    return vec + 4;
  }
  bool IntVector(size_t table, int index, std::vector<int>* out) {
    out->clear();
    size_t vec = FieldRef(table, index);
    // An absent vector is valid and reads as empty; false is returned only for a failure.
    if (!vec) return ok_;
    size_t n = 0, at = Vector(vec, 4, &n);
    if (!ok_) return false;
    out->reserve(n);
    for (size_t i = 0; i < n; ++i) out->push_back(I32(at + 4 * i));
    return ok_;
  }
  std::string String(size_t table, int index) {
    size_t vec = FieldRef(table, index);
    if (!vec) return {};
    size_t n = 0, at = Vector(vec, 1, &n);
    if (!ok_) return {};
    return std::string(reinterpret_cast<const char*>(b_ + at), n);
  }
  // Does no checking of its own: the caller must pass a range already checked, as ParseModel does
  // with its buffer spans.
  const unsigned char* Bytes(size_t pos) const { return b_ + pos; }
  size_t size() const { return n_; }

 private:
  const unsigned char* b_;
  size_t n_;
  bool ok_ = true;
  std::string error_;
};

// Widens an IEEE half (1 sign, 5 exponent, 10 mantissa bits) exactly. The magnitude is built first
// and the sign bit set last, so that negative zero survives. 0xC000 has exponent 16 and mantissa
// 0: 1024 * 2^(16 - 25) = 2, then the sign makes it -2.
float HalfToFloat(uint16_t h) {
  uint32_t sign = uint32_t(h >> 15) << 31;
  int exp = (h >> 10) & 0x1f;
  uint32_t mant = h & 0x3ff;
  float v;
  if (exp == 0) {
    v = std::ldexp(float(mant), -24);   // zero and subnormals
  } else if (exp == 31) {
    v = mant ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
  } else {
    v = std::ldexp(float(mant | 0x400), exp - 25);
  }
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  bits |= sign;
  std::memcpy(&v, &bits, 4);
  return v;
}

// Must pass before a code from the file is cast to OpType. An operator added here also needs a
// case in ParseModel's options switch if it has options to read.
bool IsKnownOp(int code) {
  switch (code) {
    case int(OpType::kAdd): case int(OpType::kConcatenation): case int(OpType::kConv2D):
    case int(OpType::kDepthwiseConv2D): case int(OpType::kDequantize):
    case int(OpType::kMaxPool2D): case int(OpType::kRelu): case int(OpType::kReshape):
    case int(OpType::kResizeBilinear): case int(OpType::kPad):
      return true;
    default:
      return false;
  }
}

// Missing options or a missing field mean no activation. Callers may ignore the result, since a
// failure stays recorded in the Reader.
bool ReadActivation(Reader& r, size_t opts, int field, Activation* act) {
  uint8_t a = opts ? r.FieldU8(opts, field, 0) : 0;
  if (a == 0) *act = Activation::kNone;
  else if (a == 1) *act = Activation::kRelu;
  else return r.Fail("unsupported fused activation");
  return r.ok();
}

// The windowed operators' options (Conv2D, DepthwiseConv2D, Pool2D) all
// begin with padding, stride_w, stride_h.
void ReadWindow(Reader& r, size_t opts, TfOp* op) {
  // Padding value 0 is SAME in the schema and also the default, so a file that omits the field
  // gets SAME padding.
  op->paddingSame = r.FieldU8(opts, 0, 0) == 0;
  op->strideW = r.FieldI32(opts, 1, 1);
  op->strideH = r.FieldI32(opts, 2, 1);
}

}  // namespace

// Operator codes and buffers are read first, because tensors and operators refer to them by index
// and those indices are checked on use. On false the model may be partly filled and must not be
// used.
bool ParseModel(const unsigned char* bytes, size_t size, TfModel* model, std::string* error) {
  *model = TfModel{};
  Reader r(bytes, size);
  auto finish = [&](bool ok) {
    if (!ok && error) *error = r.error().empty() ? "malformed model" : r.error();
    return ok;
  };
  if (!bytes || size < 8) {
    r.Fail("too small");
    return finish(false);
  }
  size_t root = r.Deref(0);
  if (!r.ok()) return finish(false);

  // Operator codes.
  std::vector<int> opcodes;
  {
    size_t vec = r.FieldRef(root, model_f::kOperatorCodes);
    size_t n = 0, at = vec ? r.Vector(vec, 4, &n) : 0;
    for (size_t i = 0; i < n && r.ok(); ++i) {
      size_t oc = r.Deref(at + 4 * i);
      if (!r.ok()) break;
      int code = r.FieldI32(oc, opcode_f::kBuiltinCode, 0);
      int dep = int8_t(r.FieldU8(oc, opcode_f::kDeprecatedCode, 0));
      // The larger code wins. An older file with only the deprecated field at 3 gives 0 and 3, so
      // 3; for codes too large for the signed byte, that byte holds the placeholder 127 and the
      // newer field holds the larger, real code.
      if (dep > code) code = dep;   // older files fill only the deprecated field
      opcodes.push_back(code);
    }
  }
  if (!r.ok()) return finish(false);

  // Buffers: remember each one's bytes (position and length in the file).
  struct Span { size_t at = 0, len = 0; };
  // Entry i must stay buffer i of the file, so empty buffers are recorded too.
  std::vector<Span> buffers;
  {
    size_t vec = r.FieldRef(root, model_f::kBuffers);
    size_t n = 0, at = vec ? r.Vector(vec, 4, &n) : 0;
    for (size_t i = 0; i < n && r.ok(); ++i) {
      size_t buf = r.Deref(at + 4 * i);
      if (!r.ok()) break;
      Span s;
      size_t data = r.FieldRef(buf, buffer_f::kData);
      if (data) {
        s.at = r.Vector(data, 1, &s.len);
      } else {
        uint64_t off = r.FieldU64(buf, buffer_f::kOffset, 0);
        uint64_t len = r.FieldU64(buf, buffer_f::kSize, 0);
        // With no inline data, the bytes may stand elsewhere in the file, at an absolute offset.
        // Offsets 0 and 1 count as no data and leave the span empty.
        if (off > 1) {
          if (off > size || len > size - off) {
            r.Fail("buffer outside the file");
            break;
          }
          s.at = size_t(off);
          s.len = size_t(len);
        }
      }
      buffers.push_back(s);
    }
  }
  if (!r.ok()) return finish(false);

  // The first subgraph.
  size_t subgraphs = r.FieldRef(root, model_f::kSubgraphs);
  if (!subgraphs) {
    r.Fail("no subgraph");
    return finish(false);
  }
  size_t nSub = 0, subAt = r.Vector(subgraphs, 4, &nSub);
  if (!r.ok() || nSub < 1) {
    r.Fail("no subgraph");
    return finish(false);
  }
  size_t sg = r.Deref(subAt);
  if (!r.ok()) return finish(false);

  // Tensors.
  {
    size_t vec = r.FieldRef(sg, subgraph_f::kTensors);
    size_t n = 0, at = vec ? r.Vector(vec, 4, &n) : 0;
    // The count is bounded by the file's size, as Vector has checked that four bytes per entry are
    // present.
    model->tensors.resize(n);
    for (size_t i = 0; i < n && r.ok(); ++i) {
      TfTensor& t = model->tensors[i];
      size_t tt = r.Deref(at + 4 * i);
      if (!r.ok()) break;
      if (!r.IntVector(tt, tensor_f::kShape, &t.shape)) break;
      if (t.shape.size() > 4) {
        r.Fail("tensor rank above 4");
        break;
      }
      // Starts at 1, so an empty or absent shape is a scalar of one element; a zero dimension
      // makes the count 0.
      size_t elements = 1;
      for (int d : t.shape) {
        // Both factors are at most 2^26, so the product is at most 2^52 and cannot wrap in a
        // 64-bit size_t. The break leaves only this inner loop; the ok() test after it ends the
        // outer one.
        if (d < 0 || size_t(d) > kMaxElements || elements * size_t(d) > kMaxElements) {
          r.Fail("bad tensor shape");
          break;
        }
        elements *= size_t(d);
      }
      if (!r.ok()) break;
      t.type = r.FieldU8(tt, tensor_f::kType, 0);
      t.name = r.String(tt, tensor_f::kName);
      uint32_t bi = r.FieldU32(tt, tensor_f::kBuffer, 0);
      if (!r.ok()) break;
      if (bi >= buffers.size() && bi != 0) {
        r.Fail("buffer index out of range");
        break;
      }
      // Data stays empty here, and that is how the dequantize folding below recognises a tensor
      // that is not a constant.
      if (bi == 0 || buffers[bi].len == 0) continue;   // a variable tensor
      const Span& s = buffers[bi];
      const unsigned char* p = r.Bytes(s.at);
      if (t.type == kTypeFloat32 || t.type == kTypeFloat16) {
        size_t es = t.type == kTypeFloat32 ? 4 : 2;
        // The sizes must match exactly, which also keeps the copying below within the buffer.
        if (s.len != elements * es) {
          r.Fail("constant size does not match its shape");
          break;
        }
        t.data.resize(elements);
        for (size_t k = 0; k < elements; ++k) {
          if (es == 4) {
            std::memcpy(&t.data[k], p + 4 * k, 4);
          } else {
            uint16_t h;
            std::memcpy(&h, p + 2 * k, 2);
            t.data[k] = HalfToFloat(h);
          }
          // Also catches infinities and NaNs that HalfToFloat passes through from float16 weights.
          if (!std::isfinite(t.data[k])) {
            r.Fail("non-finite weight");
            break;
          }
        }
      } else if (t.type == kTypeInt32) {
        if (s.len != elements * 4) {
          r.Fail("constant size does not match its shape");
          break;
        }
        t.intData.resize(elements);
        std::memcpy(t.intData.data(), p, elements * 4);
      } else {
        r.Fail("unsupported constant type");
        break;
      }
    }
  }
  if (!r.ok()) return finish(false);
  const int nTensors = int(model->tensors.size());
  // Index -1 marks an omitted optional input and is allowed only for operator inputs. Any code
  // that indexes tensors by an operator's input must test for it first.
  auto validIndices = [&](const std::vector<int>& v, bool allowAbsent) {
    for (int x : v)
      if (x >= nTensors || x < (allowAbsent ? -1 : 0)) return r.Fail("tensor index out of range");
    return true;
  };
  if (!r.IntVector(sg, subgraph_f::kInputs, &model->inputs) ||
      !r.IntVector(sg, subgraph_f::kOutputs, &model->outputs) ||
      !validIndices(model->inputs, false) || !validIndices(model->outputs, false))
    return finish(false);

  // Operators.
  {
    size_t vec = r.FieldRef(sg, subgraph_f::kOperators);
    size_t n = 0, at = vec ? r.Vector(vec, 4, &n) : 0;
    model->ops.resize(n);
    for (size_t i = 0; i < n && r.ok(); ++i) {
      TfOp& op = model->ops[i];
      size_t ot = r.Deref(at + 4 * i);
      if (!r.ok()) break;
      uint32_t oi = r.FieldU32(ot, operator_f::kOpcodeIndex, 0);
      if (!r.ok()) break;
      if (oi >= opcodes.size()) {
        r.Fail("opcode index out of range");
        break;
      }
      if (!IsKnownOp(opcodes[oi])) {
        r.Fail("unsupported operator " + std::to_string(opcodes[oi]));
        break;
      }
      op.type = OpType(opcodes[oi]);
      if (!r.IntVector(ot, operator_f::kInputs, &op.inputs) ||
          !r.IntVector(ot, operator_f::kOutputs, &op.outputs) ||
          !validIndices(op.inputs, true) || !validIndices(op.outputs, false))
        break;
      size_t opts = r.FieldRef(ot, operator_f::kOptions);
      if (!r.ok()) break;
      // The numbers are field positions in each operator's own options table, so the activation is
      // field 3 for a convolution but 4 for a depthwise one, whose multiplier comes before it.
      // Without options, the values TfOp starts with stay.
      switch (op.type) {
        case OpType::kConv2D:   // padding, stride_w, stride_h, activation, dil_w, dil_h
          if (opts) {
            ReadWindow(r, opts, &op);
            op.dilationW = r.FieldI32(opts, 4, 1);
            op.dilationH = r.FieldI32(opts, 5, 1);
          }
          ReadActivation(r, opts, 3, &op.activation);
          break;
        case OpType::kDepthwiseConv2D:   // padding, stride_w, stride_h, mult, act, dil_w, dil_h
          if (opts) {
            ReadWindow(r, opts, &op);
            op.depthMultiplier = r.FieldI32(opts, 3, 1);
            op.dilationW = r.FieldI32(opts, 5, 1);
            op.dilationH = r.FieldI32(opts, 6, 1);
          }
          ReadActivation(r, opts, 4, &op.activation);
          break;
        case OpType::kMaxPool2D:   // padding, stride_w, stride_h, filter_w, filter_h, act
          if (opts) {
            ReadWindow(r, opts, &op);
            op.filterW = r.FieldI32(opts, 3, 1);
            op.filterH = r.FieldI32(opts, 4, 1);
          }
          ReadActivation(r, opts, 5, &op.activation);
          break;
        case OpType::kAdd:
          ReadActivation(r, opts, 0, &op.activation);
          break;
        case OpType::kConcatenation:
          op.axis = opts ? r.FieldI32(opts, 0, 0) : 0;
          ReadActivation(r, opts, 1, &op.activation);
          break;
        case OpType::kResizeBilinear:
          if (opts) {
            op.alignCorners = r.FieldU8(opts, 2, 0) != 0;
            op.halfPixelCenters = r.FieldU8(opts, 3, 0) != 0;
          }
          break;
        default:
          break;
      }
      // Tested for every operator, so TfOp's initial values must pass as well for those that read
      // no options. Strides and filter sizes may be 1 to 16; dilation and depth multiplier must be
      // 1.
      if (op.strideW < 1 || op.strideH < 1 || op.strideW > 16 || op.strideH > 16 ||
          op.dilationW != 1 || op.dilationH != 1 || op.depthMultiplier != 1 ||
          op.filterW < 1 || op.filterH < 1 || op.filterW > 16 || op.filterH > 16)
        r.Fail("unsupported operator options");
    }
  }
  if (!r.ok()) return finish(false);

  // Fold DEQUANTIZE of constants (the float16 weights) into float constants.
  std::vector<TfOp> kept;
  kept.reserve(model->ops.size());
  for (TfOp& op : model->ops) {
    if (op.type != OpType::kDequantize) {
      kept.push_back(std::move(op));
      continue;
    }
    // The input may be -1 here, as operator inputs allow it, so it is ruled out before being used
    // as an index.
    if (op.inputs.size() != 1 || op.outputs.size() != 1 || op.inputs[0] < 0) {
      r.Fail("bad dequantize");
      return finish(false);
    }
    TfTensor& src = model->tensors[size_t(op.inputs[0])];
    TfTensor& dst = model->tensors[size_t(op.outputs[0])];
    // An empty source is not a float constant: it is computed at run time or holds integers. A
    // destination that already has data would be overwritten, so that is refused too.
    if (src.data.empty() || !dst.data.empty() || src.shape != dst.shape) {
      r.Fail("dequantize of a non-constant");
      return finish(false);
    }
    // The halves were widened when the tensor was loaded, so a copy is all that remains. It is a
    // copy and not a move because other operators may read the same source.
    dst.data = src.data;
  }
  model->ops = std::move(kept);
  return finish(true);
}

}  // namespace ov::detector
