// The one table of driver settings.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "common/display_device_key.h"

namespace zrv::gl {

// Gives each driver setting as a compile-time record: the name its value is stored under, the
// number that stands in when no value is stored, and the place where it may be stored. The records
// are constants, so a value that has been read has to be kept elsewhere, as RasterPathSettings and
// ShaderSettings do for a context. The one thing here that can change at run time is
// SettingsProfileSuffix, which the whole process shares and which bears on the public settings
// only.
enum class SettingScope {
  kPublic,   // Under \OpenGL, where the control panel writes; a value under \OpenGL\Private overrides it.
  kPrivate,  // Under \OpenGL\Private only.
};

// An aggregate without constructors: the table fills it by position, so the order of the fields is
// part of every entry below.
struct Setting {
  // Points to a string literal, which lives as long as the module, so nothing owns or frees it.
  const char* name;
  // Signed, and filled in braces, so a constant that does not fit fails to compile: -1 is
  // accepted, 0x80000000 is not.
  int32_t defaultValue;
  // An entry that leaves this out is private, so one that the control panel has to reach must say
  // kPublic.
  SettingScope scope = SettingScope::kPrivate;
};

namespace setting {

// The entries down to kVetchBboxThreshold are public and may have profile variants: with the
// suffix "_Quality", the variant of OGLTextureOpt is OGLTextureOpt_Quality.
inline constexpr Setting kErrorLog{"ErrorLog", 0, SettingScope::kPublic};
inline constexpr Setting kPerfSet{"OGLPerfSet", 1, SettingScope::kPublic};
inline constexpr Setting kTextureOpt{"OGLTextureOpt", 1, SettingScope::kPublic};
// Stored apart from the private kTextureCompression, under another name; changing the default of
// one leaves the other as it was.
inline constexpr Setting kEnableTextureCompression{"OGLEnableTextureCompression", 1, SettingScope::kPublic};
inline constexpr Setting kConvertTextures32To16{"OGLConvertTextures32To16", 0, SettingScope::kPublic};
inline constexpr Setting kFastTrilinear{"OGLFastTrilinear", 0, SettingScope::kPublic};
inline constexpr Setting kMaxAnisotropy{"OGLMaxAnisotropy", 0, SettingScope::kPublic};
inline constexpr Setting kAnisoType{"OGLAnisoType", 0, SettingScope::kPublic};
inline constexpr Setting kLodBias{"OGLLODBias", 0, SettingScope::kPublic};
inline constexpr Setting kSubPixelPrecision{"OGLSubPixelPrecision", 4, SettingScope::kPublic};
inline constexpr Setting kDisableDitherWhenBlending{"OGLDisableDitherWhenAlphaBlending", 0, SettingScope::kPublic};
inline constexpr Setting kCurvettaMode{"OGLCurvettaMode", 1, SettingScope::kPublic};
inline constexpr Setting kWaitVerticalSync{"OGLWaitVerticalSync", 1, SettingScope::kPublic};
inline constexpr Setting kEnableSharedBackZ{"OGLEnableSharedBackZ", 0, SettingScope::kPublic};
inline constexpr Setting kEnableFastFullSceneAa{"OGLEnableFastFullSceneAA", 0, SettingScope::kPublic};
inline constexpr Setting kFullSceneAaScale{"OGLFullSceneAAScale", 0, SettingScope::kPublic};
inline constexpr Setting kVetchBufferSize{"VETCHBufferSize", 0x100000, SettingScope::kPublic};
// The default is 25 times the 0x100000 of kVetchBufferSize. The two are separate values, and
// storing one does not scale the other.
inline constexpr Setting kVetchMaxBufferSize{"VETCHMaxBufferSize", 0x1900000, SettingScope::kPublic};
inline constexpr Setting kVetchBboxThreshold{"VETCHBboxThreshold", 0x8000, SettingScope::kPublic};

// From here on the scope is left out, so these are private. The strings are lookup keys and have
// to stay exact to the letter, or values already stored are no longer found; the identifiers can
// be renamed freely.
inline constexpr Setting kIgnorePerfSet{"vhC236LXNBbH", 0};
inline constexpr Setting kNullRender{"LYoKLvp647WeakPjls", 0};
inline constexpr Setting kForceSoftware{"YlsL0olIZCzwnb", 0};
inline constexpr Setting kFastTcl{"JIVyi75Q0hWL", 1};
inline constexpr Setting kSoftwareSubmit{"3rz16o0BFvB", 0};
inline constexpr Setting kPooledBuffers{"SLURvE2nIUWgVxdNY", 0};
inline constexpr Setting kWaitAfterFlush{"h6kzgdmt9jFtTg", 0};
inline constexpr Setting kRetryInterval{"xodNfQtVELCLDnoWZ", 1};
// As a 32-bit pattern -1 is 0xFFFFFFFF, so an absent value has every bit set and differs from a
// stored 0.
inline constexpr Setting kDrmFlags{"DRM_flags", -1};
inline constexpr Setting kAllowPageFlip{"dVR0vuyi3hRIt", 1};
inline constexpr Setting kWaitForRetrace{"SvGcttZqXDA2MVAfYM", 1};
inline constexpr Setting kEarlySwap{"7Ji26dccZAAHrQxL0Kz", 0};
inline constexpr Setting kBackToFront{"Jg4rB8OAjc5gjwNCWo", 0};
inline constexpr Setting kFrontEmulation{"FrontEmulation", 0};
inline constexpr Setting kFastImmediatePath{"FastImmediatePath", 1};
inline constexpr Setting kDirectImmediateWrites{"DirectImmediateWrites", 1};
// Entries whose identifiers begin with kNo are inverted switches. Each defaults to 0, so an absent
// value does not ask for the restriction.
inline constexpr Setting kNoClear{"Wa0gLTt4KQvXD7l2bU", 0};
// The default is 1, while RasterPathSettings::pinnedReadPixels starts as false; a record that has
// not been filled from the settings therefore differs from one filled with defaults. The same
// holds for fastClear, bufferRegions and smoothLines.
inline constexpr Setting kPinnedReadPixels{"PinnedReadPixels", 1};
inline constexpr Setting kFastClear{"FastClear", 1};
inline constexpr Setting kBufferRegions{"rWcDYeFuqe5b", 1};
inline constexpr Setting kAgpObjectBuffers{"xyDmWsryb6Z5IajW", 1};
inline constexpr Setting kLocalBuffers{"hiJZC8jAMroh0RMCad", 1};
inline constexpr Setting kTextureCompression{"EWSgzJf7Opv", 1};
inline constexpr Setting kTextures32Bit{"M3fvH2Ub9ipyFYIRN0", 1};
inline constexpr Setting kAutoCompressRgb{"mDKRtaaEGIXngGQ", 1};
inline constexpr Setting kAutoCompressRgba{"wjA1XNsBuLVU", 0};
inline constexpr Setting kAverageColors{"VipbNuRoUMab6K09", 0};
inline constexpr Setting kLocalTextures{"OtiLfYnd6fkn8", 1};
inline constexpr Setting kAgpTextures{"FXGko92SnkhOuCpBrs", 1};
inline constexpr Setting kTextureMicroTiling{"TextureMicroTiling", 1};
inline constexpr Setting kTextureMacroTiling{"TextureMacroTiling", 1};
inline constexpr Setting kTextureUploadByCpu{"TextureUploadByCpu", 0};
inline constexpr Setting kTextureClampMode{"TextureClampMode", 0};
inline constexpr Setting kForceAnisotropy{"ForceAnisotropy", 0};
inline constexpr Setting kTextureCachePartition{"LDvPiCgJVwW3Gy4z", 0};
inline constexpr Setting kNoBatchEmitters{"O4bOh1uBDvQ7wkBpNt", 0};
inline constexpr Setting kNoHardwareArrays{"NoHardwareArrays", 0};
inline constexpr Setting kNoTexturedWidePoints{"DMsBH9pyYPGr", 0};
inline constexpr Setting kFixedLightingControl{"oRMkV4dIsw4b7", 0};
inline constexpr Setting kReadRegisterDefaults{"wCbliJqzmd48", 0};
inline constexpr Setting kStartUpControl{"1hGZkLQUN7xUAWApik", 0};
inline constexpr Setting kSoftwareBitmaps{"8KgtV2nLrfiFaUJyiY", 0};
inline constexpr Setting kFineSubPixels{"DslVGyyF1TzwtxcbYo", 1};
inline constexpr Setting kAlwaysCompressDepth{"a3a9SWTeEqLZIsG4Y6", 0};
inline constexpr Setting kDepthDecompression{"rf23twwl2ODyp", 1};
// Opposite in sense to kDepthDecompression above: there 1 is the permissive value, here it is 0.
inline constexpr Setting kNoDepthCompression{"GM5CbmWQ979v1R3MWQ", 0};
inline constexpr Setting kEarlyDepthTest{"f4HI4JGRTjSAFxE", 1};
inline constexpr Setting kHierarchicalDepth{"An6aYj2vwKuKd9brxl7", 1};
inline constexpr Setting kRoundWhenBlending{"PjjJKIOy3GItC", 1};
inline constexpr Setting kNoDitherWhenBlending{"ndS9V9rqJeE8hYLO", 0};
inline constexpr Setting kNoBlending{"BL28En0VEdUI", 0};
inline constexpr Setting kEmptyScissor{"mW2FgpV04o", 0};
inline constexpr Setting kCullEverything{"J3SYJPKfUSFhAiad", 0};
inline constexpr Setting kSmoothLines{"ffIoYSaISG", 1};
inline constexpr Setting kHardwareSmoothLines{"vgOgOCsFWX", 0};
inline constexpr Setting kRasterWord991Off{"pOCzO7xZppq", 0};
inline constexpr Setting kVertexEngineMode{"Rq4NwZc8TkVa", 0};
inline constexpr Setting kSoftwareScissor{"cA9vRnEq2Tyu", 0};
inline constexpr Setting kTextureFilterOverride{"Kx7TmFhB2ePq", 0};
inline constexpr Setting kSampleOptimization{"Wd5HsLq8YnRe", 0};
// This and the next two default to 1, but their members in ShaderSettings start as false, so the
// optimisations count as off until the settings have been read.
inline constexpr Setting kShaderFrontOptimize{"rrarlJY1XSvD83l", 1};
inline constexpr Setting kShaderPreOptimize{"3zMZIT2SUBDqSvPB", 1};
inline constexpr Setting kShaderPostOptimize{"opirB2sgPNq2NrPeldZ", 1};
inline constexpr Setting kLwpLog{"bjajDMk2D0NP", 0};
inline constexpr Setting kLwpLogUnbuffered{"6LVFu3LM5va", 0};

}  // namespace setting

// A public setting may have a variant for each profile, whose name ends in this: "_Performance", "_Quality" or "".
inline constinit const char* SettingsProfileSuffix = "";

}  // namespace zrv::gl
