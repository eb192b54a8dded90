// The host's bitmaps as GL textures (with a transparent border, optionally reduced to four bits a component with
// dithering, optionally mip-mapped), their binding to texture stages, each stage's wrap modes and texture transform,
// and the stage operations mapped onto the best texture-environment extension there is.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "maxplugin/driver_window.h"
#include "maxplugin/plugin_state.h"

namespace zrv::max {

// One host bitmap and the GL texture made from it. CreateTexture hands the record out as a
// TextureHandle and DeleteTexture destroys it; in between, the stages hold plain pointers to it
// that own nothing.
struct TextureRecord {
  // Zero means no GL texture yet; from SDK generation 4 on, LoadTextureStage then makes one from
  // the kept pixels.
  GLuint name = 0;
  std::unique_ptr<BYTE[]> copy;  // Header, then the rows top-down.
  int width = 0, height = 0;

  const BITMAPINFOHEADER& Header() const { return *reinterpret_cast<const BITMAPINFOHEADER*>(copy.get()); }
  BYTE* Pixels() const { return copy.get() + sizeof(BITMAPINFOHEADER); }
};

namespace {

constexpr size_t kHeaderBytes = sizeof(BITMAPINFOHEADER);

// A handle is the record's own address, so handle 0 becomes the null pointer that callers test
// for.
TextureRecord* RecordOf(TextureHandle handle) { return reinterpret_cast<TextureRecord*>(handle); }

// Ordered dither: a channel whose low four bits exceed the cell's threshold goes up to the next step of 16.
void DitherOrdered(BYTE* pixels, int width, int height) {
  // The thresholds run from 1 to 16, while four low bits reach at most 15, so the cell holding 16
  // never rounds up. A channel whose low bits are zero never changes either, which keeps the
  // border's alpha at 0.
  constexpr int kThreshold[4][4] = {{1, 9, 3, 11}, {13, 5, 15, 7}, {4, 12, 2, 10}, {16, 8, 14, 6}};
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const int t = kThreshold[row % 4][column % 4];
      BYTE* pixel = pixels + (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)) * 4;
      for (int channel = 0; channel < 4; ++channel) {
        const int v = pixel[channel];
        // With threshold 9, a value of 74 has low bits 10 and rises to 74 + 16 - 10 = 80; with
        // threshold 11 it stays 74. The low bits are not cut off here, as the four-bit format
        // drops them at upload. The cap matters from 241 up, where the next step would be 256 and
        // wrap to 0 in a byte.
        if ((v & 15) > t) pixel[channel] = static_cast<BYTE>(std::min(255, v + 16 - v % 16));
      }
    }
  }
}

// Error diffusion of the colour channels to four bits, in a serpentine of the targets over a left-to-right scan.
void DitherDiffused(BYTE* pixels, int width, int height) {
  // One spare slot at each end of a line lets the first and last columns push error sideways
  // without a bounds test.
  const size_t span = static_cast<size_t>(width) + 2;
  // Two lines of error, three channels each, zeroed by the trailing parentheses. If memory runs
  // out, the pixels stay as they were and the upload goes on undithered.
  std::unique_ptr<int16_t[]> rows(new (std::nothrow) int16_t[span * 2 * 3]());
  if (rows == nullptr) return;
  int16_t* current = rows.get();
  int16_t* next = rows.get() + span * 3;
  for (int row = 0; row < height; ++row) {
    const bool even = row % 2 == 0;
    for (int column = 0; column < width; ++column) {
      BYTE* pixel = pixels + (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)) * 4;
      // Shifted by one for the spare slot: columns 0 to width - 1 use slots 1 to width, so the
      // neighbours stay within 0 to width + 1.
      const size_t at = static_cast<size_t>(column) + 1;
      for (int channel = 0; channel < 3; ++channel) {
        const auto slot = [&](int16_t* line, size_t index) -> int16_t& { return line[index * 3 + channel]; };
        const int b = pixel[channel] + slot(current, at);
        // Carried error can push the sum outside a byte, hence both clamps. A sum of 75 becomes 64
        // and leaves an error of 11; a sum of 260 becomes 255 and leaves 5.
        const int c = b >= 256 ? 255 : b < 0 ? 0 : (b & ~15);
        const int e = b - c;
        pixel[channel] = static_cast<BYTE>(c);
        const size_t ahead = even ? at + 1 : at - 1;
        const size_t behind = even ? at - 1 : at + 1;
        // The weights are 7, 3, 5 and 1 sixteenths. The shift rounds down, so an error of 11 hands
        // on 4, 2, 3 and 0, and the remaining 2 are lost.
        slot(current, ahead) = static_cast<int16_t>(slot(current, ahead) + ((7 * e) >> 4));
        slot(next, behind) = static_cast<int16_t>(slot(next, behind) + ((3 * e) >> 4));
        slot(next, at) = static_cast<int16_t>(slot(next, at) + ((5 * e) >> 4));
        slot(next, ahead) = static_cast<int16_t>(slot(next, ahead) + (e >> 4));
      }
    }
    // The used line must be cleared before the swap, since it becomes the next row's target and
    // would otherwise add old error again.
    std::fill(current, current + span * 3, int16_t{0});
    std::swap(current, next);
  }
}

