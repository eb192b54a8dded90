// The names under which a listing shows opcodes, data formats and filter values; a code without a name shows "".
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl::microcode::names {

// Lookup tables for the listing, indexed directly by the raw value of an instruction field. An
// entry's place is its code, so adding or removing one in the middle renames everything after it;
// unused codes inside a table need an empty string to hold their place. Where the initializer is
// shorter than the array, the remaining pointers are null, and the listing's Name function turns
// those into empty strings.
inline constexpr std::array<const char*, 32> kVectorOpcodes{
    "add",   "mul",   "max",   "min",    "sete",  "setgt",  "setge",   "setne",
    "fract", "trunc", "floor", "muladd", "cnde",  "cndge",  "cndgt",   "dot4",
    "dot3",  "dot2add", "cube", "max4",  "pred_sete_push", "pred_setne_push", "pred_setgt_push", "pred_setge_push",
    "maske", "maskgt", "maskge", "maskne", "dst",  "mova",   "",        "",
};

// How many sources a listing shows for each vector opcode; with three the scalar half is not shown.
inline constexpr std::array<uint8_t, 32> kVectorSourceCounts{
    2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 3, 3, 3, 3, 2, 2, 3, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 2, 1, 1, 1,
};

// Names cover opcodes 0 to 40; 41 to 63 stay null, as the array is sized for the six-bit field.
// The idle scalar opcode, 5, lands on "max".
inline constexpr std::array<const char*, 64> kScalarOpcodes{
    "add",        "add_prev",     "mul",           "mul_prev",     "mul_prev2",   "max",          "min",
    "sete",       "setgt",        "setge",         "setne",        "fract",       "trunc",        "floor",
    "exp",        "",             "log",           "",             "recip_ff",    "recip",        "",
    "recipsqrt_ff", "recipsqrt",  "mova",          "mova_trunc",   "sub",         "sub_prev",     "pred_sete",
    "pred_setne", "pred_setgt",   "pred_setge",    "pred_set_inv", "pred_set_pop", "pred_set_clr", "pred_set_restore",
    "maske",      "maskgt",       "maskge",        "maskne",       "maskone",     "sqrt",
};

// Fetch opcodes 0-27; the vertex fetch has a line of its own.
inline constexpr std::array<const char*, 28> kFetchOpcodes{
    "vfetch", "FetchTextureMap", "Fetch3DNoiseMap", "FetchShadowMap", "FetchMultiSample", "", "", "", "", "", "", "",
    "", "", "", "", "GetBorderColorFraction", "GetCompTexLOD", "GetGradient", "GetWeights", "", "", "", "",
    "SetTexLOD", "SetGradientH", "SetGradientV", "SetFilter4Weights",
};

// Positions follow the values of DataFormat, for example 6 for k8888 and 48 for k1616Interlaced.
// Codes 50 to 63 have no name.
inline constexpr std::array<const char*, 64> kDataFormats{
    "FMT_1_reverse",  "FMT_1",           "FMT_8",           "FMT_1_5_5_5",
    "FMT_5_6_5",      "FMT_6_5_5",       "FMT_8_8_8_8",     "FMT_2_10_10_10",
    "FMT_8_A",        "FMT_8_B",         "FMT_8_8",         "FMT_CR",
    "FMT_Y1",         "FMT_SHADOW",      "FMT_8_8_8_8_A",   "FMT_4_4_4_4",
    "FMT_10_11_11",   "FMT_11_11_10",    "FMT_DXT1",        "FMT_DXT2_3",
    "FMT_4_5",        "FMT_DXV",         "FMT_24_8",        "FMT_24_8_FLOAT",
    "FMT_16",         "FMT_16_16",       "FMT_16_16_16_16", "FMT_16_EXPAND",
    "FMT_16_16_EXPAND", "FMT_16_16_16_16_EXPAND", "FMT_16_FLOAT", "FMT_16_16_FLOAT",
    "FMT_16_16_16_16_FLOAT", "FMT_32", "FMT_32_32",       "FMT_32_32_32_32",
    "FMT_32_FLOAT",   "FMT_32_32_FLOAT", "FMT_32_32_32_32_FLOAT", "FMT_32_AS_8",
    "FMT_32_AS_8_8",  "FMT_16_MPEG",     "FMT_16_16_MPEG",  "FMT_8_INTERLACED",
    "FMT_32_AS_8_INTERLACED", "FMT_32_AS_8_8_INTERLACED", "FMT_16_INTERLACED", "FMT_16_MPEG_INTERLACED",
    "FMT_16_16_INTERLACED", "FMT_DXN",
};

// The last entry is empty because ListFilter skips a value of all ones before it looks up a name.
inline constexpr std::array<const char*, 4> kMagMinFilters{"point", "linear", "arbitrary", ""};
inline constexpr std::array<const char*, 4> kMipFilters{"point", "linear", "basemap", ""};
// Three bits wide, so the skipped value is 7 and not 3; code 6 has a placeholder.
inline constexpr std::array<const char*, 8> kAnisoFilters{"disabled", "max_1", "max_2", "max_4",
                                                          "max_8",    "max_16", "??",   ""};
inline constexpr std::array<const char*, 8> kArbitraryFilters{"filter2x4_sym",  "filter2x4_asym", "filter4x2_sym",
                                                              "filter4x2_asym", "filter4x4_sym",  "filter4x4_asym",
                                                              "??",             ""};
inline constexpr std::array<const char*, 4> kVolumeFilters{"point", "linear", "??", ""};
// Entry 0 is only a placeholder, since the listing prints this field when it is nonzero. A value
// of 3 prints as a lone space.
inline constexpr std::array<const char*, 4> kRegisterLod{"", "yes per quad", "yes per pixel", ""};

// Indexed by a 2- or 3-bit select.
inline constexpr char kComponents[] = "xyzw01__";

}  // namespace zrv::gl::microcode::names
