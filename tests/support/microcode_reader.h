// Reads the fields of fourth-generation shader microcode from the raw bytes of an image, with its own shifts and
// masks, so that tests check the encoders against the format rather than against themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zrv::test {

struct CfFields {
  uint32_t opcode;
  uint32_t address;
  uint32_t count;
  uint32_t serialize;
  uint32_t execReserved;
  uint32_t addressing;
  uint32_t allocSize;
  uint64_t allocReserved;
  uint32_t bufferSelect;
  uint32_t loopConstant;
  uint64_t raw;  // All 48 bits.
};

struct AluSourceFields {
  uint32_t swizzle;
  bool negate;
  uint32_t operand;  // Index in bits 0-5, relative bit 6, absolute bit 7.
  bool temporary;
};

struct AluFields {
  uint32_t vectorDest;
  bool vectorDestRelative;
  bool constantAbsolute;
  uint32_t scalarDest;
  bool scalarDestRelative;
  bool exported;
  uint32_t vectorMask;
  uint32_t scalarMask;
  bool vectorClamp;
  bool scalarClamp;
  uint32_t scalarOpcode;
  AluSourceFields sources[3];
  bool predicateCondition;
  bool predicated;
  bool relativeA0;
  bool secondConstantRelative;
  bool firstConstantRelative;
  uint32_t vectorOpcode;
  uint32_t words[3];
};

struct FetchFields {
  uint32_t opcode;
  uint32_t source;
  bool sourceMode;
  uint32_t dest;
  bool destRelative;
  bool fetchValid;
  uint32_t constant;
  uint32_t constantSelect;   // Vertex fetch.
  uint32_t sourceComponent;  // Vertex fetch.
  bool unnormalized;         // Texture fetch.
  uint32_t coordinates[3];   // Texture fetch.
  uint32_t destSelects[4];
  bool isSigned;
  bool integer;
  bool glConvention;
  bool truncate;
  uint32_t dataFormat;
  uint32_t exponentAdjust;
  bool predicated;
  uint32_t stride;
  uint32_t offset;
  bool predicateCondition;
  uint32_t words[3];
};

uint32_t SlotWord(std::span<const std::byte> slot, uint32_t word);
CfFields ReadCf(std::span<const std::byte> image, uint32_t entry);
AluFields ReadAlu(std::span<const std::byte> slot);
FetchFields ReadFetch(std::span<const std::byte> slot);

}  // namespace zrv::test