// Fills the texture bound on the active unit, so the caller binds first. GL_BGRA_EXT matches the
// byte order of a 32-bit Windows bitmap, which saves swapping channels.
void Upload(GLint internalFormat, int width, int height, const void* pixels) {
  if (Plugin().settings.mmLookup != 0) {
    // GLU builds the whole chain of levels and rescales sizes that are not powers of two; the
    // plain call below gives level 0 alone, at the size passed in.
    gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
  }
}

// Filters are state of the bound texture, not of the unit, so they are set once for each texture,
// right after its upload.
void SetFilters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinifyingFilter()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(MagnifyingFilter()));
}

GLint WrapMode(int wrap) { return wrap != 0 ? GL_REPEAT : GL_CLAMP; }

// The host's bottom-up rows, top row first, with a transparent border, so that clamped coordinates fade out rather
// than smear the edge.
void CopyTopDownWithClearBorder(const BYTE* source, int width, int height, BYTE* pixels) {
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  for (int row = 0; row < height; ++row) {
    // Row 0 of the result comes from source row height - 1. Source and target must not overlap.
    std::memcpy(pixels + static_cast<size_t>(row) * rowBytes, source + static_cast<size_t>(height - 1 - row) * rowBytes,
                rowBytes);
  }
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // Only the alpha byte is cleared; the colours stay. The border replaces the outermost pixels
      // instead of enlarging the image, so a bitmap one or two pixels wide or high becomes wholly
      // transparent.
      if (row == 0 || row == height - 1 || column == 0 || column == width - 1) {
        pixels[static_cast<size_t>(row) * rowBytes + static_cast<size_t>(column) * 4 + 3] = 0;
      }
    }
  }
}

// At the sixteen-bit setting the texture goes up in four bits a channel, dithered from a copy where asked.
void UploadAtSettingDepth(const Settings& settings, int width, int height, const BYTE* pixels, size_t bytes) {
  if (settings.textureDepth != 1) return Upload(4, width, height, pixels);
  std::unique_ptr<BYTE[]> dithered;
  if (settings.dither == 1 || settings.dither == 2) {
    // Dithering works on a scratch copy, so the record keeps its full-depth pixels. If the
    // allocation fails, the undithered pixels go up in the same four-bit format.
    dithered.reset(new (std::nothrow) BYTE[bytes]);
    if (dithered != nullptr) {
      std::memcpy(dithered.get(), pixels, bytes);
      settings.dither == 1 ? DitherOrdered(dithered.get(), width, height)
                           : DitherDiffused(dithered.get(), width, height);
    }
  }
  Upload(GL_RGBA4, width, height, dithered != nullptr ? dithered.get() : pixels);
}

}  // namespace

