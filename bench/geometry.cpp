// The ways in which vertices reach the hardware.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gldrv.h>

#include <utility>

#include "bench/harness.h"

namespace zrv::bench {
namespace {

using Vector = std::array<float, 3>;

// Square cells over the whole window, two triangles each.
struct Grid {
  explicit Grid(int columns, int rows) {
    for (int y = 0; y <= rows; ++y) {
      for (int x = 0; x <= columns; ++x) {
        positions.push_back({1.0f * x * Session::kSize / columns, 1.0f * y * Session::kSize / rows, 0});
        normals.push_back({0.001f * x, 0.001f * y, 1});
        if (x == columns || y == rows) continue;
        for (int corner : {0, 1, columns + 2, 0, columns + 2, columns + 1})
          indices.push_back(y * (columns + 1) + x + corner);
      }
    }
  }

  template <typename Normal, typename Vertex>
  void Visit(Normal normal, Vertex vertex) const {
    for (GLushort i : indices) {
      normal(normals[i].data());
      vertex(positions[i].data());
    }
  }

  void Draw() const {
    glBegin(GL_TRIANGLES);
    Visit(glNormal3fv, glVertex3fv);
    glEnd();
  }

  std::vector<Vector> positions;
  std::vector<Vector> normals;
  std::vector<GLushort> indices;
};

// 20,000 triangles, or 60,000 indices.
const Grid grid(100, 100);

// The simulated card rasterises what it is sent on the host. Its time is taken out, but a full window of its
// fragments would also crowd the driver's data out of the caches, which a real card's would not; so it draws one pixel.
void TimeLit(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& work,
             sim::Generation generation = sim::Generation::kG1, Recorder recorder = Recorder::kOn) {
  const Session session(Path::kHardware, generation, recorder);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  prepare();
  Time(state, [&] {
    work();
    glFlush();
  });
}

void TimeImmediate(benchmark::State& state) {
  TimeLit(
      state, [] {}, [] { grid.Draw(); });
}

// ---- dispatch ----

constexpr int kCalls = 1'000'000;
std::array<float, 4> storedColour;

void StoreColour(float r, float g, float b, float a) { storedColour = {r, g, b, a}; }

// The compiler must not see through the pointer, on either side.
template <typename Function>
Function* Opaque(Function* function) {
  benchmark::DoNotOptimize(function);
  return function;
}

void CallRepeatedly(benchmark::State& state, void (*colour)(float, float, float, float)) {
  Time(state, [colour] {
    for (int i = 0; i < kCalls; ++i) colour(0.1f, 0.2f, 0.3f, 1);
  });
}

const Row dispatch(
    "dispatch", 2,
    [](benchmark::State& state) {
      const Session session(Path::kHardware);
      CallRepeatedly(state, Opaque(glColor4f));
    },
    [](benchmark::State& state) {
      CallRepeatedly(state, Opaque(StoreColour));
      benchmark::DoNotOptimize(storedColour);
    });

// ---- call ----

// Both sides go through the system library's stub. On the reference side its table leads to an entry that only
// stores, which is the least that any driver could do, so the ratio is what the driver adds to a call.
void CallThroughStoringTable(benchmark::State& state, sim::Generation generation = sim::Generation::kG1) {
  const Session session(Path::kHardware, generation);
  GLDISPATCHTABLE table{};
  table.glColor4f = StoreColour;
  const void* const driverTable = std::exchange(NtCurrentTeb()->glTable, &table);
  CallRepeatedly(state, Opaque(glColor4f));
  NtCurrentTeb()->glTable = driverTable;
  benchmark::DoNotOptimize(storedColour);
}

void CallOnBoard(benchmark::State& state, sim::Generation generation) {
  const Session session(Path::kHardware, generation);
  CallRepeatedly(state, Opaque(glColor4f));
}

Row CallRow(const char* name, sim::Generation generation) {
  return Row(
      name, 1.1, [generation](benchmark::State& state) { CallOnBoard(state, generation); },
      [generation](benchmark::State& state) { CallThroughStoringTable(state, generation); });
}

const Row call = CallRow("call", sim::Generation::kG1);
const Row g3Call = CallRow("g3 call", sim::Generation::kG3);

// The second generation's colour entry writes its register packet into the command buffer at once: the least that it
// could do is an entry that appends the header and the four floats to a buffer, begun again whenever it is full.
constexpr uint32_t kSecondColourHeader = 0x00030910;
std::array<uint32_t, 16384> colourPackets;
uint32_t* colourPacketsEnd = colourPackets.data();

void AppendColourPacket(float r, float g, float b, float a) {
  if (colourPacketsEnd + 5 > colourPackets.data() + colourPackets.size()) colourPacketsEnd = colourPackets.data();
  colourPacketsEnd[0] = kSecondColourHeader;
  const float values[] = {r, g, b, a};
  std::memcpy(colourPacketsEnd + 1, values, sizeof values);
  colourPacketsEnd += 5;
}

const Row g2Call(
    "g2 call", 1.1, [](benchmark::State& state) { CallOnBoard(state, sim::Generation::kG2); },
    [](benchmark::State& state) {
      const Session session(Path::kHardware, sim::Generation::kG2);
      GLDISPATCHTABLE table{};
      table.glColor4f = AppendColourPacket;
      const void* const driverTable = std::exchange(NtCurrentTeb()->glTable, &table);
      CallRepeatedly(state, Opaque(glColor4f));
      NtCurrentTeb()->glTable = driverTable;
      benchmark::DoNotOptimize(colourPackets.data());
    });

// ---- immediate ----

std::vector<float> stream(grid.indices.size() * 6);
float* streamEnd;

void Append(const float* values) { streamEnd = std::copy_n(values, 3, streamEnd); }

const Row immediate("immediate", 3, TimeImmediate, [](benchmark::State& state) {
  Time(state, [] {
    streamEnd = stream.data();
    grid.Visit(Opaque(Append), Opaque(Append));
  });
});

// ---- elements ----

void PointAtGrid() {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, grid.positions.data());
  glNormalPointer(GL_FLOAT, 0, grid.normals.data());
}

// A draw must fit into one command buffer to take the fast path; larger ones are split or go vertex by vertex, as a
// program that cares for speed knows. So the grid goes a row of cells at a time, as 100 draws of 600 vertices.
constexpr GLsizei kRowVertices = 600;

void DrawGridElements() {
  for (size_t start = 0; start < grid.indices.size(); start += kRowVertices)
    glDrawElements(GL_TRIANGLES, kRowVertices, GL_UNSIGNED_SHORT, grid.indices.data() + start);
}

const Row elements(
    "elements", 1.2, [](benchmark::State& state) { TimeLit(state, PointAtGrid, DrawGridElements); },
    [](benchmark::State& state) {
      std::vector<std::array<Vector, 2>> gathered(grid.indices.size());
      Time(state, [&] {
        std::ranges::transform(grid.indices, gathered.begin(), [](GLushort i) {
          return std::array{grid.positions[i], grid.normals[i]};
        });
        benchmark::DoNotOptimize(gathered.data());
      });
    });

// ---- list and compile ----

void Compile(GLuint list, int grids) {
  glNewList(list, GL_COMPILE);
  for (int i = 0; i < grids; ++i) grid.Draw();
  glEndList();
}

const Row list(
    "list", 1,
    [](benchmark::State& state) {
      TimeLit(
          state, [] { Compile(1, 1); }, [] { glCallList(1); });
    },
    TimeImmediate);

template <int Lists, int GridsEach>
void TimeCompiling(benchmark::State& state, sim::Generation generation) {
  TimeLit(
      state, [] {},
      [] {
        for (int i = 1; i <= Lists; ++i) Compile(i, GridsEach);
        glDeleteLists(1, Lists);
      },
      generation);
}

// One list of 200,000 triangles against ten of 20,000: a list's cost must grow with what it holds, no faster.
Row CompileRow(const char* name, sim::Generation generation) {
  return Row(
      name, 1.5, [generation](benchmark::State& state) { TimeCompiling<1, 10>(state, generation); },
      [generation](benchmark::State& state) { TimeCompiling<10, 1>(state, generation); });
}

const Row compile = CompileRow("compile", sim::Generation::kG1);
const Row g2Compile = CompileRow("g2 compile", sim::Generation::kG2);
const Row g3Compile = CompileRow("g3 compile", sim::Generation::kG3);

// The second generation's engine fetches a list's vertices from its video buffer: a frame replayed costs the driver
// a few packets, against the frame's every vertex in immediate mode.
const Row listG2(
    "list g2", 0.1,
    [](benchmark::State& state) {
      TimeLit(
          state, [] { Compile(1, 1); }, [] { glCallList(1); }, sim::Generation::kG2);
    },
    [](benchmark::State& state) {
      TimeLit(
          state, [] {}, [] { grid.Draw(); }, sim::Generation::kG2);
    });

// The third generation's engine fetches a listed block's vertices from video memory and transforms them itself.
const Row listG3(
    "list g3", 0.1,
    [](benchmark::State& state) {
      TimeLit(
          state, [] { Compile(1, 1); }, [] { glCallList(1); }, sim::Generation::kG3);
    },
    [](benchmark::State& state) {
      TimeLit(
          state, [] {}, [] { grid.Draw(); }, sim::Generation::kG3);
    });

// ---- replay ----

// The same frame every time: after two frames of the same size the third is recorded, and from then on each is
// replayed from video memory. The reference draws the same frames, clear and finish included, with the recorder off.
void DrawFrame() {
  glClear(GL_COLOR_BUFFER_BIT);
  grid.Draw();
  glFinish();
}

// The program's own loop over the grid and the system library's stubs are not the driver's time: each side counts what
// a frame takes beyond the same calls made through the stubs to entries that do nothing.
void DrawFrameToEmptyEntries() {
  GLDISPATCHTABLE table{};
  table.glClear = [](GLbitfield) {};
  table.glBegin = [](GLenum) {};
  table.glEnd = [] {};
  table.glNormal3fv = [](const GLfloat*) {};
  table.glVertex3fv = [](const GLfloat*) {};
  table.glFinish = [] {};
  const void* const driverTable = std::exchange(NtCurrentTeb()->glTable, &table);
  DrawFrame();
  NtCurrentTeb()->glTable = driverTable;
}

void TimeFrames(benchmark::State& state, sim::Generation generation, Recorder recorder, int framesBefore) {
  const Session session(Path::kHardware, generation, recorder);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  for (int frame = 0; frame < framesBefore; ++frame) DrawFrame();
  TimeBeyond(state, DrawFrame, DrawFrameToEmptyEntries);
}

void TimeReplay(benchmark::State& state, sim::Generation generation) {
  TimeFrames(state, generation, Recorder::kOn, 4);
}

void TimeUnrecorded(benchmark::State& state, sim::Generation generation) {
  TimeFrames(state, generation, Recorder::kOff, 0);
}

// On the second generation.
const Row replay(
    "replay", 0.1, [](benchmark::State& state) { TimeReplay(state, sim::Generation::kG2); },
    [](benchmark::State& state) { TimeUnrecorded(state, sim::Generation::kG2); });

// The same on the third generation, whose engine transforms the recorded frame as it does the immediate one.
const Row g3Replay(
    "g3 replay", 0.1, [](benchmark::State& state) { TimeReplay(state, sim::Generation::kG3); },
    [](benchmark::State& state) { TimeUnrecorded(state, sim::Generation::kG3); });

// ---- the second generation ----

// The same lit grid on a board whose vertex engine transforms, written straight into the stream.
constexpr sim::Generation kSecond = sim::Generation::kG2;

// On this board every command and every indexed vertex is sent as register packets, a header before each normal and
// position: the references write those headers too, since they are as much the driver's work as the floats.
constexpr uint32_t kSecondNormalHeader = 0x000208C4, kSecondPositionHeader = 0x00020924;
constexpr size_t kSecondVertexWords = 8;

std::vector<uint32_t> packets(grid.indices.size() * kSecondVertexWords);
uint32_t* packetsEnd;

template <uint32_t kHeader>
void AppendPacket(const float* values) {
  packetsEnd[0] = kHeader;
  std::memcpy(packetsEnd + 1, values, 3 * sizeof(float));
  packetsEnd += 4;
}

// The reference's commands go through the system library's stubs, as the driver's do, to a table whose entries only
// append their packets, with the board's headers: the ratio is what the driver adds to each command.
template <uint32_t kNormal, uint32_t kPosition>
void AppendThroughStubs(benchmark::State& state, sim::Generation generation) {
  const Session session(Path::kHardware, generation);
  GLDISPATCHTABLE table{};
  table.glBegin = [](GLenum) {};
  table.glEnd = [] {};
  table.glNormal3fv = AppendPacket<kNormal>;
  table.glVertex3fv = AppendPacket<kPosition>;
  const void* const driverTable = std::exchange(NtCurrentTeb()->glTable, &table);
  Time(state, [] {
    packetsEnd = packets.data();
    grid.Draw();
  });
  NtCurrentTeb()->glTable = driverTable;
  benchmark::DoNotOptimize(packets.data());
}

void TimeImmediateOn(benchmark::State& state, sim::Generation generation) {
  TimeLit(
      state, [] {}, [] { grid.Draw(); }, generation);
}

// The immediate row's triangles on a board whose entries write each command as a register packet.
template <uint32_t kNormal, uint32_t kPosition>
Row ImmediatePacketsRow(const char* name, sim::Generation generation) {
  return Row(
      name, 1.5, [generation](benchmark::State& state) { TimeImmediateOn(state, generation); },
      [generation](benchmark::State& state) { AppendThroughStubs<kNormal, kPosition>(state, generation); });
}

// The reference gathers the indexed vertices behind their headers, as the emitter must.
void GatherPackets(benchmark::State& state) {
  std::vector<uint32_t> words(grid.indices.size() * kSecondVertexWords);
  Time(state, [&] {
    uint32_t* out = words.data();
    for (GLushort i : grid.indices) {
      out[0] = kSecondNormalHeader;
      std::memcpy(out + 1, grid.normals[i].data(), sizeof(Vector));
      out[4] = kSecondPositionHeader;
      std::memcpy(out + 5, grid.positions[i].data(), sizeof(Vector));
      out += kSecondVertexWords;
    }
    benchmark::DoNotOptimize(words.data());
  });
}

const Row g2Immediate = ImmediatePacketsRow<kSecondNormalHeader, kSecondPositionHeader>("g2 immediate", kSecond);

const Row g2Elements(
    "g2 elements", 1.5, [](benchmark::State& state) { TimeLit(state, PointAtGrid, DrawGridElements, kSecond); },
    GatherPackets);

// The triangles of the grid one after another, for the array fast path of positions and normals, a row at a time.
struct Unrolled {
  Unrolled() {
    for (GLushort i : grid.indices) {
      positions.push_back(grid.positions[i]);
      normals.push_back(grid.normals[i]);
    }
  }
  std::vector<Vector> positions;
  std::vector<Vector> normals;
};
const Unrolled unrolled;

void PointAtUnrolled() {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, unrolled.positions.data());
  glNormalPointer(GL_FLOAT, 0, unrolled.normals.data());
}

