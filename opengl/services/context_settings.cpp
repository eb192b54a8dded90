/*
 * Fills a ContextSettings from the adapter's key. Two tables pair a field with the setting it is
 * read from, one for switches and one for plain numbers, and IcdReadContextSettings walks them.
 * ReadDerivedSettings then handles the fields whose value depends on more than one setting or
 * needs converting. Last come the rules between fields, which must run after the reads because
 * they overrule what the key said.
 */
#include "opengl/services/context_settings.h"

#include <algorithm>
#include <array>

#include "opengl/services/settings.h"

namespace zrv::gl {
namespace {

using S = ContextSettings;

// One table serves one field type, so the loop over it can assign through the member pointer
// without a cast.
template <typename Value>
struct Row {
  Value S::*field;
  // A reference in a constexpr table, so the setting it names must have static storage.
  const Setting& setting;
};

// Read as numbers and stored as on or off. A switch that depends on another setting belongs in
// ReadDerivedSettings instead.
constexpr Row<bool> kSwitches[] = {
    {&S::forceSoftware, setting::kForceSoftware},
    {&S::FastTclEnabled, setting::kFastTcl},
    {&S::noBatchEmitters, setting::kNoBatchEmitters},
    {&S::noHardwareArrays, setting::kNoHardwareArrays},
    {&S::directImmediateWrites, setting::kDirectImmediateWrites},
    {&S::noTexturedWidePoints, setting::kNoTexturedWidePoints},
    {&S::softwareBitmaps, setting::kSoftwareBitmaps},
    {&S::smoothLines, setting::kSmoothLines},
    {&S::hardwareSmoothLines, setting::kHardwareSmoothLines},
    {&S::rasterWord991Off, setting::kRasterWord991Off},
    {&S::pinnedReadPixels, setting::kPinnedReadPixels},
    {&S::fastClear, setting::kFastClear},
    {&S::bufferRegions, setting::kBufferRegions},
    {&S::curvettaMode, setting::kCurvettaMode},
    {&S::softwareSubmit, setting::kSoftwareSubmit},
    {&S::pooledBuffers, setting::kPooledBuffers},
    {&S::agpObjectBuffers, setting::kAgpObjectBuffers},
    {&S::localBuffers, setting::kLocalBuffers},
    {&S::localTextures, setting::kLocalTextures},
    {&S::agpTextures, setting::kAgpTextures},
    {&S::textureMicroTiling, setting::kTextureMicroTiling},
    {&S::textureMacroTiling, setting::kTextureMacroTiling},
    {&S::textureUploadByCpu, setting::kTextureUploadByCpu},
    {&S::textureClampMode, setting::kTextureClampMode},
    {&S::textureCachePartition, setting::kTextureCachePartition},
    {&S::readRegisterDefaults, setting::kReadRegisterDefaults},
    {&S::startUpControl, setting::kStartUpControl},
    {&S::fixedLightingControl, setting::kFixedLightingControl},
    {&S::alwaysCompressDepth, setting::kAlwaysCompressDepth},
    {&S::depthDecompression, setting::kDepthDecompression},
    {&S::depthDecompressionOff, setting::kNoDepthCompression},
    {&S::earlyDepthTest, setting::kEarlyDepthTest},
    {&S::hierarchicalDepth, setting::kHierarchicalDepth},
    {&S::roundWhenBlending, setting::kRoundWhenBlending},
    {&S::vertexShaderFrontOptimize, setting::kShaderFrontOptimize},
    {&S::vertexShaderPreOptimize, setting::kShaderPreOptimize},
    {&S::vertexShaderPostOptimize, setting::kShaderPostOptimize},
    {&S::lwpLog, setting::kLwpLog},
    {&S::lwpLogUnbuffered, setting::kLwpLogUnbuffered},
    {&S::NoClearSetting, setting::kNoClear},
    {&S::noBlending, setting::kNoBlending},
    {&S::emptyScissor, setting::kEmptyScissor},
    {&S::cullEverything, setting::kCullEverything},
    {&S::vertexEngineMode, setting::kVertexEngineMode},
    {&S::softwareScissor, setting::kSoftwareScissor},
    {&S::textureFilterOverride, setting::kTextureFilterOverride},
    {&S::sampleOptimization, setting::kSampleOptimization},
};

constexpr Row<int32_t> kNumbers[] = {
    {&S::waitAfterFlush, setting::kWaitAfterFlush},
    {&S::anisotropyMode, setting::kAnisoType},
};

constexpr int32_t kMaxFastTrilinear = 31;
constexpr int32_t kFineSubPixelBits = 4;

// The steps of the control panel's slider blur by the factors 1, 1.26, 1.59 and 2; these are their logarithms.
constexpr std::array kLodBiasSteps = {0.0f, 0.33f, 0.67f, 1.0f};

// What the control panel's texture-preference slider asks for.
struct AutoCompression {
  int32_t rgb;
  int32_t rgba;
};

// Value 1 and any value not listed give {1, 0}. Only 3 asks for something with alpha: it yields
// rgb 3 and rgba 1.
AutoCompression AutoCompressionFor(int32_t textureOpt) {
  switch (textureOpt) {
    case 0: return {0, 0};
    case 2: return {2, 0};
    case 3: return {3, 1};
    default: return {1, 0};
  }
}

// These private settings follow a public one unless they are given themselves.
void ReadDerivedSettings(const KeyPath& key, S& s) {
  const auto read = [&](const Setting& setting) { return IcdReadSetting(key, setting); };
  // The derived value is used only when the key has no value of its own, so an explicit 0 still
  // overrides it.
  const auto readOr = [&](const Setting& setting, int32_t derived) {
    return IcdFindSetting(key, setting).value_or(derived);
  };

  const int32_t textureOpt = read(setting::kTextureOpt);
  // Where the key has the texture preference, that decides alone and the older 32-to-16 setting is
  // not read. A preference of 2 then makes textures32Bit default to 0, and a preference of 0 makes
  // it default to 1.
  const int32_t saveTextureMemory = IcdHasTextureOptSetting(key) ? textureOpt : read(setting::kConvertTextures32To16);
  s.textureCompression = readOr(setting::kTextureCompression, read(setting::kEnableTextureCompression));
  s.textures32Bit = readOr(setting::kTextures32Bit, saveTextureMemory == 0);
  s.autoCompressRgb = readOr(setting::kAutoCompressRgb, AutoCompressionFor(textureOpt).rgb);
  s.autoCompressRgba = readOr(setting::kAutoCompressRgba, AutoCompressionFor(textureOpt).rgba);
  // The clamp covers the private value as well as the derived one: 40 becomes 31 and -5 becomes 0.
  s.averageColors = std::clamp(readOr(setting::kAverageColors, read(setting::kFastTrilinear)), 0, kMaxFastTrilinear);

  const int32_t anisotropy = read(setting::kMaxAnisotropy);
  // A maximum of 8 turns forcing on and stores 8.0f. The private setting can change the switch,
  // but the degree still comes from the public one.
  s.forceAnisotropy = readOr(setting::kForceAnisotropy, anisotropy != 0);
  s.forcedAnisotropy = static_cast<float>(anisotropy);

  // As an unsigned number a negative step becomes huge, so one comparison rejects both ends. Step
  // 2 gives 0.67, while -1 and 4 give no bias.
  const auto lodStep = static_cast<uint32_t>(read(setting::kLodBias));
  s.lodBiasSetting = lodStep < kLodBiasSteps.size() ? kLodBiasSteps[lodStep] : 0.0f;

  s.fineSubPixels = readOr(setting::kFineSubPixels, read(setting::kSubPixelPrecision) == kFineSubPixelBits);
  s.noDitherWhenBlending = readOr(setting::kNoDitherWhenBlending, read(setting::kDisableDitherWhenBlending));
}

}  // namespace

ContextSettings IcdReadContextSettings(const KeyPath& key) {
  ContextSettings s;
  // Any non-zero number, a negative one too, switches the field on.
  for (const auto& row : kSwitches) s.*row.field = IcdReadSetting(key, row.setting) != 0;
  for (const auto& row : kNumbers) s.*row.field = IcdReadSetting(key, row.setting);
  ReadDerivedSettings(key, s);

  // This order matters: software submission implies forceSoftware, which in turn switches
  // FastTclEnabled off. Swapped, the two lines would leave FastTclEnabled on when only
  // softwareSubmit was set.
  if (s.softwareSubmit) s.forceSoftware = true;
  if (s.forceSoftware) s.FastTclEnabled = false;
  // The off switch wins over both other depth settings, whatever the key says for them.
  if (s.depthDecompressionOff) s.alwaysCompressDepth = s.depthDecompression = false;
  return s;
}

}  // namespace zrv::gl
