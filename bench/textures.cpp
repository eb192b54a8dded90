// Texture uploads and names.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gldrv.h>

#include <utility>

#include "bench/harness.h"

namespace zrv::bench {
namespace {

using sim::Generation;

// Each piece of work moves at least this many bytes, so that a small image's upload is timed over many calls, from
// the caches as a program that updates a small texture every frame finds them.
constexpr size_t kLeastBytes = size_t{4} << 20;

template <int kSide>
constexpr int kUploads = static_cast<int>(std::max<size_t>(1, kLeastBytes / (size_t{4} * kSide * kSide)));

constexpr size_t kPage = 4096;

// A program's image, on both sides of a row at the same place: 16 bytes into a page, where the heap puts a block of
// pages of its own. Where an image of a few pages lies depends on what the heap held before, and the host's copy
// from it runs at up to half speed when its destination lies a little above it within their pages.
template <int kSide>
class Image {
 public:
  static constexpr size_t kBytes = size_t{4} * kSide * kSide;
  static constexpr size_t kPlace = 16;

  Image() : block_(std::aligned_alloc(kPage, kBytes + kPage), std::free) {
    std::fill_n(data(), size_t{kSide} * kSide, 0x80402010u);
  }
  uint32_t* data() const { return reinterpret_cast<uint32_t*>(static_cast<std::byte*>(block_.get()) + kPlace); }

 private:
  std::unique_ptr<void, decltype(&std::free)> block_;
};

template <Generation kBoard, int kSide>
void TimeUpload(benchmark::State& state) {
  const Session session(Path::kHardware, kBoard);
  const Image<kSide> image;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  Time(state, [&] {
    for (int i = 0; i < kUploads<kSide>; ++i)
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  });
}

// The copy lands at the start of a page, where the driver puts a level image.
template <int kSide>
void TimeCopy(benchmark::State& state) {
  const Image<kSide> image;
  constexpr size_t kBytes = Image<kSide>::kBytes;
  const std::unique_ptr<void, decltype(&std::free)> copy(std::aligned_alloc(kPage, kBytes), std::free);
  Time(state, [&] {
    for (int i = 0; i < kUploads<kSide>; ++i) benchmark::DoNotOptimize(std::memcpy(copy.get(), image.data(), kBytes));
  });
}

// The third generation keeps textures tiled in video memory: its upload places each texel at its tiled address.
template <Generation kBoard, int kSide>
Row UploadRow(const char* name) {
  return Row(name, 1.3, TimeUpload<kBoard, kSide>, TimeCopy<kSide>);
}

const Row uploads[] = {
    UploadRow<Generation::kG1, 64>("g1 upload 64"),     UploadRow<Generation::kG1, 256>("g1 upload 256"),
    UploadRow<Generation::kG1, 1024>("g1 upload 1024"), UploadRow<Generation::kG1, 2048>("g1 upload 2048"),
    UploadRow<Generation::kG2, 64>("g2 upload 64"),     UploadRow<Generation::kG2, 256>("g2 upload 256"),
    UploadRow<Generation::kG2, 1024>("g2 upload 1024"), UploadRow<Generation::kG2, 2048>("g2 upload 2048"),
    UploadRow<Generation::kG3, 64>("g3 upload 64"),     UploadRow<Generation::kG3, 256>("g3 upload 256"),
    UploadRow<Generation::kG3, 1024>("g3 upload 1024"), UploadRow<Generation::kG3, 2048>("g3 upload 2048"),
    UploadRow<Generation::kG4, 64>("g4 upload 64"),     UploadRow<Generation::kG4, 256>("g4 upload 256"),
    UploadRow<Generation::kG4, 1024>("g4 upload 1024"), UploadRow<Generation::kG4, 2048>("g4 upload 2048"),
};

template <int Count>
void BindAmong(benchmark::State& state) {
  const Session session(Path::kHardware);
  std::vector<GLuint> names(Count);
  glGenTextures(Count, names.data());
  for (GLuint name : names) glBindTexture(GL_TEXTURE_2D, name);
  Time(state, [&] {
    for (int i = 0; i < 10'000; ++i) glBindTexture(GL_TEXTURE_2D, names[i % 2 == 0 ? Count / 5 : Count - Count / 5]);
  });
}

const Row names("names", 2, BindAmong<100'000>, BindAmong<100>);

// ---- name generation ----

constexpr GLsizei kNewNames = 1000;

// The least that a driver could do for these calls: the same calls through the system library's stubs, to entries
// that take the lowest free names from a set of bits and give them back.
std::vector<bool> taken(kNewNames + 1);

void TakeNames(GLsizei count, GLuint* names) {
  GLuint next = 1;
  for (GLsizei i = 0; i < count; ++i) {
    while (taken[next]) ++next;
    taken[next] = true;
    names[i] = next;
  }
}

void GiveNamesBack(GLsizei count, const GLuint* names) {
  for (GLsizei i = 0; i < count; ++i) taken[names[i]] = false;
}

void GenerateAndDelete(std::vector<GLuint>& names) {
  glGenTextures(kNewNames, names.data());
  glDeleteTextures(kNewNames, names.data());
}

template <Generation kBoard>
void TimeNames(benchmark::State& state) {
  const Session session(Path::kHardware, kBoard);
  std::vector<GLuint> names(kNewNames);
  Time(state, [&] { GenerateAndDelete(names); });
}

template <Generation kBoard>
void TimeNamesInBits(benchmark::State& state) {
  const Session session(Path::kHardware, kBoard);
  GLDISPATCHTABLE table{};
  table.glGenTextures = TakeNames;
  table.glDeleteTextures = GiveNamesBack;
  const void* const driverTable = std::exchange(NtCurrentTeb()->glTable, &table);
  std::vector<GLuint> names(kNewNames);
  Time(state, [&] { GenerateAndDelete(names); });
  NtCurrentTeb()->glTable = driverTable;
}

// A texture's name is kept in the table that contexts share, under its lock, and found again by its hash: about three
// times the work of a bit set and cleared.
template <Generation kBoard>
Row NamesRow(const char* name) {
  return Row(name, 3, TimeNames<kBoard>, TimeNamesInBits<kBoard>);
}

const Row generatedNames[] = {NamesRow<Generation::kG1>("g1 new names"), NamesRow<Generation::kG2>("g2 new names"),
                              NamesRow<Generation::kG3>("g3 new names"), NamesRow<Generation::kG4>("g4 new names")};

}  // namespace
}  // namespace zrv::bench
