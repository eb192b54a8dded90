// The fourth-generation shader microcode: the program image of 12-byte slots, the 48-bit control-flow instruction and
// the 96-bit ALU and fetch instructions, field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zrv::gl::microcode {

inline constexpr uint32_t kSlotBytes = 12;
inline constexpr uint32_t kSlotWords = kSlotBytes / 4;
inline constexpr uint32_t kCfBytes = 6;  // Two control-flow instructions share a slot.
inline constexpr uint32_t kMaxSlots = 400;
inline constexpr uint32_t kClauseLimit = 9;  // Nine pairs of serialize bits.

// The field whose lowest bit is bit (position - 1) of a little-endian byte string, width bits wide. Position counts
// from 1; a field lies within the four bytes that begin at byte (position - 1) / 8.
uint32_t ReadBits(std::span<const std::byte> bytes, uint32_t position, uint32_t width);
void WriteBits(std::span<std::byte> bytes, uint32_t position, uint32_t width, uint32_t value);

// A field of an instruction: width bits from bit `low` of the instruction's bit string (word k's bit b is 32 k + b).
struct Field {
  uint32_t low;
  uint32_t width;

  uint32_t Get(std::span<const std::byte> instruction) const { return ReadBits(instruction, low + 1, width); }
  void Set(std::span<std::byte> instruction, uint32_t value) const { WriteBits(instruction, low + 1, width, value); }
  // The largest value that it holds, and the mask of a value's bits.
  constexpr uint32_t Max() const { return width >= 32 ? ~0u : (1u << width) - 1; }
};

constexpr Field InWord(uint32_t word, uint32_t high, uint32_t low) { return {32 * word + low, high - low + 1}; }
constexpr Field BitOf(uint32_t word, uint32_t bit) { return InWord(word, bit, bit); }

// Control-flow instructions; the opcode sits at the same place in every form.
enum class CfOpcode : uint32_t {
  kNop = 0,
  kExec = 1,
  kExecEnd = 2,
  kCondExec = 3,
  kCondExecEnd = 4,
  kCondExecPred = 5,
  kCondExecPredEnd = 6,
  kLoop = 7,
  kLoopEnd = 8,
  kCondCall = 9,
  kReturn = 10,
  kCondJump = 11,
  kAlloc = 12,
};

namespace cf {
inline constexpr Field kOpcode{44, 4};
inline constexpr Field kAddress{0, 12};  // Counts slots from the start of the image.
inline constexpr Field kCount{12, 4};
inline constexpr Field kSerialize{16, 18};  // Per instruction: low bit fetch, high bit sync.
inline constexpr Field kExecReserved{34, 9};
inline constexpr Field kAddressing{43, 1};
inline constexpr Field kAllocSize{0, 3};  // Export registers of the buffer, minus one.
inline constexpr Field kAllocReservedLow{3, 29};
inline constexpr Field kAllocReservedHigh{32, 9};
inline constexpr Field kBufferSelect{41, 2};
inline constexpr Field kDebug{43, 1};
inline constexpr Field kLoopConstant{16, 5};

inline constexpr uint32_t kSerializeFetch = 1;
inline constexpr uint32_t kSerializeSync = 2;
inline constexpr uint32_t kPositionBuffer = 1;
inline constexpr uint32_t kInterpolatorBuffer = 2;

// Opcodes whose address field names a slot, and which the image's layout therefore moves.
constexpr bool HasSlotAddress(uint32_t opcode) { return (opcode >= 1 && opcode <= 9) || opcode == 11; }
}  // namespace cf

// The ALU instruction: a vector operation on four components and a scalar operation issued together.
namespace alu {
inline constexpr Field kVectorDest = InWord(0, 5, 0);
inline constexpr Field kVectorDestRelative = BitOf(0, 6);
inline constexpr Field kConstantAbsolute = BitOf(0, 7);  // The first constant source of the vector half.
inline constexpr Field kScalarDestByte = InWord(0, 15, 8);
inline constexpr Field kScalarDest = InWord(0, 13, 8);
inline constexpr Field kScalarDestRelative = BitOf(0, 14);
inline constexpr Field kExport = BitOf(0, 15);
inline constexpr Field kVectorMask = InWord(0, 19, 16);
inline constexpr Field kScalarMask = InWord(0, 23, 20);
inline constexpr Field kVectorClamp = BitOf(0, 24);
inline constexpr Field kScalarClamp = BitOf(0, 25);
inline constexpr Field kScalarOpcode = InWord(0, 31, 26);
inline constexpr Field kVectorDestByte = InWord(0, 7, 0);

inline constexpr Field kPredicateCondition = BitOf(1, 27);  // Runs where the predicate is true.
inline constexpr Field kPredicated = BitOf(1, 28);
inline constexpr Field kPredicate = InWord(1, 28, 27);
inline constexpr Field kRelativeA0 = BitOf(1, 29);  // Otherwise the loop index; alone, the literal form.
inline constexpr Field kSecondConstantRelative = BitOf(1, 30);
inline constexpr Field kFirstConstantRelative = BitOf(1, 31);
inline constexpr Field kConstantAddressing = InWord(1, 31, 29);
inline constexpr uint32_t kLiteralAddressing = 1;

inline constexpr Field kVectorOpcode = InWord(2, 28, 24);

// Sources 1, 2 and 3; the scalar half reads source 3 only.
struct SourceFields {
  Field swizzle;
  Field negate;
  Field operand;
  Field select;  // 1 temporary register, 0 constant.
};
inline constexpr SourceFields kSources[3] = {
    {InWord(1, 23, 16), BitOf(1, 26), InWord(2, 23, 16), BitOf(2, 31)},
    {InWord(1, 15, 8), BitOf(1, 25), InWord(2, 15, 8), BitOf(2, 30)},
    {InWord(1, 7, 0), BitOf(1, 24), InWord(2, 7, 0), BitOf(2, 29)},
};

// The operand byte of a source.
inline constexpr uint32_t kOperandIndexMask = 0x3f;
inline constexpr uint32_t kOperandRelative = 0x40;
inline constexpr uint32_t kOperandAbsolute = 0x80;

inline constexpr uint32_t kIdleVectorOpcode = 2;  // max
inline constexpr uint32_t kMinVectorOpcode = 3;
inline constexpr uint32_t kIdleScalarOpcode = 5;  // max
}  // namespace alu

