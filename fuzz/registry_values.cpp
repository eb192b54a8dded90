// Values in the registry that the OpenGL driver reads for each context it makes. The target first makes a context
// and draws, noting every value that is asked for; each input then gives some of those values a type and data of its
// choice, makes a fresh context on the board of the generation that its first byte names and draws with it, and puts
// the registry back. A driver may refuse a value; it must not misread one.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/board.h"
#include "fuzz/fuzz_input.h"

using namespace zrv;

namespace {

using ValuePlace = std::pair<std::string, std::string>;

constexpr uint32_t kTypes[] = {REG_DWORD, REG_SZ, REG_BINARY, REG_MULTI_SZ, REG_EXPAND_SZ, REG_NONE};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const sim::Generation generation = fuzz::GenerationOf(data[0]);
  if (!fuzz::UseBoard(generation)) return 0;
  static std::map<sim::Generation, std::vector<ValuePlace>> placesOf;
  if (!placesOf.contains(generation)) {
    sim::Registry& registry = fuzz::BoardMachine().registry();
    std::set<ValuePlace> read;
    registry.NoteReads(
        [&read](std::string_view path, std::string_view name) { read.emplace(std::string(path), std::string(name)); });
    fuzz::UseBoard(generation);
    fuzz::DrawSomething();
    registry.NoteReads({});
    placesOf[generation] = {read.begin(), read.end()};
  }
  const std::vector<ValuePlace>& places = placesOf[generation];
  if (places.empty()) return 0;

  sim::Registry& registry = fuzz::BoardMachine().registry();
  std::map<ValuePlace, std::optional<sim::RegistryValue>> before;
  fuzz::FuzzInput input(data + 1, size - 1);
  while (!input.empty()) {
    const ValuePlace& place = places[input.Below(static_cast<uint32_t>(places.size()))];
    const uint8_t typeChoice = input.Take<uint8_t>();
    const uint32_t type = typeChoice < 0xF0 ? kTypes[typeChoice % std::size(kTypes)] : input.Take<uint32_t>();
    // A double word mostly has its four bytes; now and then it, like any other value, has any length.
    const uint8_t lengthChoice = input.Take<uint8_t>();
    const size_t length = lengthChoice < 0xC0 && type == REG_DWORD ? 4 : lengthChoice % 40;
    std::vector<uint8_t> bytes = input.Bytes(length);
    bytes.resize(length);
    if (!before.contains(place)) before[place] = registry.Get(place.first, place.second);
    registry.Set(place.first, place.second, {type, std::move(bytes)});
  }
  fuzz::UseBoard(generation);
  fuzz::DrawSomething();
  for (const auto& [place, value] : before) {
    if (value) {
      registry.Set(place.first, place.second, *value);
    } else {
      registry.Remove(place.first, place.second);
    }
  }
  return 0;
}
