// The host's render flags as GL enables and as the choice of the window-coordinate routines; the transparency,
// depth-offset and line-mode operations; the shading and polygon-mode switches; the screen-door stipples.
#include <algorithm>
#include <array>
#include <cstdint>

#include "maxplugin/driver_window.h"
#include "maxplugin/plugin_state.h"

namespace zrv::max {

namespace {

using namespace render_flag;

// The order in which an 8 x 8 cell lets pixels through as the opacity grows.
constexpr uint8_t kLevels[8][8] = {
    {63, 15, 51, 3, 60, 12, 48, 0},   {31, 47, 19, 35, 28, 44, 16, 32}, {55, 7, 59, 11, 52, 4, 56, 8},
    {23, 39, 27, 43, 20, 36, 24, 40}, {61, 13, 49, 1, 62, 14, 50, 2},   {29, 45, 17, 33, 30, 46, 18, 34},
    {53, 5, 57, 9, 54, 6, 58, 10},    {21, 37, 25, 41, 22, 38, 26, 42},
};

constexpr int kPatterns = 64;
using StipplePattern = std::array<GLubyte, 128>;

// Pattern k passes k + 1 pixels of every 64; each row repeats its cell byte across the 32 bits.
constexpr std::array<StipplePattern, kPatterns> BuildStipples() {
  std::array<StipplePattern, kPatterns> patterns{};
  for (int k = 0; k < kPatterns; ++k) {
    for (int row = 0; row < 32; ++row) {
      GLubyte byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        // Each value from 0 to 63 occurs once in the table, so raising k by one adds one pixel to
        // the cell: pattern 0 has just bit 7 of row 0, and pattern 63 has all 64.
        if (kLevels[row % 8][bit] <= k) byte = static_cast<GLubyte>(byte | (1 << bit));
      }
      for (int column = 0; column < 4; ++column)
        patterns[static_cast<size_t>(k)][static_cast<size_t>(row * 4 + column)] = byte;
    }
  }
  return patterns;
}

constexpr std::array<StipplePattern, kPatterns> kStipples = BuildStipples();

// Sends the switch unconditionally and needs a current context; callers that want to skip repeated
// calls compare with cache_ first and update it afterwards.
void Switch(GLenum capability, bool on) { on ? glEnable(capability) : glDisable(capability); }

// Tests the flags in order of precedence: hit testing wins over the depth buffer, and the shading
// flags matter when neither is set.
RoutineTable ChooseRoutines(DWORD flags) {
  if ((flags & kHitTest) != 0) {
    return {ClearRoutine::kResetHits, TextRoutine::kNone, PolylineRoutine::kHitTest, PolygonRoutine::kHitTest,
            FanRoutine::kSplitForHitTest};
  }
  if ((flags & kZBuffer) != 0) {
    return {ClearRoutine::kColorAndDepth, TextRoutine::kDraw, PolylineRoutine::kCurrentOnly, PolygonRoutine::kNone,
            FanRoutine::kNone};
  }
  const DWORD shading = flags & (kLit | kTextured);
  // Lit without kShadeLimited, or lit and textured together, picks kDrawUnlessHidden; textured
  // without lit, or neither, picks kDraw.
  const bool hideable = (shading == kLit && (flags & kShadeLimited) == 0) || shading == (kLit | kTextured);
  return {ClearRoutine::kColor, TextRoutine::kDraw,
          hideable ? PolylineRoutine::kDrawUnlessHidden : PolylineRoutine::kDraw, PolygonRoutine::kNone,
          FanRoutine::kNone};
}

}  // namespace

void DriverWindow::SetRenderFlags(DWORD flags) {
  // Both copies must match before the call is skipped, so the host's flags are applied again when
  // effectiveFlags_ has come to differ from them.
  if (flags == effectiveFlags_ && flags == hostFlags_) return;
  hostFlags_ = effectiveFlags_ = flags;
  ApplyRenderFlags();
}

void DriverWindow::ApplyRenderFlags() {
  const DWORD flags = effectiveFlags_;
  routines_ = ChooseRoutines(flags);
  // The constructor sets flags before there is a context, so at that time just the routines are
  // chosen. appliedFlags_ stays as it was, which leaves the difference to be sent by a later call.
  if (!constructed_) return;
  MakeCurrent();
  const DWORD changed = flags ^ appliedFlags_;
#if MAX_SDK_GENERATION >= 4
  if ((changed & kTwoSided) != 0) glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, (flags & kTwoSided) != 0 ? 1 : 0);
#endif
  if ((changed & kZBuffer) != 0) Switch(GL_DEPTH_TEST, (flags & kZBuffer) != 0);
  // Culling is on when kCullBack is set and kTwoSided is clear, so a change of either bit must
  // send it again.
  if ((changed & (kCullBack | kTwoSided)) != 0) Switch(GL_CULL_FACE, (flags & (kCullBack | kTwoSided)) == kCullBack);
  if ((changed & kTextured) != 0) SendTexturing((flags & kTextured) != 0);
  if ((changed & kVertexColors) != 0) Switch(GL_COLOR_MATERIAL, (flags & kVertexColors) != 0);
#if MAX_SDK_GENERATION >= 4
  if ((changed & kColorEmission) != 0) {
    glColorMaterial(GL_FRONT_AND_BACK, (flags & kColorEmission) != 0 ? GL_EMISSION : GL_AMBIENT_AND_DIFFUSE);
  }
#endif
  SetWire((flags & kWireframe) != 0);
  appliedFlags_ = flags;
}

