/*
 * Stores each vertex of a glBegin and glEnd pair once, already in the form its packet needs.
 * G1FastBegin opens a batch, the FastVertex entries append to it, and a full batch is sent when
 * the next vertex arrives; G1FastEnd sends the rest. The batch lies in the command stream or in
 * its own area, and the other methods tell which by comparing base with the area. The installed
 * entries and the batch's layout must agree, since one writes the words and the other measures
 * them. Parking and staging take over a batch that is still open.
 */
#include "opengl/layers/g1/draw/immediate.h"

#include "opengl/base/current_context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/draw/attributes.h"
#include "opengl/layers/g1/draw/primitive.h"
#include "opengl/layers/g1/draw/vertex_buffer.h"
#include "opengl/layers/g1/validate/validate.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/current_state.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

// A layout is x, y, z and w, and then the normal, the colour, and s, t and q of unit 0, where it has their bits.
constexpr uint32_t kWithColor = 1, kWithNormal = 2, kWithCoordinates = 4, kLayoutCount = 8;

struct Layout {
  uint32_t format = 0;
  uint32_t words = 0;
};

// The index is the sum of the layout bits. Colour with coordinates is 1 + 4 = 5 and takes 4 + 4 +
// 3 = 11 words.
constexpr auto kLayouts = [] {
  std::array<Layout, kLayoutCount> layouts{};
  for (uint32_t bits = 0; bits < kLayoutCount; ++bits) {
    const auto add = [&layout = layouts[bits]](uint32_t slot, uint32_t words) {
      layout = {layout.format | G1FormatBits(slot, words), layout.words + words};
    };
    add(kPositionSource, kWordsOf<Vec4>);
    if (bits & kWithNormal) add(kNormalSource, kWordsOf<Vec3>);
    if (bits & kWithColor) add(kColorSource, kWordsOf<Color>);
    if (bits & kWithCoordinates) add(kTexCoordSource, kWordsOf<Vec3>);
  }
  return layouts;
}();
// The last layout has every bit set and is the longest, so area, loopStart and the carried
// vertices have room for all the others.
static_assert(kLayouts.back().words == G1ImmediateBatch::kMaxVertexWords);

constexpr uint32_t kLongestPacket = kG1DrawHeadWords + kStagingSlots * G1ImmediateBatch::kMaxVertexWords;

G1ImmediateBatch& BatchOf(const GlContext& ctx) { return G1(ctx).draw.immediate; }
uint32_t VertexWords(const G1ImmediateBatch& batch) { return kLayouts[batch.layout].words; }
uint32_t CountOf(const G1ImmediateBatch& batch) { return (batch.write - batch.base) / VertexWords(batch); }

// In the stream the batch lies behind the write position, which stays put until the head of the packet is known.
void OpenBatch(GlContext& ctx) {
  G1ImmediateBatch& batch = BatchOf(ctx);
  const GLenum mode = ctx.staging->primitiveMode;
  // Quads are sent as a fan, which can hold only one of them, so their batch is full after a
  // single quad.
  const uint32_t capacity = mode == GL_QUADS ? PrimitiveCheckTable[mode].fewest : kStagingCapacity;
  batch.write = batch.base = ctx.vertexPathSettings->directImmediateWrites
                                 ? ReservePackets(ctx, kLongestPacket).Position() + kG1DrawHeadWords
                                 : batch.area.data();
  batch.limit = batch.base + capacity * VertexWords(batch);
}

// With write equal to limit, the next vertex takes the slow branch, finds no base and is dropped.
void CloseBatch(G1ImmediateBatch& batch) { batch.write = batch.limit = batch.base = nullptr; }

void G1FlushImmediateVertices(GlContext& ctx, uint32_t count) {
  const G1ImmediateBatch& batch = BatchOf(ctx);
  const uint32_t words = count * VertexWords(batch);
  const bool inStream = batch.base != batch.area.data();

  // In the stream the vertices already stand where they belong: the head goes into the gap before
  // them, and the writer then skips over them. Nothing else may enter the stream between OpenBatch
  // and this point unless the batch has been parked.
  PacketWriter out = inStream ? StreamWriter(ctx) : ReservePackets(ctx, kG1DrawHeadWords + words);
  G1PutDrawHead(out, kLayouts[batch.layout].format, G1PrimitiveOf(ctx.staging->primitiveMode), g1::VertexWalk::kInline,
                count, words);
  if (inStream) {
    out.Skip(words);
  } else {
    out.PutWords({batch.base, words});
  }
}