// Checks the header and gives the size of the pixels alone, without the header. An empty result
// means the bitmap can't be used, and CreateTexture then returns handle 0.
std::optional<size_t> BitmapPixelBytes(const BITMAPINFO* bitmap) {
  if (bitmap == nullptr) return std::nullopt;
  const BITMAPINFOHEADER& header = bitmap->bmiHeader;
  // Only 32-bit pixels are read, and only as many as a sound size gives.
  if (header.biBitCount != 32 || header.biWidth <= 0 || header.biHeight <= 0) return std::nullopt;
  // The product is taken in 64 bits, where even the largest positive width and height fit. In 32
  // bits, 32768 by 32768 pixels would wrap to 0 and pass the limit below.
  const uint64_t bytes = uint64_t{static_cast<uint32_t>(header.biWidth)} * static_cast<uint32_t>(header.biHeight) * 4;
  // Header and pixels together must fit a signed 32-bit count: 32768 by 16384 pixels need
  // 2147483648 bytes, one more than that count can hold, and are refused.
  if (bytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) - kHeaderBytes) return std::nullopt;
  return static_cast<size_t>(bytes);
}

// Makes a stage's unit the target of the texture calls that follow. It needs this window's context
// current and a stage the caller has checked. With multitexturing off or its entry point absent it
// does nothing, and every stage then works on the one active unit.
void DriverWindow::SelectStage(int stage) {
#if MAX_SDK_GENERATION >= 4
  const PluginProcess& plugin = Plugin();
  if (plugin.settings.multiTexture == 0 || plugin.entries.activeTexture == nullptr || stage == activeUnit_) return;
  plugin.entries.activeTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(stage));
  // Must follow each switch, because the early return above trusts it to match GL's active unit.
  activeUnit_ = stage;
#else
  (void)stage;
#endif
}

void DriverWindow::ForgetBinding(int unit) {
#if MAX_SDK_GENERATION >= 4
  // Clearing the pointer makes the next LoadTextureStage for this unit do its work rather than
  // return early on a record that is no longer bound.
  if (unit >= 0 && unit < unitSlots_) unitTextures_[static_cast<size_t>(unit)] = nullptr;
#endif
  if (unit >= 0 && unit < kStageRecords) stages_[static_cast<size_t>(unit)].texture = 0;
}

TextureHandle DriverWindow::CreateTexture(const BITMAPINFO* bitmap) {
  const std::optional<size_t> bytes = BitmapPixelBytes(bitmap);
  if (!bytes) return 0;
  auto record = std::unique_ptr<TextureRecord>(new (std::nothrow) TextureRecord);
  if (record == nullptr) return 0;
  // Header and pixels share one block. On this and the other early returns the unique_ptr frees
  // what was already built.
  record->copy.reset(new (std::nothrow) BYTE[kHeaderBytes + *bytes]);
  if (record->copy == nullptr) return 0;
  const int width = bitmap->bmiHeader.biWidth, height = bitmap->bmiHeader.biHeight;
  record->width = width;
  record->height = height;
  std::memcpy(record->copy.get(), &bitmap->bmiHeader, kHeaderBytes);
  BYTE* pixels = record->Pixels();
  // The pixels are read from directly behind the header, so no colour table or masks may lie
  // between them.
  CopyTopDownWithClearBorder(reinterpret_cast<const BYTE*>(bitmap) + kHeaderBytes, width, height, pixels);

  // Generating and binding need a current context; the copying above does not, so a failed
  // allocation returns before any GL call.
  MakeCurrent();
  glGenTextures(1, &record->name);
  glBindTexture(GL_TEXTURE_2D, record->name);
  // What the active unit held is no longer bound there.
  ForgetBinding(activeUnit_);
  // The new name is noted as bound but the unit's record pointer stays null. The next
  // LoadTextureStage of this texture there thus skips the bind yet still applies the stage's wrap
  // modes.
  if (activeUnit_ < kStageRecords) stages_[static_cast<size_t>(activeUnit_)].texture = record->name;

  UploadAtSettingDepth(Plugin().settings, width, height, pixels, *bytes);
  SetFilters();
#if MAX_SDK_GENERATION >= 4
  if (cache_.textured) glEnable(GL_TEXTURE_2D);
#endif
  // Ownership passes to the caller through the handle; DeleteTexture must take it back.
  return reinterpret_cast<TextureHandle>(record.release());
}

