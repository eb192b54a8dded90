#include "opengl/core/vertex/attribute_entries.h"

#include <algorithm>
#include <bit>
#include <tuple>

#include "common/numeric.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/current_reads.h"
#include "opengl/core/vertex/entries.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/core/vertex/selectors.h"
#include "opengl/core/vertex/send_vertex.h"
#include "opengl/core/vertex/weights.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/current_state.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_proc_slots.h"

// These are the most frequent calls of all, so none of them tests BeginMode or marks state.

namespace zrv::gl {
namespace {

enum class Path {
  kCurrent,
  kStaged,           // also notes the form in the attribute's descriptor
  kFirstGeneration,  // and leaves the hardware path for values that the chip cannot take
};

constexpr uint32_t kNormalWords = 3;

constexpr uint32_t FormOf(size_t components) {
  return components == 4 ? kLongFormSeen : components == 3 ? kShortFormSeen : 0;
}

void NoteStagedForm(G2VertexBuffer& staging, uint32_t slot, uint32_t form) {
  staging.descriptors[slot].changeWord |= form;
}

template <Path kPath>
void NoteForm(GlContext& ctx, uint32_t slot, uint32_t form) {
  if constexpr (kPath != Path::kCurrent) NoteStagedForm(*ctx.staging, slot, form);
}

struct CurrentColor {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    ctx.current->color = NormalizedVector<kCount>(v);
    ctx.vertexProcs->ColorProc(ctx);
  }
};

template <StagedColors kKind>
struct StagedColor {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    const Color color = NormalizedVector<kCount>(v);
    ctx.current->color = color;
    if constexpr (kKind == StagedColors::kShared) ctx.current->vertexColor = color;
    if constexpr (kKind != StagedColors::kPlain) NoteForm<Path::kStaged>(ctx, kColorSource, FormOf(kCount));
  }
};

template <Path kPath>
struct SecondaryColor {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    ctx.current->secondaryColor = NormalizedVector<kCount>(v);
    NoteForm<kPath>(ctx, kSecondaryColorSource, kShortFormSeen);
    ctx.vertexProcs->SecondaryColorProc(ctx);
  }
};

struct ColorIndex {
  template <size_t, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    if (ctx.IndexAsColor >= 1) {
      return ctx.immediate->glColor3ub(static_cast<GLubyte>(SaturatingCast<int32_t>(static_cast<double>(*v))), 0, 0);
    }
    ctx.current->colorIndex = static_cast<float>(*v);
  }
};

template <Path kPath>
struct Normal {
  template <size_t, typename T>
  static void Take(const T* v) {
    Store(CurrentContext(), 0, NormalVector(v));
  }

  template <size_t, typename T>
  static void Take(GLenum target, const T* v) {
    GlContext& ctx = CurrentContext();
    if (const auto stream = DecodeVertexStream(target, ctx.vertexUnitCounts->MaxVertexStreams))
      Store(ctx, *stream, NormalVector(v));
  }

  static void Store(GlContext& ctx, uint32_t stream, const Vec3& normal) {
    ctx.current->normals[stream] = normal;
    if constexpr (kPath != Path::kCurrent) {
      ctx.staging->descriptors[stream == 0 ? kNormalSource : kStreamNormalSource].componentWord = kNormalWords;
    }
  }
};

// The first generation has three coordinates a unit. The third is r for a cube map and otherwise q.
void CheckThirdCoordinate(GlContext& ctx, uint32_t unit, size_t components) {
  G2VertexBuffer& staging = *ctx.staging;
  if (!ctx.textureEnables->TexCoordUnitEnables[unit].Has(UnitEnable::kTextureCubeMap) &&
      !staging.G1TexGenActive[unit]) {
    // The shift drops the sign, so that -0 counts as 0.
    if (components == 4) staging.G1TexRqBits |= std::bit_cast<uint32_t>(ctx.current->texCoords[unit][kZ]) << 1;
    if (components == 3 || staging.G1TexRqBits != 0) staging.switchToSoftware(ctx);
  }
  staging.G1TexFormatChanged = true;
}