// Sends a full batch, and begins the next with the vertices that the primitive still needs.
void RestartBatch(GlContext& ctx) {
  G1ImmediateBatch& batch = BatchOf(ctx);
  const GLenum mode = ctx.staging->primitiveMode;
  const PrimitiveShape& shape = PrimitiveCheckTable[mode];
  const uint32_t words = VertexWords(batch);

  // The vertices are set aside because the new batch may begin at the same address as the old one.
  std::array<uint32_t, 2 * G1ImmediateBatch::kMaxVertexWords> carried;
  uint32_t* end = carried.data();
  const bool firstBatch = !std::exchange(G1(ctx).draw.continuesPrimitive, true);
  if (mode == GL_LINE_LOOP) {
    // Only the first batch begins with the start of the loop; later ones begin with a carried
    // vertex.
    if (firstBatch) std::copy_n(batch.base, words, batch.loopStart.begin());
  } else if (shape.anchored) {
    end = std::copy_n(batch.base, words, end);
  }
  // With ten vertices held, an anchored shape with an overlap of 1 carries vertices 0 and 9. The
  // anchor goes first, so it is found at base again next time.
  end = std::copy(batch.write - shape.overlap * words, batch.write, end);

  G1FlushImmediateVertices(ctx, CountOf(batch));
  OpenBatch(ctx);
  batch.write = std::copy(carried.data(), end, batch.write);
}

// False outside a primitive.
[[gnu::noinline]] bool MakeRoomForVertex(GlContext& ctx) {
  if (BatchOf(ctx).base == nullptr) return false;
  RestartBatch(ctx);
  return true;
}

template <uint32_t kLayout>
struct FastVertex {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    G1ImmediateBatch& batch = BatchOf(ctx);
    if (batch.write == batch.limit) [[unlikely]] {
      if (!MakeRoomForVertex(ctx)) return;
    }
    // The position is read only after room has been made, because a restart moves write.
    uint32_t* position = batch.write;
    batch.write += kLayouts[kLayout].words;

    const CurrentAttributes& current = *ctx.current;
    PacketWriter out(position);
    out.Put(PlainVector<kCount>(v));
    if constexpr ((kLayout & kWithNormal) != 0) out.Put(current.normals[0]);
    if constexpr ((kLayout & kWithColor) != 0) out.Put(current.color);
    if constexpr ((kLayout & kWithCoordinates) != 0) {
      // The third coordinate, r, is left out, so StageVertex has to put a zero in its place.
      out.Put(current.texCoords[0][kX], current.texCoords[0][kY], current.texCoords[0][kW]);
    }
  }
};

// There is no telling the engine later that a vertex has come with a q other than 1.
void RequireOutputQ(GlContext& ctx) {
  uint32_t& sizeCode = ctx.staging->descriptors[kTexCoordSource].changeWord;
  // The exchange stands first so that the change flag is cleared on both outcomes. The format is
  // left alone only if nothing changed and q is already announced.
  if (!std::exchange(ctx.staging->G1TexFormatChanged, false) && (sizeCode & kLongFormSeen)) return;
  sizeCode |= kLongFormSeen;
  G1EmitTclOutputFormat(ctx);
}

// The copy goes to write without moving it, so the caller must count one vertex more: a loop of
// five is sent as a strip of six. A full batch has write at limit, so the storage needs a slot
// beyond the capacity.
void G1CloseImmediateLineLoop(GlContext& ctx) {
  G1ImmediateBatch& batch = BatchOf(ctx);
  const uint32_t* start = G1(ctx).draw.continuesPrimitive ? batch.loopStart.data() : batch.base;
  std::copy_n(start, VertexWords(batch), batch.write);
}

