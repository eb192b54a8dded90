// Texture uploads and names.
#include <cstring>
#include <vector>

#include "bench/harness.h"

namespace zrv::bench {
namespace {

constexpr int kSide = 1024;

template <sim::Generation Board>
void TimeUpload(benchmark::State& state) {
  const Session session(Path::kHardware, Board);
  const std::vector<uint32_t> image(kSide * kSide, 0x80402010);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  Time(state, [&] { glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, image.data()); });
}

void TimeCopy(benchmark::State& state) {
  const std::vector<uint32_t> image(kSide * kSide, 0x80402010);
  std::vector<uint32_t> copy(image.size());
  Time(state,
       [&] { benchmark::DoNotOptimize(std::memcpy(copy.data(), image.data(), image.size() * sizeof image[0])); });
}

const Row upload("upload", 1.2, TimeUpload<sim::Generation::kG1>, TimeCopy);
// The third generation keeps textures tiled in video memory: the upload places each texel at its tiled address.
const Row uploadG3("g3 upload", 1.2, TimeUpload<sim::Generation::kG3>, TimeCopy);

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

}  // namespace
}  // namespace zrv::bench