void DriverWindow::DeleteTexture(TextureHandle texture) {
  TextureRecord* record = RecordOf(texture);
  if (record == nullptr) return;
  MakeCurrent();
  // Every window shares the texture names, so none may keep this record or its name as bound.
  {
    // The lock keeps the list of windows steady during the walk. It has to end before the delete,
    // while the record can still be read: a pointer left behind could later match a new record at
    // the same address, and LoadTextureStage would skip binding it.
    std::lock_guard lock(Plugin().windowsMutex);
    for (DriverWindow* window : Plugin().windows) window->ForgetTexture(record);
  }
  if (record->name != 0) glDeleteTextures(1, &record->name);
  delete record;
}

void DriverWindow::ForgetTexture(const TextureRecord* record) {
#if MAX_SDK_GENERATION >= 4
  for (int unit = 0; unit < unitSlots_; ++unit) {
    if (unitTextures_[static_cast<size_t>(unit)] == record) unitTextures_[static_cast<size_t>(unit)] = nullptr;
  }
#endif
  for (StageRecord& stage : stages_) {
    // Name 0 stands for nothing bound, so a record without a texture must not match the empty
    // stages.
    if (record->name != 0 && stage.texture == record->name) stage.texture = 0;
  }
}

#if MAX_SDK_GENERATION >= 4
// Puts a texture, or none for handle 0, on a stage. The result is 1 on every path, also for a
// stage out of range, so callers can't tell from it whether anything was bound.
int DriverWindow::LoadTextureStage(TextureHandle texture, int stage) {
  if (stage < 0 || stage >= unitSlots_ || stage >= kStageRecords) return 1;
  TextureRecord* record = RecordOf(texture);
  // A reference, so that the assignment below updates the window's own table.
  TextureRecord*& unit = unitTextures_[static_cast<size_t>(stage)];
  if (record == unit) return 1;
  unit = record;
  MakeCurrent();
  SelectStage(stage);
  StageRecord& bound = stages_[static_cast<size_t>(stage)];
  if (record != nullptr) {
    if (record->name != 0) {
      // The stage may hold this name already, as after CreateTexture, and then the bind is saved.
      if (bound.texture != record->name) glBindTexture(GL_TEXTURE_2D, record->name);
    } else {
      glGenTextures(1, &record->name);
      glBindTexture(GL_TEXTURE_2D, record->name);
      Upload(4, record->width, record->height, record->Pixels());
      SetFilters();
    }
    // Wrap modes belong to the texture: what the stage was told holds for the one it now takes, also when that one
    // was bound already (a texture just made is bound where it was made, with GL's own wrap modes).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapMode(bound.wrapU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapMode(bound.wrapV));
    bound.texture = record->name;
    if (cache_.textured) glEnable(GL_TEXTURE_2D);
  } else if (bound.texture != 0) {
    glBindTexture(GL_TEXTURE_2D, 0);
    bound.texture = 0;
  }
  return 1;
}

