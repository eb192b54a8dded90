/*
 * Fills the register blocks of a link record from the words of a state set and refreshes the
 * literal constants that follow state words. TranslateRegisters first copies the words that have a
 * field of their own, then computes the bits that depend on several words or need the chip's own
 * form. The two groups share no bits, which the checks beside the field table enforce at compile
 * time, so the copies never disturb a computed value. A setting that is off or an address that is
 * zero leaves its bits as the record had them. RefreshStateConstants works on the literal block
 * alone and needs the tags and source words there to be in place.
 */
#include "opengl/lwp/link/register_translation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/link/colour_packing.h"
#include "opengl/lwp/link/fetch_constants.h"
#include "opengl/lwp/link/register_fields.h"
#include "opengl/lwp/link/texture_formats.h"
#include "opengl/lwp/link/word_bits.h"
#include "opengl/lwp/microcode/format.h"
#include "opengl/lwp/state_words.h"

namespace zrv::gl::link {
namespace {

using microcode::DataFormat;
using namespace lwp_word;

// State words stored unchanged into their own fields, in this order; {a, b} stands for a to b.
struct Span {
  // Both ends are included, so a single word has first equal to last.
  uint32_t first;
  uint32_t last;
};
constexpr Span kDirectCopies[] = {
    {1041, 1042}, {1013, 1013}, {1012, 1012}, {1011, 1011}, {1010, 1010}, {1015, 1015}, {29, 29},    {31, 32},
    {34, 34},     {53, 53},     {56, 56},     {54, 55},     {33, 33},     {108, 113},   {60, 63},    {1044, 1044},
    {1020, 1020}, {955, 955},   {954, 954},   {956, 956},   {42, 44},     {14, 14},     {992, 1007}, {9, 12},
    {130, 132},   {50, 52},     {138, 153},   {37, 37},     {18, 20},     {45, 45},     {41, 41},    {38, 38},
    {40, 40},     {39, 39},     {49, 49},     {46, 46},     {48, 48},     {47, 47},     {3, 3},      {7, 7},
    {5, 5},       {4, 4},       {8, 8},       {6, 6},       {15, 15},     {13, 13},     {128, 128},  {28, 28},
    {58, 58},     {1008, 1008}, {35, 35},     {57, 57},     {1009, 1009}, {36, 36},     {68, 68},    {73, 73},
    {78, 78},     {83, 83},     {88, 88},     {93, 93},     {69, 72},     {74, 77},     {79, 82},    {84, 87},
    {89, 92},     {94, 97},     {107, 107},   {67, 67},     {98, 98},     {64, 66},     {947, 948},  {114, 122},
    {16, 17},     {957, 957},   {946, 946},   {1319, 1319}, {951, 953},   {101, 102},   {124, 127},  {1055, 1055},
    {1054, 1054}, {1299, 1317}, {1324, 1324}, {21, 27},     {103, 104},   {106, 106},   {105, 105},
};
// Each span adds its inclusive length: {108, 113} counts 6 words, {1041, 1042} counts 2.
constexpr uint32_t kDirectCopyCount = [] {
  uint32_t count = 0;
  for (Span s : kDirectCopies) count += s.last - s.first + 1;
  return count;
}();
// A span that is dropped, added or mistyped changes the sum and stops the build here.
static_assert(kDirectCopyCount == 200);

// The spans flattened to one word number per entry, so that the copy at run time is a single loop:
// {31, 32} becomes 31, 32.
constexpr auto kDirectCopyWords = [] {
  std::array<uint32_t, kDirectCopyCount> words{};
  uint32_t i = 0;
  for (Span s : kDirectCopies) {
    for (uint32_t n = s.first; n <= s.last; ++n) words[i++] = n;
  }
  return words;
}();

// The register word in block 0 that describes each colour target.
constexpr uint32_t kTargetRegister[] = {2, 15, 17, 19};
// RenderTargets indexes the array by target number, so it needs one entry per colour target.
static_assert(std::size(kTargetRegister) == lwp_word::kColorTargetCount);
// Surface codes whose target register has bit 19 clear.
constexpr uint32_t kTargetsWithoutBit19[] = {kLwpSurface16161616,     kLwpSurface2101010A, kLwpSurface8888E,
                                             kLwpSurface16161616E,    kLwpSurface2101010C, kLwpSurface16161616Float,
                                             kLwpSurface32323232Float};

// A register word of the record: its block, and the word counted after the block's header.
struct RegisterAt {
  uint32_t block;
  uint32_t word;
};
constexpr RegisterAt kDepthTarget{0, 4};
constexpr RegisterAt kSurfaceArea{0, 6};
constexpr RegisterAt kClearColourLow{0, 8};  // Then the high word.
constexpr RegisterAt kClearColourHigh{0, 9};
constexpr RegisterAt kReference{0, 11};
constexpr RegisterAt kReg0302{3, 2};
constexpr RegisterAt kBlendControl{4, 1};
constexpr RegisterAt kTargetControl{4, 2};
constexpr RegisterAt kPointLimits{5, 0};
constexpr RegisterAt kLineLimits{5, 2};
constexpr RegisterAt kSampleControl{6, 1};
// The words of the surface that a sampler reads.
constexpr RegisterAt kSampledSize{6, 24};
constexpr RegisterAt kSampledWord26{6, 26};
constexpr RegisterAt kSampledTexture{6, 27};
constexpr RegisterAt kSampledWord28{6, 28};
constexpr RegisterAt kSampledWord29{6, 29};
constexpr RegisterAt kSampledPixels{6, 30};
constexpr RegisterAt kSampledSurface{6, 31};

// The fields of those words.
constexpr Field kAreaPixels{0, 27};    // The pitch times the height, modulo its width.
constexpr Field kReg0302High{16, 16};  // All ones or none.
// Both bits follow the one blend switch; the copied blend factors and equations occupy other bits
// of the same word.
constexpr Field kBlendBits[] = {{13, 1}, {29, 1}};
// Two bits hold 1 to 4 targets as 0 to 3.
constexpr Field kTargetsLessOne{6, 2};
constexpr Field kPointHalves[] = {{0, 16}, {16, 16}};  // Half the point's size, in sixteenths, twice.
constexpr Field kLineHalfSixteenths{0, 16};
constexpr Field kSamplesLessOne{0, 3};
constexpr Field kSurfaceBits16To18{16, 3};

// The added 1 steps over the block's header: word 1 of block 4 is dword 2 of its storage. Nothing
// is checked against the block's length, so callers must pass a valid place.
uint32_t& Register(LwpLinkRecord& record, uint32_t block, uint32_t word) { return record.blocks[block][1 + word]; }
uint32_t& Register(LwpLinkRecord& record, RegisterAt at) { return Register(record, at.block, at.word); }

// Reinterprets the bits without converting the number: 0x3F800000 gives 1.0.
float AsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }

// The integer part of a float, 0 for NaN and saturated at the ends of the 32-bit range.
int32_t IntegerPart(float x) {
  // NaN would pass through the clamp unchanged, and converting it to an integer is undefined.
  if (std::isnan(x)) return 0;
  // The clamp is done in double because a float cannot hold 2147483647; it would round up to
  // 2147483648, which overflows the cast.
  double clamped = std::clamp(static_cast<double>(x), -2147483648.0, 2147483647.0);
  // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
  return static_cast<int32_t>(clamped);
}

void RenderTargets(const uint32_t* words, LwpLinkRecord& record) {
  for (uint32_t t = 0; t < kColorTargetCount; ++t) {
    if (words[ColorTargetAddress(t)] == 0) continue;
    uint32_t code = words[ColorTargetFormat(t)];
    uint32_t& target = Register(record, 0, kTargetRegister[t]);
    bool clear = std::find(std::begin(kTargetsWithoutBit19), std::end(kTargetsWithoutBit19), code) !=
                 std::end(kTargetsWithoutBit19);
    SetField(target, target_word::kBit19, clear ? 0 : 1);
    uint32_t format;
    // A code outside the surface range leaves the format bits as they were, though bit 19 has
    // already been set.
    if (SurfaceDataFormat(code, format)) SetField(target, kDataFormat, format);
  }
}

bool IsFloatFormat(uint32_t format) {
  for (DataFormat f : {DataFormat::k16Float, DataFormat::k1616Float, DataFormat::k16161616Float, DataFormat::k32Float,
                       DataFormat::k3232Float, DataFormat::k32323232Float}) {
    if (format == static_cast<uint32_t>(f)) return true;
  }
  return false;
}

// The clear colour in the layout of render target 0: fixed-point targets take normalized components, float targets
// the float bits.
void ClearColour(const uint32_t* words, LwpLinkRecord& record) {
  // SurfaceDataFormat does not touch its output for an unknown code, so this 0 is what the packing
  // then receives.
  uint32_t format = 0;
  SurfaceDataFormat(words[ColorTargetFormat(0)], format);
  std::array<float, 4> colour;
  for (uint32_t c = 0; c < 4; ++c) colour[c] = AsFloat(words[kAuxClearColor + c]);
  std::array<uint32_t, 4> packed{};
  NumericType type = IsFloatFormat(format) ? NumericType::kFloat : NumericType::kUnsignedNormalized;
  uint32_t size = PackColour(colour, packed, format, type, kByteOrderNone, false);
  // The two registers hold 8 bytes. A larger packed colour, such as four 32-bit components, stores
  // zero in both instead of a truncated value.
  bool fits = size <= 8;
  Register(record, kClearColourLow) = fits ? packed[0] : 0;
  Register(record, kClearColourHigh) = fits ? packed[1] : 0;
}

// Block 6 has a single set of registers for a sampled surface, so when several samplers read one,
// the highest-numbered sampler's values remain.
void SurfaceSamplers(const uint32_t* words, LwpLinkRecord& record) {
  for (uint32_t k = 0; k < kSamplers; ++k) {
    const uint32_t* r = &words[TextureUnit(k)];
    if (r[0] == 0 || r[22] != kSamplerReadsSurface) continue;
    uint32_t& size = Register(record, kSampledSize);
    SetField(size, surface_size::kWidth, r[20]);
    SetField(size, surface_size::kHeight, r[21]);
    // The product uses the stored fields, not r[20] and r[21], so that it agrees with sizes cut to
    // the field width. Width and height must therefore be written first; 640 by 480 gives 307200.
    SetField(Register(record, kSampledPixels), surface_size::kPixels,
             GetField(size, surface_size::kHeight) * GetField(size, surface_size::kWidth));
    Register(record, kSampledWord26) = r[17];
    uint32_t& surface = Register(record, kSampledSurface);
    // The layer writes the sampled texture's format code here, as the fetch constant reads it.
    const TextureDescriptor& sampled = DescribeTexture(words[kSurfaceFormat]);
    // Zero bits marks a code without a descriptor, and the format field then keeps its value. The
    // texture word below has no such test and takes format 0 for an unknown code.
    if (sampled.bits != 0) SetField(surface, kDataFormat, sampled.format);
    SetField(surface, kSurfaceBits16To18, 0);
    uint32_t& texture = Register(record, kSampledTexture);
    using namespace surface_texture;
    SetField(texture, kDataFormat, TextureDataFormat(r[16]));
    for (Field cleared : {kBits0To1, kBit14, kBits16To18, kBit20}) SetField(texture, cleared, 0);
    // Stored as the count less one, in two fields of the same word: 4 samples become 3 in both.
    uint32_t samples = words[kSurfaceSamples] - 1;
    SetField(texture, kSamples, samples);
    SetField(texture, kSamplesAgain, samples);
    Register(record, kSampledWord28) = 0;
    Register(record, kSampledWord29) = 0;
  }
}

}  // namespace