void DriverWindow::SetShading(bool lit, bool textured) {
  MakeCurrent();
  if (lit != cache_.lit) {
    glShadeModel(lit ? GL_SMOOTH : GL_FLAT);
    Switch(GL_LIGHTING, lit);
    cache_.lit = lit;
  }
  if (textured != cache_.textured) SendTexturing(textured);
}

void DriverWindow::SendTexturing(bool textured) {
  cache_.textured = textured;
#if MAX_SDK_GENERATION >= 4
  const EntryPoints& entries = Plugin().entries;
  const bool units =
      Plugin().extensions.multitexture && entries.activeTexture != nullptr && entries.clientActiveTexture != nullptr;
  // unitSlots_ is 0 when the constructor could not allocate unitTextures_; the loop then does not
  // run and the null array is not indexed.
  const int count = units ? unitSlots_ : std::min(unitSlots_, 1);
  for (int unit = 0; unit < count; ++unit) {
    if (units) {
      entries.activeTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
      entries.clientActiveTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
    }
    const bool on = textured && unitTextures_[static_cast<size_t>(unit)] != nullptr;
    Switch(GL_TEXTURE_2D, on);
    on ? glEnableClientState(GL_TEXTURE_COORD_ARRAY) : glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  // The loop leaves the last unit selected; going back to activeUnit_ keeps that field true for
  // later texture calls.
  if (units) {
    entries.activeTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(activeUnit_));
    entries.clientActiveTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(activeUnit_));
  }
#else
  Switch(GL_TEXTURE_2D, textured);
#endif
}

void DriverWindow::SetWire(bool wire) {
  if (wire == cache_.wire) return;
  MakeCurrent();
  glPolygonMode(GL_FRONT_AND_BACK, wire ? GL_LINE : GL_FILL);
  cache_.wire = wire;
}

// The host's opacity is any float: a negative one or one that is not a number lets the fewest pixels through, and
// the level is chosen before the value becomes an integer.
void DriverWindow::LoadStipple(float opacity) {
  constexpr float kLevels = 63.5f;
  // Opacity 0.5 gives 31.75 and so pattern 31, which passes 32 of 64 pixels; 1.0 gives 63.5, which
  // the minimum brings down to 63, the last pattern.
  const float level = opacity * kLevels;
  const size_t pattern = level > 0 ? static_cast<size_t>(std::min(level, float(kStipples.size() - 1))) : 0;
  glPolygonStipple(kStipples[pattern].data());
}

// There is no MakeCurrent here, so the window's context must already be current.
void DriverWindow::EnableStipple(bool on) {
  if (on == cache_.stipple) return;
  Switch(GL_POLYGON_STIPPLE, on);
  cache_.stipple = on;
}

#if MAX_SDK_GENERATION >= 4
void DriverWindow::SetTransparency(DWORD flags) {
  if ((effectiveFlags_ & kAlphaTested) == 0 || (effectiveFlags_ & (kWireframe | kHitTest)) != 0) return;
  MakeCurrent();
  const bool tested = (flags & kAlphaTested) != 0;
  const bool blended = tested && (flags & kBlendedPass) != 0;
  if (blended != cache_.blend) Switch(GL_BLEND, blended);
  cache_.blend = blended;
  // The two comparisons complement each other, so a fragment passes in one of the two passes and
  // not in both: with 8-bit alpha, 254/255 is about 0.9961 and goes to the unblended pass, 253/255
  // to the blended one.
  if (tested) glAlphaFunc(blended ? GL_LESS : GL_GEQUAL, 0.996f);
  if (tested != cache_.alphaTest) Switch(GL_ALPHA_TEST, tested);
  cache_.alphaTest = tested;
  // Blended fragments are tested against depth but do not write it, so they do not hide what is
  // drawn behind them later.
  const bool depthWrites = !blended;
  if (depthWrites != cache_.depthMask) glDepthMask(depthWrites ? GL_TRUE : GL_FALSE);
  cache_.depthMask = depthWrites;
}
#endif

void DriverWindow::SetDepthOffset(int mode, int on, int) {
  if (HitTesting()) return;
  MakeCurrent();
#if MAX_SDK_GENERATION >= 4
  if (mode == -1) {
    if (!cache_.wire) return;
    if (on) {
      glPolygonOffset(-2, -1);
      glEnable(GL_POLYGON_OFFSET_LINE);
    } else {
      glDisable(GL_POLYGON_OFFSET_LINE);
      // Puts back the factors that SetInitialGlState sets, which filled polygons use when mode 0
      // turns their offset on.
      glPolygonOffset(1, 1);
    }
  }
#else
  if (mode == -1) {
    glPolygonOffset(on ? -2 : 1, on ? -1 : 1);
    Switch(GL_POLYGON_OFFSET_LINE, on != 0);
    Switch(GL_POLYGON_OFFSET_FILL, on != 0);
  }
#endif
  if (mode == 0) Switch(GL_POLYGON_OFFSET_FILL, on != 0);
}

void DriverWindow::SetLineMode(int value) {
  host_.lineMode = value;
  if (HitTesting()) return;
  const bool smooth = (value & 1) != 0 && Plugin().settings.aaLines != 0;
  if (smooth == cache_.lineSmooth) return;
  MakeCurrent();
  Switch(GL_LINE_SMOOTH, smooth);
  Switch(GL_BLEND, smooth);
  // SetTransparency compares with cache_.blend before it switches GL_BLEND, so the field has to
  // follow the switch made here.
  cache_.blend = smooth;
  if (smooth) glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
  glLineWidth(smooth ? 1.5f : 1.0f);
  cache_.lineSmooth = smooth;
}

}  // namespace zrv::max