int DriverWindow::SetTextureParameters(int wrapU, int wrapV, int wrapW, int stage) {
  if (stage < 0 || stage >= kStageRecords) return 1;
  StageRecord& record = stages_[static_cast<size_t>(stage)];
  // Wrap values are compared and kept by their low byte, so 257 counts as 1 and 256 as 0, which
  // means clamp.
  const auto byte = [](int value) { return value & 0xFF; };
  if (byte(wrapU) == record.wrapU && byte(wrapV) == record.wrapV && byte(wrapW) == record.wrapW) return 1;
  record.wrapU = byte(wrapU);
  record.wrapV = byte(wrapV);
  record.wrapW = byte(wrapW);
  // Keeps the values as passed in, not masked, and whichever stage was set last.
  lastWrap_ = {wrapU, wrapV, wrapW};
  MakeCurrent();
  SelectStage(stage);
  // This reaches the texture bound on the stage now; one bound later gets the stored modes from
  // LoadTextureStage.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapMode(record.wrapU));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapMode(record.wrapV));
  return 1;
}
#else
int DriverWindow::LoadTextureStage(TextureHandle texture, int) {
  MakeCurrent();
  const TextureRecord* record = RecordOf(texture);
  GLuint& bound = stages_[0].texture;
  if (record != nullptr) {
    // A record without a GL name is left alone here, and the earlier binding stays.
    if (record->name != 0 && record->name != bound) {
      glBindTexture(GL_TEXTURE_2D, record->name);
      bound = record->name;
    }
  } else if (bound != 0) {
    glBindTexture(GL_TEXTURE_2D, 0);
    bound = 0;
  }
  return 1;
}

int DriverWindow::SetTextureParameters(int wrapU, int wrapV, int wrapW, int) {
  lastWrap_ = {wrapU, wrapV, wrapW};
  MakeCurrent();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapMode(wrapU));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapMode(wrapV));
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  return 1;
}
#endif

void DriverWindow::SetTextureTransform(const Matrix3& transform, int stage) {
#if MAX_SDK_GENERATION >= 4
  if (stage < 0 || stage >= kStageRecords) return;
#endif
  // One transform is remembered for the window, that of the latest call, whatever its stage.
  textureTransform_ = transform;
  MakeCurrent();
  SelectStage(stage);
  glMatrixMode(GL_TEXTURE);
  // All three low flag bits together mark the matrix as identity, so its entries need not be read.
  if ((transform.flags & 7) == 7) {
    glLoadIdentity();
  } else {
    GLfloat matrix[16];
    for (int row = 0; row < 4; ++row) {
      // The host multiplies row vectors and GL column vectors, so each host row becomes one GL
      // column without a transpose. The translation in m[3][0] to m[3][2] lands in entries 12 to
      // 14, where GL expects it.
      for (int column = 0; column < 3; ++column) matrix[row * 4 + column] = transform.m[row][column];
      matrix[row * 4 + 3] = row == 3 ? 1.0f : 0.0f;
    }
    glLoadMatrixf(matrix);
  }
  // Leaves the modelview matrix selected, so that later matrix calls don't change the texture
  // matrix.
  glMatrixMode(GL_MODELVIEW);
}