void DrawUnrolledRows() {
  const auto vertices = static_cast<GLsizei>(unrolled.positions.size());
  for (GLsizei first = 0; first < vertices; first += kRowVertices) glDrawArrays(GL_TRIANGLES, first, kRowVertices);
}

// The reference interleaves the two arrays into one buffer, which is the least that sending them takes.
void Interleave(benchmark::State& state) {
  std::vector<std::array<Vector, 2>> interleaved(unrolled.positions.size());
  Time(state, [&] {
    for (size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = {unrolled.normals[i], unrolled.positions[i]};
    benchmark::DoNotOptimize(interleaved.data());
  });
}

Row ArraysRow(const char* name, double target, sim::Generation generation) {
  return Row(
      name, target,
      [generation](benchmark::State& state) { TimeLit(state, PointAtUnrolled, DrawUnrolledRows, generation); },
      Interleave);
}

// The first generation's board takes the same positions and normals at the elements row's target.
const Row arrays = ArraysRow("arrays", 1.2, sim::Generation::kG1);
const Row g2Arrays = ArraysRow("g2 arrays", 1.5, kSecond);

// ---- the third generation ----

// The lit grid with a colour for each vertex, on the board whose fast paths copy each vertex's normal, colour and
// position straight from the arrays into register packets. The reference is the gather loop that writes those same
// words, headers and all, into one buffer: the least that sending the vertices takes.
constexpr sim::Generation kThird = sim::Generation::kG3;
constexpr uint32_t kNormalHeader = 0x000208C4, kColourHeader = 0x00000927, kPositionHeader = 0x00020928;
constexpr size_t kVertexWords = 10;

std::vector<uint32_t> ColoursOf(size_t count) {
  std::vector<uint32_t> colours(count);
  for (size_t i = 0; i < count; ++i) colours[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  return colours;
}
const std::vector<uint32_t> gridColours = ColoursOf(grid.positions.size());
const std::vector<uint32_t> unrolledColours = ColoursOf(unrolled.positions.size());

void UseColourArray(const std::vector<uint32_t>& colours) {
  glEnable(GL_COLOR_MATERIAL);
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
}

// Words of one vertex as the fast paths write them: normal, colour, position.
uint32_t* PutVertex(uint32_t* out, const Vector& normal, uint32_t colour, const Vector& position) {
  out[0] = kNormalHeader;
  std::memcpy(out + 1, normal.data(), sizeof normal);
  out[4] = kColourHeader;
  out[5] = colour;
  out[6] = kPositionHeader;
  std::memcpy(out + 7, position.data(), sizeof position);
  return out + kVertexWords;
}

const Row g3Elements(
    "g3 elements", 1.2,
    [](benchmark::State& state) {
      TimeLit(
          state,
          [] {
            PointAtGrid();
            UseColourArray(gridColours);
          },
          DrawGridElements, kThird);
    },
    [](benchmark::State& state) {
      std::vector<uint32_t> words(grid.indices.size() * kVertexWords);
      Time(state, [&] {
        uint32_t* out = words.data();
        for (GLushort i : grid.indices) out = PutVertex(out, grid.normals[i], gridColours[i], grid.positions[i]);
        benchmark::DoNotOptimize(words.data());
      });
    });

const Row g3Arrays(
    "g3 arrays", 1.2,
    [](benchmark::State& state) {
      TimeLit(
          state,
          [] {
            PointAtUnrolled();
            UseColourArray(unrolledColours);
          },
          DrawUnrolledRows, kThird);
    },
    [](benchmark::State& state) {
      std::vector<uint32_t> words(unrolled.positions.size() * kVertexWords);
      Time(state, [&] {
        uint32_t* out = words.data();
        for (size_t i = 0; i < unrolled.positions.size(); ++i)
          out = PutVertex(out, unrolled.normals[i], unrolledColours[i], unrolled.positions[i]);
        benchmark::DoNotOptimize(words.data());
      });
    });

// The immediate row's triangles on the third generation, whose entries write each normal and position behind its
// header: the row that the fourth generation's immediate mode is held against.
const Row g3Immediate = ImmediatePacketsRow<kNormalHeader, kPositionHeader>("g3 immediate", kThird);

// ---- the fourth generation ----

// The rows of the boards before it, on the fourth generation's board, against the same floors: its entries write
// register packets as the second generation's do, so its references are the second generation's.
constexpr sim::Generation kFourth = sim::Generation::kG4;

const Row g4Call = CallRow("g4 call", kFourth);

const Row g4Immediate = ImmediatePacketsRow<kSecondNormalHeader, kSecondPositionHeader>("g4 immediate", kFourth);

const Row g4Elements(
    "g4 elements", 1.5, [](benchmark::State& state) { TimeLit(state, PointAtGrid, DrawGridElements, kFourth); },
    GatherPackets);

const Row g4Arrays = ArraysRow("g4 arrays", 1.5, kFourth);

// A list may cost no more to replay than its commands cost when made one by one.
const Row g4List(
    "g4 list", 1,
    [](benchmark::State& state) {
      TimeLit(
          state, [] { Compile(1, 1); }, [] { glCallList(1); }, kFourth);
    },
    [](benchmark::State& state) { TimeImmediateOn(state, kFourth); });

const Row g4Compile = CompileRow("g4 compile", kFourth);

}  // namespace
}  // namespace zrv::bench
