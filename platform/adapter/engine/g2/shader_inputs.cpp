/*
 * Remembers which of two sources last fed each shared input of a vertex program, and builds all
 * sixteen inputs for a vertex from that. Write callbacks and NoteColour update sources_ as writes
 * arrive; Gather later reads most values straight from the chip's registers. Only the current
 * colour and the packed secondary colour are kept here.
 */
#include "platform/adapter/engine/g2/shader_inputs.h"

#include <bit>

namespace sim::g2 {
namespace {

constexpr uint32_t kNormal = 0x8C4;        // three floats
constexpr uint32_t kInputs2To5 = 0x8C8;    // four floats each, also the front material's colours
constexpr uint32_t kBackMaterial = 0x8D8;  // emission, ambient, diffuse, specular: inputs 11 to 14
constexpr uint32_t kInputs6To11 = 0x8E8;   // the six units' coordinates
constexpr uint32_t kInput15 = 0x900;       // one float a lane
constexpr uint32_t kInput12 = 0x904;
constexpr uint32_t kInput13 = 0x908;
constexpr uint32_t kPackedSecondary = 0x919;  // red in the low byte

}  // namespace

// The callbacks capture this object, so it must stay at its address for as long as the chip can
// call them.
ShaderInputs::ShaderInputs(Chip& chip) : chip_(chip) {
  Claim(kInputs2To5, 4, 2, Source::kSecond);
  Claim(kInputs2To5 + 4, 4, 3, Source::kFirst);
  Claim(kBackMaterial, 4, 11, Source::kSecond);
  Claim(kBackMaterial + 4, 4, 12, Source::kSecond);
  Claim(kBackMaterial + 8, 4, 13, Source::kSecond);
  Claim(kInputs6To11 + 20, 4, 11, Source::kFirst);
  Claim(kInput12, 4, 12, Source::kFirst);
  Claim(kInput13, 4, 13, Source::kFirst);
  chip.OnWrite(kPackedSecondary, [this](const RegisterWrite& write) {
    packedSecondary_ = write.value;
    sources_[3] = Source::kSecond;
  });
}

// A write to any one register of the block switches the whole input, so its other lanes come from
// that block's earlier contents.
void ShaderInputs::Claim(uint32_t first, uint32_t count, uint32_t input, Source source) {
  for (uint32_t index = first; index < first + count; ++index) {
    chip_.OnWrite(index, [this, input, source](const RegisterWrite&) { sources_[input] = source; });
  }
}

void ShaderInputs::NoteColour(const Vector& colour) {
  colour_ = colour;
  sources_[2] = Source::kFirst;
}

void ShaderInputs::Reset() {
  // Zeroed entries mean kFirst, so input 2 starts from colour_ and input 3 from the float
  // registers.
  sources_ = {};
  colour_ = {0, 0, 0, 1};
  packedSecondary_ = 0;
}

Vector ShaderInputs::Block(uint32_t first) const {
  Vector value;
  for (uint32_t lane = 0; lane < 4; ++lane) value[lane] = std::bit_cast<float>(chip_.Stored(first + lane));
  return value;
}

Vector ShaderInputs::SecondaryColour() const {
  if (sources_[3] == Source::kFirst) return Block(kInputs2To5 + 4);
  Vector colour;
  // For 0x0000FF80 red is 128/255, about 0.5, green is 1, and the other two lanes are 0.
  for (uint32_t lane = 0; lane < 4; ++lane) colour[lane] = (packedSecondary_ >> 8 * lane & 0xFF) / 255.0f;
  return colour;
}

std::array<Vector, kInputRegisters> ShaderInputs::Gather(const Vector& position) const {
  std::array<Vector, kInputRegisters> inputs{};
  const auto from = [&](uint32_t input, uint32_t first, uint32_t second) {
    return Block(sources_[input] == Source::kFirst ? first : second);
  };
  inputs[0] = position;
  inputs[1] = Block(kNormal);
  // The normal has three floats, so the fourth word that Block read is dropped.
  inputs[1][3] = 0;
  inputs[2] = sources_[2] == Source::kFirst ? colour_ : Block(kInputs2To5);
  inputs[3] = SecondaryColour();
  inputs[4] = Block(kInputs2To5 + 8);
  inputs[5] = Block(kInputs2To5 + 12);
  // Stops at unit 4, input 10: unit 5 shares input 11 with the back material's emission.
  for (uint32_t unit = 0; unit < 5; ++unit) inputs[6 + unit] = Block(kInputs6To11 + 4 * unit);
  inputs[11] = from(11, kInputs6To11 + 20, kBackMaterial);
  inputs[12] = from(12, kInput12, kBackMaterial + 4);
  inputs[13] = from(13, kInput13, kBackMaterial + 8);
  inputs[14] = Block(kBackMaterial + 12);
  inputs[15] = Block(kInput15);
  return inputs;
}

}  // namespace sim::g2