#if MAX_SDK_GENERATION >= 4
namespace {

enum class Combiner { kColor, kAlpha };

struct SourceOperand {
  GLenum source;
  GLenum operand;  // The colour form; the alpha combiner uses the alpha form.
};

constexpr GLenum kKeep = 0;

// GL rejects colour operands in the alpha combiner. Values that are already alpha forms pass
// through unchanged.
GLenum AlphaForm(GLenum operand) {
  switch (operand) {
    case GL_SRC_COLOR: return GL_SRC_ALPHA;
    case GL_ONE_MINUS_SRC_COLOR: return GL_ONE_MINUS_SRC_ALPHA;
    default: return operand;
  }
}

// Four sources with their operands and the function, by operation; kKeep leaves a value as it was.
struct Combine4Row {
  SourceOperand terms[4];
  GLenum function;
};

constexpr GLenum kColor = GL_SRC_COLOR, kInverse = GL_ONE_MINUS_SRC_COLOR, kAlpha = GL_SRC_ALPHA,
                 kInverseAlpha = GL_ONE_MINUS_SRC_ALPHA;

Combine4Row Combine4For(int operation) {
  const SourceOperand zero{GL_ZERO, kColor}, zeroInverse{GL_ZERO, kInverse};
  const SourceOperand texture{GL_TEXTURE, kColor}, previous{GL_PREVIOUS_EXT, kColor};
  switch (operation) {
    case 0: return {{previous, zeroInverse, zero, zero}, GL_ADD};
    case 1: return {{texture, zeroInverse, zero, zero}, GL_ADD};
    case 3: return {{texture, zeroInverse, previous, zeroInverse}, GL_ADD};
    case 4: return {{texture, zeroInverse, previous, zeroInverse}, GL_ADD_SIGNED_EXT};
    case 5: return {{texture, {GL_CONSTANT_EXT, kColor}, previous, {kKeep, kKeep}}, GL_ADD_SIGNED_EXT};
    case 6: return {{texture, {GL_CONSTANT_EXT, kColor}, previous, {GL_TEXTURE, kInverse}}, GL_ADD};
    // Combine4 adds the products of the first and second pair of terms. With texture 0.8, its
    // alpha 0.25 and previous 0.4 this gives 0.8 * 0.25 + 0.4 * 0.75 = 0.5.
    case 7: return {{texture, {GL_TEXTURE, kAlpha}, previous, {GL_TEXTURE, kInverseAlpha}}, GL_ADD};
    case 8: return {{texture, zeroInverse, previous, {GL_TEXTURE, kInverseAlpha}}, GL_ADD};
    default: return {{texture, previous, zero, zero}, GL_ADD};
  }
}

// GL accepts only 1, 2 and 4 as combiner scales, so every other code falls back to 1.
GLfloat ScaleOf(int scale) { return scale == 1 ? 2.0f : scale == 2 ? 4.0f : 1.0f; }

void EnvironmentColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  const GLfloat color[4] = {r, g, b, a};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
}

void SetCombine4(Combiner which, int operation) {
  const bool alpha = which == Combiner::kAlpha;
  const Combine4Row row = Combine4For(operation);
  const GLenum sources = alpha ? GL_SOURCE0_ALPHA_EXT : GL_SOURCE0_RGB_EXT;
  const GLenum operands = alpha ? GL_OPERAND0_ALPHA_EXT : GL_OPERAND0_RGB_EXT;
  // The enums for the four sources, and likewise for the operands, are consecutive, so adding k
  // selects the term.
  for (GLenum k = 0; k < 4; ++k) {
    const SourceOperand& term = row.terms[k];
    if (term.source != kKeep) glTexEnvi(GL_TEXTURE_ENV, sources + k, static_cast<GLint>(term.source));
    // Operation 5 keeps the alpha combiner's first operand as it was.
    const bool keepOperand = term.operand == kKeep || (alpha && operation == 5 && k == 0);
    if (!keepOperand) {
      glTexEnvi(GL_TEXTURE_ENV, operands + k, static_cast<GLint>(alpha ? AlphaForm(term.operand) : term.operand));
    }
  }
  glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA_EXT : GL_COMBINE_RGB_EXT, static_cast<GLint>(row.function));
  if (operation == 5) alpha ? EnvironmentColor(-1, -1, -1, -1) : EnvironmentColor(-1, -1, -1, 1);
  if (operation == 6) EnvironmentColor(1, 1, 1, 1);
}

