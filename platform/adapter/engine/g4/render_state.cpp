#include "platform/adapter/engine/g4/render_state.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "platform/adapter/engine/g4/registers.h"
#include "platform/adapter/engine/g4/textures.h"
#include "platform/adapter/engine/raster/blend_codes.h"

namespace sim::g4 {
namespace {

using namespace raster;

// The engine reaches this far along either axis.
constexpr int32_t kLargestSurface = 8192;
constexpr float kSubPixels = 16;

// Comparisons in GL's order, which is not the rasteriser's.
constexpr Compare kCompares[] = {Compare::kNever,   Compare::kLess,     Compare::kEqual,          Compare::kEqualOrLess,
                                 Compare::kGreater, Compare::kNotEqual, Compare::kEqualOrGreater, Compare::kAlways};

Compare CompareOf(uint32_t code) { return kCompares[code & 7]; }

// The blend factors in GL's order from code 0.
// GL's order from zero, the constant colour's four after the others.
std::optional<BlendFactor> FactorOf(uint32_t code) {
  constexpr BlendFactor kConstants[] = {BlendFactor::kConstantColour, BlendFactor::kOneMinusConstantColour,
                                        BlendFactor::kConstantAlpha, BlendFactor::kOneMinusConstantAlpha};
  constexpr uint32_t kFirstConstant = 11;
  if (code >= kFirstConstant && code - kFirstConstant < std::size(kConstants)) return kConstants[code - kFirstConstant];
  return BlendFactorInGlOrder(code);
}

// The fourth generation numbers its equations anew, without the gaps of the earlier generations' codes.
std::optional<BlendEquation> EquationOf(uint32_t code) {
  switch (code) {
    case 0: return BlendEquation::kAdd;
    case 1: return BlendEquation::kSubtract;
    case 2: return BlendEquation::kMinimum;
    case 3: return BlendEquation::kMaximum;
    case 4: return BlendEquation::kReverseSubtract;
    default: return std::nullopt;
  }
}

// The colour surfaces' data formats, with red, green and blue as the drawable keeps them.
const PixelLayout* ColourLayout(uint32_t dataFormat) {
  switch (dataFormat) {
    case format::k1555: return &kArgb1555;
    case format::k565: return &kRgb565;
    case format::k8888: return &kArgb8888;
    case format::k4444: return &kArgb4444;
    case format::k8: return &kGrey8;
    default: return nullptr;
  }
}

// A mask of the pixel's bits from the four channel flags, red first.
uint32_t ChannelMask(const PixelLayout& layout, const std::array<bool, 4>& channels) {
  uint32_t mask = 0;
  for (int channel = 0; channel < 4; ++channel) {
    if (layout.bits[channel] != 0 && channels[channel]) mask |= layout.Max(channel) << layout.shift[channel];
  }
  return mask;
}

void ReadTargets(const Chip& chip, RenderState& read) {
  RasterState& s = read.state;
  const uint32_t height = field::kTargetHeight.Read(chip);
  const uint32_t pitch = field::kTargetPitch.Read(chip);
  // The third and fourth targets' addresses reach no register.
  const uint32_t targets = std::min(field::kTargetsLessOne.Read(chip) + 1, 2u);
  const bool tiled = field::kTargetsTiled.Read(chip) != 0;
  read.unknownState.Note(field::kTargetsLessOne.Read(chip) + 1 > targets, "targets: more than two");
  for (uint32_t target = 0; target < targets; ++target) {
    // A target's address is also its switch: at 0 it takes no colour.
    const uint32_t address = field::kTargetAddress[target].Read(chip);
    if (address == 0) continue;
    const PixelLayout* layout = ColourLayout(field::kTargetFormat[target].Read(chip));
    if (layout == nullptr) {
      read.unknownState.Note(true, "target format: format code");
      continue;
    }
    std::array<bool, 4> channels;
    for (uint32_t c = 0; c < 4; ++c) channels[c] = field::kColourMask[target][c].Read(chip) != 0;
    const ColourTarget colour{.surface = {.address = address,
                                          .pitch = pitch * layout->bytes,
                                          .tiling = tiled ? Surface::kMacroTiled : 0u,
                                          .bytesPerPixel = layout->bytes,
                                          .placeOf = tiled ? TiledPlace : nullptr},
                              .layout = layout,
                              .writeMask = ChannelMask(*layout, channels)};
    if (target == 0) {
      s.colour = colour;
    } else {
      s.moreColours.push_back(colour);
    }
  }

  const uint32_t depthFormat = field::kDepthFormat.Read(chip);
  const uint32_t bytes = depthFormat == format::kDepth16 ? 2 : 4;
  read.unknownState.Note(s.depthTest && depthFormat == format::kDepth24Float, "depth format: floating depth");
  s.depth.depthBits = bytes == 2 ? 16 : 24;
  s.depth.hasStencil = bytes == 4;
  s.depth.surface = {.address = field::kDepthAddress.Read(chip), .pitch = pitch * bytes, .bytesPerPixel = bytes};
  s.hasDepthTarget = s.depth.surface.address != 0 && pitch != 0;
  s.bounds = {0, 0, static_cast<int32_t>(std::min<uint32_t>(pitch, kLargestSurface)),
              static_cast<int32_t>(std::min<uint32_t>(height, kLargestSurface))};
}

void ReadTests(const Chip& chip, RenderState& read) {
  RasterState& s = read.state;
  s.alphaTest = field::kAlphaTestEnable.Read(chip) != 0;
  s.alphaFunction = CompareOf(field::kAlphaFunction.Read(chip));
  const float reference = std::clamp(field::kAlphaReference.ReadFloat(chip), 0.0f, 1.0f);
  // The reference is a number: it is taken into the fixed point of an eight-bit alpha, as the colours that the
  // targets keep are, and the fragment's alpha with it.
  s.alphaSteps = 255;
  s.alphaReference = static_cast<uint32_t>(std::lround(reference * 255));

  s.depthTest = field::kDepthTestEnable.Read(chip) != 0;
  s.depthWrite = field::kDepthWriteEnable.Read(chip) != 0;
  s.depthFunction = CompareOf(field::kDepthFunction.Read(chip));

  StencilState& stencil = s.stencil;
  stencil.enabled = field::kStencilEnable.Read(chip) != 0;
  stencil.function = CompareOf(field::kStencilFunction.Read(chip));
  stencil.fail = StencilOp{static_cast<uint8_t>(field::kStencilFail.Read(chip) & 7)};
  stencil.depthFail = StencilOp{static_cast<uint8_t>(field::kStencilDepthFail.Read(chip) & 7)};
  stencil.depthPass = StencilOp{static_cast<uint8_t>(field::kStencilDepthPass.Read(chip) & 7)};
  stencil.reference = static_cast<uint8_t>(field::kStencilReference.Read(chip));
  stencil.valueMask = static_cast<uint8_t>(field::kStencilValueMask.Read(chip));
  stencil.writeMask = static_cast<uint8_t>(field::kStencilWriteMask.Read(chip));

  // The raster operation is a table of results for each source and target bit: plain copy leaves it off.
  constexpr uint32_t kCopy = 0xCC;
  const uint32_t operation = field::kRasterOperation.Read(chip);
  s.logicOp = operation != kCopy;
  s.logicOpCode = static_cast<uint8_t>(operation >> 4 & 0xF);
  read.unknownState.Note((operation & 0xF) != (operation >> 4 & 0xF), "raster operation: a pattern operand");

  BlendState& blend = s.blend;
  blend.enabled = field::kBlendEnable.Read(chip) != 0;
  if (!blend.enabled) return;
  const std::optional<BlendFactor> source = FactorOf(field::kBlendSourceColour.Read(chip));
  const std::optional<BlendFactor> target = FactorOf(field::kBlendTargetColour.Read(chip));
  const std::optional<BlendFactor> sourceAlpha = FactorOf(field::kBlendSourceAlpha.Read(chip));
  const std::optional<BlendFactor> targetAlpha = FactorOf(field::kBlendTargetAlpha.Read(chip));
  const std::optional<BlendEquation> equation = EquationOf(field::kBlendEquationColour.Read(chip));
  read.unknownState.Note(!source || !target || !sourceAlpha || !targetAlpha, "blend: factor code");
  read.unknownState.Note(!equation, "blend: equation code");
  blend.source = source.value_or(BlendFactor::kOne);
  blend.target = target.value_or(BlendFactor::kZero);
  blend.sourceAlpha = sourceAlpha.value_or(BlendFactor::kOne);
  blend.targetAlpha = targetAlpha.value_or(BlendFactor::kZero);
  blend.equation = equation.value_or(BlendEquation::kAdd);
  for (size_t c = 0; c < blend.constant.size(); ++c) blend.constant[c] = field::kBlendColour[c].ReadFloat(chip);
  // Alpha is blended by the colour's equation: one of its own is not drawn.
  read.unknownState.Note(field::kBlendEquationAlpha.Read(chip) != field::kBlendEquationColour.Read(chip),
                         "blend: equation of alpha's own");
}

void ReadSetUp(const Chip& chip, RenderState& read) {
  RasterState& s = read.state;
  s.drawFront = field::kCullFront.Read(chip) == 0;
  s.drawBack = field::kCullBack.Read(chip) == 0;
  // Front faces turn counter-clockwise as GL sees them, on rows that run upwards; the surface's run downwards.
  s.frontIsNegativeArea = field::kFrontCounterClockwise.Read(chip) == 0;
  if (field::kPolygonModeNotFill.Read(chip) != 0) {
    const uint32_t front = field::kFrontPolygonMode.Read(chip), back = field::kBackPolygonMode.Read(chip);
    read.unknownState.Note(front > 2 || back > 2, "polygon mode: mode code");
    read.faceModes = {RenderState::FaceMode{std::min(front, 2u)}, RenderState::FaceMode{std::min(back, 2u)}};
  }
  read.faceOffsets = {RenderState::FaceOffset{.enabled = field::kFrontOffsetEnable.Read(chip) != 0,
                                              .factor = field::kFrontOffsetFactor.ReadFloat(chip),
                                              .units = field::kFrontOffsetUnits.ReadFloat(chip)},
                      RenderState::FaceOffset{.enabled = field::kBackOffsetEnable.Read(chip) != 0,
                                              .factor = field::kBackOffsetFactor.ReadFloat(chip),
                                              .units = field::kBackOffsetUnits.ReadFloat(chip)}};
  // Until a face is known, the front's offset is in force.
  read.OffsetFace(true);

  const float lineHalf = static_cast<float>(field::kLineHalfWidth.Read(chip)) / kSubPixels;
  s.line.width = std::max(1.0f, 2 * lineHalf);
  s.line.stippled = field::kLineStippleEnable.Read(chip) != 0;
  s.line.pattern = static_cast<uint16_t>(field::kLineStipplePattern.Read(chip));
  s.line.repeat = field::kLineStippleRepeatLessOne.Read(chip) + 1;
  const float pointHalfWidth = static_cast<float>(field::kPointHalfWidth.Read(chip)) / kSubPixels;
  const float pointHalfHeight = static_cast<float>(field::kPointHalfHeight.Read(chip)) / kSubPixels;
  read.pointHalfWidth = std::max(0.5f, pointHalfWidth);
  read.pointHalfHeight = std::max(0.5f, pointHalfHeight);
  s.pointSize = 2 * read.pointHalfWidth;
}

// The scissor box is always in force: an unscissored set keeps it at the surface's reach.
Bounds ScissorOf(const Chip& chip, const Bounds& surface) {
  const auto at = [&](const Field& f) { return static_cast<int32_t>(f.Read(chip)); };
  return {std::max(surface.left, at(field::kScissorLeft)), std::max(surface.top, at(field::kScissorTop)),
          std::min(surface.right, at(field::kScissorRight)), std::min(surface.bottom, at(field::kScissorBottom))};
}

}  // namespace

RenderState ReadRenderState(const Chip& chip) {
  RenderState read;
  ReadTests(chip, read);
  ReadTargets(chip, read);
  ReadSetUp(chip, read);
  read.state.bounds = ScissorOf(chip, read.state.bounds);
  // The interpolators carry whatever the vertex program exports to them, so every one is corrected for perspective.
  read.state.colourSlotsCorrected = true;

  read.clipSpace = field::kViewportTransform.Read(chip) != 0;
  if (read.clipSpace) {
    for (uint32_t axis = 0; axis < 3; ++axis) {
      read.viewport.scale[axis] = field::kViewportScale[axis].ReadFloat(chip);
      read.viewport.offset[axis] = field::kViewportOffset[axis].ReadFloat(chip);
    }
    for (uint32_t plane = 0; plane < field::kClipPlanes; ++plane) {
      if (field::ClipPlaneEnable(plane).Read(chip) == 0) continue;
      raster::Vec4& equation = read.userPlanes.emplace_back();
      for (uint32_t i = 0; i < 4; ++i) equation[i] = field::ClipPlaneCoefficient(plane, i).ReadFloat(chip);
    }
  }
  return read;
}

}  // namespace sim::g4