// The words are taken in the order in which FastVertex puts them; a change to one has to be made
// in the other.
void StageVertex(GlContext& ctx, uint32_t slot, const uint32_t* words) {
  const auto take = [&]<typename T>(T) { return LoadUnaligned<T>(std::exchange(words, words + kWordsOf<T>)); };
  const uint32_t layout = BatchOf(ctx).layout;
  VertexStaging& staging = *Hw(ctx).staging;

  ctx.staging->positions[slot] = take(Vec4{});
  if (layout & kWithNormal) std::ranges::copy(take(Vec3{}), staging.normals[slot].begin());
  if (layout & kWithColor) staging.colors[slot] = take(Color{});
  if (layout & kWithCoordinates) {
    const auto [s, t, q] = take(Vec3{});
    staging.coordinates[0][slot] = {s, t, 0.0f, q};
  }
}

}  // namespace

uint32_t G1SelectImmediateVertexFormat(const GlContext& ctx) {
  const G1VertexNeeds needs(ctx);
  return (needs.color ? kWithColor : 0) | (needs.normal ? kWithNormal : 0) |
         (G1(ctx).derived.texGen.anyCoordinates ? kWithCoordinates : 0);
}

// Turns the layout number, which must be below kLayoutCount, into the entries compiled for it.
void G1InstallVertexEntryPoints(DispatchTable& table, uint32_t layout) {
  constexpr auto kInstallers = []<uint32_t... kLayout>(std::integer_sequence<uint32_t, kLayout...>) {
    return std::array{&InstallVertexFamily<FastVertex<kLayout>>...};
  }
  (std::make_integer_sequence<uint32_t, kLayoutCount>());
  kInstallers[layout](table);
}

void G1FastBegin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (!G1OpenPrimitive(ctx, mode)) return;
  // This comes before OpenBatch, since anything emitted later would land on the space reserved for
  // the vertices.
  if (BatchOf(ctx).layout & kWithCoordinates) RequireOutputQ(ctx);
  OpenBatch(ctx);
}

void G1FastEnd() {
  GlContext& ctx = CurrentContext();
  if (!IsInsidePrimitive(ctx)) return IcdSetGlError(GL_INVALID_OPERATION);

  G1ImmediateBatch& batch = BatchOf(ctx);
  const GLenum mode = ctx.staging->primitiveMode;
  if (const uint32_t count = HwWholePrimitives(mode, CountOf(batch)); count > 0) {
    const bool loop = mode == GL_LINE_LOOP;
    if (loop) G1CloseImmediateLineLoop(ctx);
    G1FlushImmediateVertices(ctx, count + loop);
  }
  // The batch is closed even when too few vertices came to send anything.
  CloseBatch(batch);
  G1ClosePrimitive(ctx);
  if (ctx.colorEnables->Has(ColorEnable::kColorMaterial)) ctx.vertexProcs->ColorProc(ctx);
}

void G1StageImmediateVertices(GlContext& ctx) {
  G1ImmediateBatch& batch = BatchOf(ctx);
  ctx.staging->vertexCount = CountOf(batch);
  for (uint32_t i = 0; i < ctx.staging->vertexCount; ++i) StageVertex(ctx, i, batch.base + i * VertexWords(batch));
  // This slot is filled in every mode, but means something only for a loop that has outgrown its
  // first batch.
  StageVertex(ctx, kLoopStartSlot, batch.loopStart.data());
  CloseBatch(batch);
}

// Frees the stream for other packets in the middle of a primitive; the flush will then find base
// in the area and copy the vertices back.
void G1ParkImmediateVertices(GlContext& ctx) {
  G1ImmediateBatch& batch = BatchOf(ctx);
  uint32_t* const area = batch.area.data();
  if (batch.base == nullptr || batch.base == area) return;
  // The limit is moved while base still points into the stream, as the capacity is measured from
  // it.
  batch.limit = area + (batch.limit - batch.base);
  batch.write = std::copy(batch.base, batch.write, area);
  batch.base = area;
}

}  // namespace zrv::gl