template <Path kPath>
struct TexCoord {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    Store<kCount>(CurrentContext(), 0, PlainVector<kCount>(v));
  }

  template <size_t kCount, typename T>
  static void Take(GLenum target, const T* v) {
    GlContext& ctx = CurrentContext();
    const auto unit = DecodeTextureUnit(target, ctx.coordUnitCounts->MaxTextureCoordUnits);
    if (unit) Store<kCount>(ctx, *unit, PlainVector<kCount>(v));
  }

  template <size_t kCount>
  static void Store(GlContext& ctx, uint32_t unit, const Vec4& coordinates) {
    ctx.current->texCoords[unit] = coordinates;
    NoteForm<kPath>(ctx, kTexCoordSource + unit, kCount > 2 ? kLongFormSeen : kShortFormSeen);
    if constexpr (kPath == Path::kFirstGeneration && kCount > 2) CheckThirdCoordinate(ctx, unit, kCount);
  }
};

template <Path kPath>
struct EdgeFlag {
  template <size_t, typename T>
  static void Take(const T* flag) {
    GlContext& ctx = CurrentContext();
    ctx.current->edgeFlag = *flag ? EDGE_FLAG_BIT : 0;
    if (kPath == Path::kFirstGeneration && !*flag && ctx.staging->G1UnfilledEdgeFlags)
      ctx.staging->switchToSoftware(ctx);
  }
};

template <Path kPath>
struct Weights {
  template <typename T>
  static void Take(GLint size, const T* v) {
    GlContext& ctx = CurrentContext();
    if (!CoreStoreWeights(ctx, size, v)) return;
    if (kPath != Path::kCurrent) ctx.staging->descriptors[kWeightSource].changeWord = ctx.vertexBlend->WeightsPerVertex;
  }
};

template <Path kPath>
struct StreamPosition {
  template <size_t kCount, typename T>
  static void Take(GLenum target, const T* v) {
    GlContext& ctx = CurrentContext();
    const auto stream = DecodeVertexStream(target, ctx.vertexUnitCounts->MaxVertexStreams);
    if (!stream) return;
    if (*stream == 0) return SendVertex<kCount>(ctx, PlainVector<kCount>(v));
    ctx.current->streamPositions[*stream] = PlainVector<kCount>(v);
    NoteForm<kPath>(ctx, kStreamPositionSource, FormOf(kCount));
  }
};

struct ConvertingVertex {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    SendVertex<kCount>(CurrentContext(), PlainVector<kCount>(v));
  }
};

struct BufferedVertex {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    G2VertexBuffer& staging = *ctx.staging;
    if (staging.vertexCount == staging.vertexCapacity) [[unlikely]] {
      EmitFullBuffer(ctx);
    }
    Vec4& position = staging.positions[staging.vertexCount];
    position = PlainVector<kCount>(v);
    // The record in hand, not the context's handle to it, which the compiler would read again after the store.
    NoteStagedForm(staging, kPositionSource, FormOf(kCount));
    staging.copyVertexProc(ctx, *ctx.current, position);
    ++staging.vertexCount;
  }

  [[gnu::noinline]] static void EmitFullBuffer(GlContext& ctx) {
    G2VertexBuffer& staging = *ctx.staging;
    // Vertices given outside a primitive belong to none.
    if (ctx.validation->BeginMode != BeginState::kInsidePrimitive) {
      staging.vertexCount = 0;
      return;
    }
    (*staging.renderRowProcs)[staging.primitiveMode](ctx);
    (*staging.followUpProcs)[staging.primitiveMode](ctx);
    (*staging.wrapProcs)[staging.primitiveMode][staging.wrapVariant](ctx);
  }
};

template <Path kPath>
void InstallTexCoords(DispatchTable& table) {
  InstallTexCoordFamily<TexCoord<kPath>>(table);
  InstallMultiTexCoordFamily<TexCoord<kPath>>(table);
}

template <Path kPath>
void InstallLesserAttributes(DispatchTable& table) {
  InstallSecondaryColorFamily<SecondaryColor<kPath>>(table);
  InstallTexCoords<kPath>(table);
  InstallWeightFamily<Weights<kPath>>(table);
  InstallVertexStreamFamily<StreamPosition<kPath>>(table);
  InstallNormalStreamFamily<Normal<kPath>>(table);
}

}  // namespace