void SetCombine(Combiner which, int operation) {
  const bool alpha = which == Combiner::kAlpha;
  const GLenum sources = alpha ? GL_SOURCE0_ALPHA_EXT : GL_SOURCE0_RGB_EXT;
  const GLenum operands = alpha ? GL_OPERAND0_ALPHA_EXT : GL_OPERAND0_RGB_EXT;
  const GLenum function = alpha ? GL_COMBINE_ALPHA_EXT : GL_COMBINE_RGB_EXT;
  const GLenum first = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
  glTexEnvi(GL_TEXTURE_ENV, sources + 0, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, sources + 1, GL_PREVIOUS_EXT);
  glTexEnvi(GL_TEXTURE_ENV, sources + 2, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, operands + 0, static_cast<GLint>(first));
  glTexEnvi(GL_TEXTURE_ENV, operands + 1, static_cast<GLint>(first));
  // Only the interpolating operations read the third argument. Its operand is the alpha form for
  // both combiners, so colour is weighted by the texture's alpha too.
  glTexEnvi(GL_TEXTURE_ENV, operands + 2, GL_SRC_ALPHA);
  switch (operation) {
    case 0:
      glTexEnvi(GL_TEXTURE_ENV, sources + 0, GL_PREVIOUS_EXT);
      glTexEnvi(GL_TEXTURE_ENV, operands + 0, static_cast<GLint>(first));
      glTexEnvi(GL_TEXTURE_ENV, function, GL_REPLACE);
      break;
    case 1: glTexEnvi(GL_TEXTURE_ENV, function, GL_REPLACE); break;
    case 2: glTexEnvi(GL_TEXTURE_ENV, function, GL_MODULATE); break;
    case 3: glTexEnvi(GL_TEXTURE_ENV, function, GL_ADD); break;
    case 4: glTexEnvi(GL_TEXTURE_ENV, function, GL_ADD_SIGNED_EXT); break;
    // Leaves the combiner's function as it was set before.
    case 5: break;
    case 6:
      if (!alpha) {
        EnvironmentColor(1, 1, 1, 1);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
      }
      break;
    case 7:
    // Interpolation gives texture * a + previous * (1 - a), where a is the texture's alpha.
    case 8: glTexEnvi(GL_TEXTURE_ENV, function, GL_INTERPOLATE_EXT); break;
    default: glTexEnvi(GL_TEXTURE_ENV, function, GL_MODULATE); break;
  }
}

// The fallback to the classic environment modes, which treat colour and alpha together and have no
// scale.
void SetPlainMode(int operation, bool add) {
  switch (operation) {
    case 0:
    case 5: break;
    case 1: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); break;
    case 3:
    case 4:
      // Operation 4 becomes a plain add here, without the signed offset. Where adding isn't
      // available, both operations keep the mode already set.
      if (add) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
      break;
    case 6:
      // GL_BLEND mixes towards this colour by the texture's value. With white, previous 0.5 and
      // texture 0.5 give 0.5 * 0.5 + 0.5 = 0.75.
      EnvironmentColor(1, 1, 1, 1);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
      break;
    case 7:
    case 8: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); break;
    default: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); break;
  }
}

// Tries the richest extension first: combine4, then combine, then the plain modes. The choice
// depends only on settings and extensions, so the colour and alpha calls for a stage take the same
// branch.
void SetStageCombiner(Combiner which, int operation, int scale) {
  const PluginProcess& plugin = Plugin();
  const bool compositing = plugin.settings.texCompositing != 0;
  const GLenum scaleName = which == Combiner::kAlpha ? GL_ALPHA_SCALE : GL_RGB_SCALE_EXT;
  if (compositing && plugin.extensions.combine4) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV);
    glTexEnvf(GL_TEXTURE_ENV, scaleName, ScaleOf(scale));
    SetCombine4(which, operation);
  } else if (compositing && plugin.extensions.envCombine) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
    glTexEnvf(GL_TEXTURE_ENV, scaleName, ScaleOf(scale));
    SetCombine(which, operation);
  } else if (which == Combiner::kColor) {
    SetPlainMode(operation, compositing && plugin.extensions.envAdd);
  }
}

}  // namespace

void DriverWindow::SetStageColorCombiner(int stage, int operation, int, int scale) {
  if (stage < 0 || stage >= kStageRecords) return;
  MakeCurrent();
  // The texture environment belongs to the active unit, so the stage must be selected before the
  // combiner is set.
  SelectStage(stage);
  SetStageCombiner(Combiner::kColor, operation, scale);
}

void DriverWindow::SetStageAlphaCombiner(int stage, int operation, int, int scale) {
  if (stage < 0 || stage >= kStageRecords) return;
  MakeCurrent();
  SelectStage(stage);
  SetStageCombiner(Combiner::kAlpha, operation, scale);
}
#endif

}  // namespace zrv::max