// `words` must span the whole state set, since word numbers index it directly. The record's blocks
// must already exist, because most writes change only some bits of a word and keep the rest.
void TranslateRegisters(const uint32_t* words, LwpLinkRecord& record) {
  for (uint32_t n : kDirectCopyWords) SetRegisterField(record, n, words[n]);
  RenderTargets(words, record);

  // A depth surface is drawn into while its address is set.
  if (words[kDepthAddress] != 0) {
    // Any code other than the two tested here is taken as 24-bit depth with 8-bit stencil.
    uint32_t format = words[kDepthFormat] == kLwpDepth16        ? static_cast<uint32_t>(DataFormat::k16)
                      : words[kDepthFormat] == kLwpDepth24Float ? static_cast<uint32_t>(DataFormat::k248Float)
                                                                : static_cast<uint32_t>(DataFormat::k248);
    SetField(Register(record, kDepthTarget), kDataFormat, format);
  }

  SetField(Register(record, kSurfaceArea), kAreaPixels, words[kColorPitch] * words[kColorHeight]);

  if (words[kAuxClearColorOn] != 0) ClearColour(words, record);
  if (words[kAuxClearDepthOn] != 0) Register(record, kReference) = ExponentMantissa(AsFloat(words[kClearDepth]));

  // A nonzero word gives 0xFFFF in the upper half. Field 1372 names the same bits, so a write
  // through that number replaces this value.
  SetField(Register(record, kReg0302), kReg0302High, words[kWord1043] != 0 ? FieldMask(0, kReg0302High.width) : 0);

  for (Field bit : kBlendBits) SetField(Register(record, kBlendControl), bit, words[kBlendEnable] != 0 ? 1 : 0);
  SetField(Register(record, kTargetControl), kTargetsLessOne, words[kColorTargets] - 1);

  // The limits keep the result within a signed 16-bit half: -2048 * 16 is -32768 and 2047.875 * 16
  // is 32766. A size of 1.0 gives 0.5, then 8, and the word becomes 0x00080008.
  float halfSize = std::clamp(AsFloat(words[kPointSize]) * 0.5f, -2048.0f, 2047.875f);
  auto fixed = static_cast<uint32_t>(IntegerPart(halfSize * 16.0f));
  for (Field half : kPointHalves) SetField(Register(record, kPointLimits), half, fixed);
  // The shift halves the width after its conversion to sixteenths: 1.0 gives 16, then 8; 1.5 gives
  // 24, then 12.
  SetField(Register(record, kLineLimits), kLineHalfSixteenths,
           static_cast<uint32_t>(IntegerPart(AsFloat(words[kLineWidth]) * 16.0f)) >> 1);

  // Four samples are stored as 3. With multisampling off the field is not reset but keeps the
  // record's value.
  if (words[kMultisampleOn] != 0)
    SetField(Register(record, kSampleControl), kSamplesLessOne, words[kMultisampleCount] - 1);
  SurfaceSamplers(words, record);
}

// Values, source words and tags are parallel arrays indexed by 4 * vector + component. Component 2
// of vector 5 is entry 22, with its source at word 151 and its tag at word 279.
void RefreshStateConstants(const uint32_t* words, LwpLinkRecord& record) {
  uint32_t* literals = record.blocks[kLwpLiteralBlock] + 1;
  uint32_t mask = literals[kLwpLiteralMaskWord];
  for (uint32_t v = 0; v < kLwpLiteralVectors; ++v) {
    // Vectors whose mask bit is clear hold no literal and are skipped whatever their tags say.
    if ((mask >> v & 1) == 0) continue;
    for (uint32_t c = 0; c < 4; ++c) {
      uint32_t component = 4 * v + c;
      // Only the low byte decides, so a tag of 0x101 still takes the state word, while 0x100 does
      // not.
      if ((literals[kLiteralSourceTags + component] & kLiteralTagByte) != kLiteralFromState) continue;
      uint32_t source = literals[kLiteralSourceWords + component];
      // The source number comes from the record, so it is checked before it indexes the state
      // words.
      if (source < LWP_STATE_WORD_COUNT) literals[component] = words[source];
    }
  }
}

}  // namespace zrv::gl::link