void CoreInstallCurrentColorEntries(DispatchTable& table) { InstallColorFamily<CurrentColor>(table); }

void CoreInstallCurrentNormalEntries(DispatchTable& table) { InstallNormalFamily<Normal<Path::kCurrent>>(table); }

void CoreInstallCurrentEntries(DispatchTable& table) {
  CoreInstallCurrentColorEntries(table);
  CoreInstallCurrentNormalEntries(table);
  InstallLesserAttributes<Path::kCurrent>(table);
  InstallForms<EdgeFlag<Path::kCurrent>>(table.glEdgeFlag, table.glEdgeFlagv);
}

void CoreInstallConvertingVertexEntries(DispatchTable& table) {
  const std::tuple targets{table.glVertex2fv, table.glVertex3fv, table.glVertex4fv};
  InstallVertexFamily<ConvertingVertex>(table);
  std::tie(table.glVertex2fv, table.glVertex3fv, table.glVertex4fv) = targets;
}

void InstallIndexEntries(DispatchTable& table) { InstallIndexFamily<ColorIndex>(table); }

void CoreInstallStagedColorEntries(DispatchTable& table, StagedColors kind) {
  switch (kind) {
    case StagedColors::kShared: return InstallColorFamily<StagedColor<StagedColors::kShared>>(table);
    case StagedColors::kLit: return InstallColorFamily<StagedColor<StagedColors::kLit>>(table);
    case StagedColors::kPlain: return InstallColorFamily<StagedColor<StagedColors::kPlain>>(table);
  }
}

void CoreInstallStagedNormalEntries(DispatchTable& table) { InstallNormalFamily<Normal<Path::kStaged>>(table); }

void CoreInstallStagedEntries(DispatchTable& table) { InstallLesserAttributes<Path::kStaged>(table); }

void CoreInstallBufferedVertexEntries(DispatchTable& table) { InstallVertexFamily<BufferedVertex>(table); }

void CoreInstallFirstGenerationEntries(DispatchTable& table) {
  InstallTexCoords<Path::kFirstGeneration>(table);
  InstallForms<EdgeFlag<Path::kFirstGeneration>>(table.glEdgeFlag, table.glEdgeFlagv);
}

void CoreTakeCurrentPosition(const GlContext& ctx, SwVertex& vertex) {
  vertex.streamObj = ctx.current->streamPositions[1];
  vertex.weights = ctx.current->weights;
}

void CoreTakeCurrentAttributes(const GlContext& ctx, SwVertex& vertex) {
  const CurrentAttributes& current = *ctx.current;
  std::ranges::copy(current.normals[0], vertex.normal.begin());
  std::ranges::copy(current.normals[1], vertex.streamNormal.begin());
  vertex.frontColor = current.vertexColor;
  if (ctx.colorModeFormat->colorIndex && ctx.IndexAsColor < 1) vertex.frontColor[kRed] = current.colorIndex;
  vertex.frontSecondary = current.vertexSecondaryColor;
  vertex.texCoord = current.texCoords;
  vertex.fogCoord = current.fogCoord;
}

void CoreTakeWindowPosAttributes(const GlContext& ctx, SwVertex& raster) {
  const CurrentAttributes& current = *ctx.current;
  std::ranges::copy(current.normals[0], raster.normal.begin());
  if (ctx.colorModeFormat->colorIndex && ctx.IndexAsColor < 1) {
    raster.frontColor[kRed] = current.colorIndex;
  } else {
    CoreScaleClampColor(ctx, raster.frontColor, current.color.data());
  }
  raster.texCoord = current.texCoords;
  raster.eye[kZ] = raster.fogCoord = current.fogCoord;
}

void CoreTakeInitialRasterAttributes(GlContext& ctx, SwVertex& raster) {
  if (ctx.colorModeFormat->colorIndex) ctx.current->vertexColor[kRed] = ctx.current->colorIndex;
  raster.frontColor = ctx.current->vertexColor;
  raster.texCoord = ctx.current->texCoords;
}

void CoreReadEvaluatedAttributes(const GlContext& ctx, Color& color, Vec3& normal, Vec4& texCoord) {
  color = ctx.current->color;
  normal = ctx.current->normals[0];
  texCoord = ctx.current->texCoords[0];
}

}  // namespace zrv::gl
