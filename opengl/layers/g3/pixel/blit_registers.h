// The registers and packets that the third generation's rectangle copies, fills and pixel transfers write: the engine
// state of a screen-aligned textured rectangle, texture unit words, the fixed pixel shaders and the 2D engine's
// transfers. Numbers appear here only.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl::g3::blit {

// Engine state that every rectangle sets; their roles beyond the value each copy writes are not known.
inline constexpr Register kReg1040{0x1040};
inline constexpr Register kReg1002{0x1002};
inline constexpr Register kReg0850{0x0850};
inline constexpr Register kReg0887{0x0887};
inline constexpr Register kReg10AE{0x10AE};
inline constexpr Register kReg1381{0x1381};
inline constexpr Register kReg1386{0x1386};
inline constexpr Register kReg10A2{0x10A2};
inline constexpr Register kReg10A3{0x10A3};
inline constexpr Register kReg10F8{0x10F8};
inline constexpr Register kReg10F9{0x10F9};

// Waits of the engine between the 2D and the 3D engines.
inline constexpr Register kEngineSync{0x05C8};
inline constexpr uint32_t kSyncBeforeRectangle = 0x8000;
inline constexpr uint32_t kSyncAfterCopy = 0x30000;
inline constexpr uint32_t kSyncAfterRead = 0x200;

// The colour cache after a copy that the next draw reads: written back and flushed.
inline constexpr uint32_t kCacheAfterCopy = 3;
inline constexpr uint32_t kCacheWriteBackOnly = 2;
inline constexpr uint32_t kCacheForAccumClear = 5;

// Whether vertex positions get the window's origin added (the buffer lies in the screen surface).
inline constexpr Register kVertexOffsetControl{0x082C};
inline constexpr uint32_t kAddWindowOffset = 0xA;
inline constexpr Register kWindowOffsetX{0x0767};
inline constexpr Register kWindowOffsetY{0x0769};

// The vertex layout of a rectangle: counts, formats and swizzles.
inline constexpr Register kVertexCount{0x0824};
inline constexpr Register kVertexSize{0x0825};
inline constexpr Register kVertexOutputs{0x082D};
inline constexpr Register kVertexFormat0{0x0854};
inline constexpr Register kVertexFormat1{0x0855};
inline constexpr Register kVertexSwizzle0{0x0878};
inline constexpr Register kVertexSwizzle1{0x0879};

inline constexpr Register kFogControl{0x12F0};
inline constexpr Register kFogFactor{0x12F1};
inline constexpr uint32_t kFogFromFactor = 7;
inline constexpr Register kMultisampleControl{0x12F5};
inline constexpr Register kDepthOutput{0x12F6};
inline constexpr Register kColorOutputEnable{0x13C5};

// Clip rectangles and the scissor.
inline constexpr Register kClipMask{0x10F4};
inline constexpr uint32_t kClipNone = 0xFFFFFFFF;
inline constexpr uint32_t kClipNoneLow = 0xFFFF;

inline constexpr Register kRasterXOffset{0x10A4};
inline constexpr Register kPointSize{0x1087};
inline constexpr Register kColorControl{0x1380};
inline constexpr Register kColorWriteMask{0x1383};
inline constexpr uint32_t kWriteAllChannels = 0xF;
inline constexpr Register kDepthControl{0x13C0};
inline constexpr Register kDepthControl2{0x13C1};
inline constexpr uint32_t kDepthCopyWrites = 6;
inline constexpr uint32_t kStencilWrites = 4;
inline constexpr uint32_t kCopyDepthFunction = 7;

// Multisampling.
inline constexpr Register kSampleMode{0x1008};
inline constexpr Register kSamplePositions0{0x1004};
inline constexpr Register kSamplePositions1{0x1005};
inline constexpr Register kCoverageMask{0x10FA};
inline constexpr Register kReg13A2{0x13A2};
inline constexpr Register kMultisampleAddress{0x1395};
inline constexpr Register kMultisampleWord{0x1399};

// Destinations: four colour outputs, or the depth buffer.
inline constexpr Register kColorAddress{0x138A};
inline constexpr Register kColorPitch{0x138E};
inline constexpr uint32_t kColorOutputs = 4;
inline constexpr Register kDepthAddress{0x13C8};
inline constexpr Register kDepthPitch{0x13C9};
namespace pitch_word {
using Pitch = BitField<13, 1>;
using MacroTiled = Bit<16>;
using MicroTiled = Bit<17>;
using SquareMicroTiled = Bit<18>;
using Format = BitField<24, 21>;
}  // namespace pitch_word

// Texture units: each word of unit N lies N registers after unit 0's.
inline constexpr Register kTextureControl{0x1100};
inline constexpr Register kTextureFilter{0x1110};
inline constexpr Register kTextureSize{0x1120};
inline constexpr Register kTextureFormat{0x1130};
inline constexpr Register kTexturePitch{0x1140};
inline constexpr Register kTextureOffset{0x1150};
inline constexpr Register kTextureEnables{0x1041};
constexpr Register ForUnit(Register first, uint32_t unit) { return Register{first.index + unit}; }

// The pixel shader: instruction words, constants, configuration and outputs.
inline constexpr Register kRgbAddress{0x11B0};
inline constexpr Register kAlphaAddress{0x11F0};
inline constexpr Register kRgbInstruction{0x1230};
inline constexpr Register kAlphaInstruction{0x1270};
inline constexpr Register kConstants{0x1300};  // Four words each.
inline constexpr Register kShaderConfig{0x1180};
inline constexpr Register kShaderStart{0x1181};
inline constexpr Register kShaderCodeRange{0x1182};
inline constexpr Register kShaderNode2{0x1186};
inline constexpr Register kShaderNode3{0x1187};
inline constexpr Register kTextureInstruction{0x1188};
inline constexpr Register kOutputFormat{0x11A9};
inline constexpr Register kOutputControl{0x11AD};
inline constexpr Register kRasterInterpolation{0x10C0};
inline constexpr Register kRasterInterpolation1{0x10C1};
inline constexpr Register kRasterInstruction{0x10CC};
inline constexpr Register kRasterInterpolator{0x10C4};
using OutputIndex = BitField<30, 29>;       // Of an RGB address word.
using AlphaOutputIndex = BitField<26, 25>;  // Of an alpha address word.

// The one packet that draws: kind 3, opcode 0x35, with a control word before the vertices.
inline constexpr uint32_t kDrawPacket = 0xC0003500;
inline constexpr uint32_t kDrawCountShift = 16;
inline constexpr uint32_t kTrianglesOfSix = 0x00060034;
inline constexpr uint32_t kStripOfFour = 0x00040036;
inline constexpr uint32_t kOnePoint = 0x00010031;
constexpr uint32_t DrawPacketHeader(uint32_t dataWords) { return kDrawPacket | (dataWords - 1) << kDrawCountShift; }

// The 2D engine's host transfers.
inline constexpr Register kTransferControl{0x051B};
inline constexpr uint32_t kTransferDraw = 0x72CC32FB;
inline constexpr uint32_t kTransferRead = 0x72CC32F3;
inline constexpr Register kTransferDestination{0x0501};
inline constexpr Register kTransferDestinationTiled{0x05C0};
inline constexpr Register kTransferSource{0x056B};
inline constexpr Register kTransferSourceTiled{0x05C1};
inline constexpr Register kTransferUpperOffset{0x050A};
inline constexpr Register kTransferUpperReadOffset{0x050B};
inline constexpr Register kTransferRow{0x0564};

}  // namespace zrv::gl::g3::blit
