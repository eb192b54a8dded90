// What an array draw's vertices carry while a vertex shader is bound, as the layer keeps it between draws.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

struct ArrayRecord;

struct G2ShaderArrayField {
  uint32_t input = 0;
  const ArrayRecord* array = nullptr;  // null for a value read once
  const float* value = nullptr;        // that value
  uint32_t components = 0;
  uint32_t formatWord = 0;  // dwords | (dwords or the stride in video memory) << 8
};

// The fields in the order of the format packet; the count goes on past the table's end, so that a layout too long
// for it is known for one.
struct G2ShaderArrayFormat {
  static constexpr uint32_t kMostFields = 19;
  std::array<G2ShaderArrayField, kMostFields> fields{};
  uint32_t count = 0;
  uint32_t countCopy = 0;
  uint32_t clientDwords = 0;
  uint32_t constantDwords = 0;
  bool fastPath = false;
  bool arraysSet = false;
  bool arraysChecked = false;
};

}  // namespace zrv::gl