// The fetch instructions: the vertex fetch and the texture fetch family share the first fields.
namespace fetch {
inline constexpr Field kOpcode = InWord(0, 4, 0);
inline constexpr Field kSource = InWord(0, 10, 5);
inline constexpr Field kSourceMode = BitOf(0, 11);
inline constexpr Field kDest = InWord(0, 17, 12);
inline constexpr Field kDestRelative = BitOf(0, 18);
inline constexpr Field kFetchValid = BitOf(0, 19);
inline constexpr Field kConstant = InWord(0, 24, 20);
inline constexpr Field kDestSwizzle = InWord(1, 11, 0);  // Four 3-bit selects for x, y, z, w.
inline constexpr Field kPredicated = BitOf(1, 31);
inline constexpr Field kPredicateCondition = BitOf(2, 31);

// Vertex fetch.
inline constexpr Field kConstantSelect = InWord(0, 26, 25);
inline constexpr Field kVertexReserved = InWord(0, 29, 27);
inline constexpr Field kSourceComponent = InWord(0, 31, 30);
inline constexpr Field kSigned = BitOf(1, 12);
inline constexpr Field kInteger = BitOf(1, 13);  // Clear: fraction.
inline constexpr Field kGlConvention = BitOf(1, 14);
inline constexpr Field kTruncate = BitOf(1, 15);
inline constexpr Field kDataFormat = InWord(1, 21, 16);
inline constexpr Field kExponentAdjust = InWord(1, 29, 24);
inline constexpr Field kStride = InWord(2, 7, 0);   // 32-bit words.
inline constexpr Field kOffset = InWord(2, 30, 8);  // 32-bit words.

// Texture fetch.
inline constexpr Field kUnnormalized = BitOf(0, 25);
inline constexpr Field kCoordinateSwizzle[3] = {InWord(0, 27, 26), InWord(0, 29, 28), InWord(0, 31, 30)};
inline constexpr Field kFilters = InWord(1, 28, 12);  // Every filter field and the computed level of detail.
inline constexpr Field kMagFilter = InWord(1, 13, 12);
inline constexpr Field kMinFilter = InWord(1, 15, 14);
inline constexpr Field kMipFilter = InWord(1, 17, 16);
inline constexpr Field kAnisoFilter = InWord(1, 20, 18);
inline constexpr Field kArbitraryFilter = InWord(1, 23, 21);
inline constexpr Field kVolumeMagFilter = InWord(1, 25, 24);
inline constexpr Field kVolumeMinFilter = InWord(1, 27, 26);
inline constexpr Field kUseComputedLod = BitOf(1, 28);
inline constexpr Field kRegisterLod = InWord(1, 30, 29);
inline constexpr Field kRegisterGradients = BitOf(2, 0);
inline constexpr Field kSampleCentre = BitOf(2, 1);
inline constexpr Field kLodBias = InWord(2, 8, 2);
inline constexpr Field kTextureReserved = InWord(2, 15, 9);
inline constexpr Field kOffsetX = InWord(2, 20, 16);
inline constexpr Field kOffsetY = InWord(2, 25, 21);
inline constexpr Field kOffsetZ = InWord(2, 30, 26);

inline constexpr uint32_t kVertexFetch = 0;

// Destination selects.
inline constexpr uint32_t kSelectZero = 4;
inline constexpr uint32_t kSelectOne = 5;
inline constexpr uint32_t kSelectUnwritten = 7;

// Texture fetch opcodes are 1-4, 16-19 and 24-27.
constexpr bool IsTextureFetch(uint32_t opcode) {
  return (opcode >= 1 && opcode <= 4) || (opcode >= 16 && opcode <= 19) || (opcode >= 24 && opcode <= 27);
}
}  // namespace fetch

// Data formats of texture and surface state; a vertex fetch uses five of them.
enum class DataFormat : uint32_t {
  k8 = 2,
  k1555 = 3,
  k565 = 4,
  k655 = 5,
  k8888 = 6,
  k2101010 = 7,
  k88 = 10,
  kCr = 11,
  kY1 = 12,
  k4444 = 15,
  k101111 = 16,
  k111110 = 17,
  kDxt1 = 18,
  kDxt23 = 19,
  k45 = 20,
  k248 = 22,
  k248Float = 23,
  k16 = 24,
  k1616 = 25,
  k16161616 = 26,
  k16Float = 30,
  k1616Float = 31,
  k16161616Float = 32,
  k32 = 33,
  k3232 = 34,
  k32323232 = 35,
  k32Float = 36,
  k3232Float = 37,
  k32323232Float = 38,
  k16Mpeg = 41,
  k1616Mpeg = 42,
  k16MpegInterlaced = 47,
  k1616Interlaced = 48,
};

// The words the hardware is told of for a program of `slots` slots.
constexpr uint32_t ImageWords(uint32_t slots) { return kSlotWords * slots; }

}  // namespace zrv::gl::microcode
