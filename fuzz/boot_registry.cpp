// Registry values that the miniport and the display driver read as the machine boots, up to the first mode set. For
// each board of fuzz/boards.h, a first boot notes every value that is asked for and keeps the registry that it leaves,
// as a restart would find it; each input, on the board that its first byte names, then gives some of those values a
// type and data of its choice and boots a machine from that registry. A driver may refuse a value, and the boot with
// it; it must not misread one, and a sanitizer report or a fault that the machine records is a finding.
//
// The values are read only at boot, so each input boots a machine of its own, and each boot must find the drivers'
// globals as loading left them. The drivers are loaded once, and every boot runs in a child process forked from this
// one, whose drivers no boot has touched; the child hands back what the engine counted in it, since the engine reads
// its counters here, in the drivers' modules among them, which therefore stay loaded for the whole run.
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/boards.h"
#include "fuzz/fuzz_input.h"
#include "platform/machine/boot_refused.h"
#include "platform/machine/loaded_drivers.h"
#include "platform/machine/machine.h"
#include "platform/machine/module.h"

using namespace zrv;

namespace {

using ValuePlace = std::pair<std::string, std::string>;

constexpr uint32_t kTypes[] = {REG_DWORD, REG_SZ, REG_BINARY, REG_MULTI_SZ, REG_EXPAND_SZ, REG_NONE};

struct Learned {
  std::vector<ValuePlace> places;
  sim::RegistryContents registry;
};

// What a child hands back, as bytes: lengths and numbers as 32-bit words.
class Writer {
 public:
  void Word(uint32_t value) { Append(&value, sizeof value); }
  void Text(const std::string& text) { Block(text.data(), text.size()); }
  void Block(const void* data, size_t size) {
    Word(static_cast<uint32_t>(size));
    Append(data, size);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  void Append(const void* data, size_t size) {
    const auto* first = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), first, first + size);
  }
  std::vector<uint8_t> bytes_;
};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  uint32_t Word() {
    uint32_t value = 0;
    Take(&value, sizeof value);
    return value;
  }
  std::string Text() {
    std::string text(Word(), '\0');
    Take(text.data(), text.size());
    return text;
  }
  std::vector<uint8_t> Block() {
    std::vector<uint8_t> block(Word());
    Take(block.data(), block.size());
    return block;
  }

 private:
  void Take(void* data, size_t size) {
    if (size > bytes_.size() - at_) throw std::runtime_error("a child's answer is cut short");
    std::memcpy(data, bytes_.data() + at_, size);
    at_ += size;
  }
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

std::vector<uint8_t> Written(const Learned& learned) {
  Writer out;
  out.Word(static_cast<uint32_t>(learned.places.size()));
  for (const auto& [path, name] : learned.places) {
    out.Text(path);
    out.Text(name);
  }
  out.Word(static_cast<uint32_t>(learned.registry.size()));
  for (const auto& [path, key] : learned.registry) {
    out.Text(path);
    out.Word(static_cast<uint32_t>(key.size()));
    for (const auto& [name, value] : key) {
      out.Text(name);
      out.Word(value.type);
      out.Block(value.data.data(), value.data.size());
    }
  }
  return std::move(out.bytes());
}

Learned Read(const std::vector<uint8_t>& bytes) {
  Reader in(bytes);
  Learned learned;
  for (uint32_t places = in.Word(); places-- > 0;) {
    std::string path = in.Text();
    learned.places.emplace_back(std::move(path), in.Text());
  }
  for (uint32_t keys = in.Word(); keys-- > 0;) {
    sim::RegistryKey& key = learned.registry[in.Text()];
    for (uint32_t values = in.Word(); values-- > 0;) {
      std::string name = in.Text();
      const uint32_t type = in.Word();
      key[name] = {type, in.Block()};
    }
  }
  return learned;
}

// The engine's counters in every object of this process that has them: the program and the drivers' modules.
std::vector<std::pair<uint8_t*, size_t>> EngineCounters() {
  std::vector<std::pair<uint8_t*, size_t>> counters;
  dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void* found) {
        const std::string name = object->dlpi_name[0] == '\0' ? "/proc/self/exe" : object->dlpi_name;
        const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) return 0;
        const auto read = [file](void* into, size_t size, off_t at) {
          return pread(file, into, size, at) == static_cast<ssize_t>(size);
        };
        Elf64_Ehdr header{};
        std::vector<Elf64_Shdr> sections;
        if (read(&header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
            header.e_shentsize == sizeof(Elf64_Shdr) && header.e_shstrndx < header.e_shnum) {
          sections.resize(header.e_shnum);
          if (!read(sections.data(), sections.size() * sizeof(Elf64_Shdr), static_cast<off_t>(header.e_shoff))) {
            sections.clear();
          }
        }
        std::vector<char> names;
        if (!sections.empty()) {
          const Elf64_Shdr& table = sections[header.e_shstrndx];
          names.resize(table.sh_size + 1);
          if (!read(names.data(), table.sh_size, static_cast<off_t>(table.sh_offset))) names.clear();
        }
        for (const Elf64_Shdr& section : sections) {
          if (names.empty() || section.sh_name >= names.size() - 1 || section.sh_type != SHT_PROGBITS) continue;
          if (std::strcmp(names.data() + section.sh_name, "__sancov_cntrs") != 0 || section.sh_size == 0) continue;
          static_cast<std::vector<std::pair<uint8_t*, size_t>>*>(found)->emplace_back(
              reinterpret_cast<uint8_t*>(object->dlpi_addr + section.sh_addr), section.sh_size);
        }
        close(file);
        return 0;
      },
      &counters);
  return counters;
}

bool WriteAll(int descriptor, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor, data, size);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Runs the work in a child forked from this process and gives back what it answers. The child's counts come back to
// this process's counters; a child that does not come to its end, as a sanitizer report or a finding ends it, makes
// the input a finding here too.
std::vector<uint8_t> InChild(const std::function<std::vector<uint8_t>()>& work) {
  static const std::vector<std::pair<uint8_t*, size_t>> counters = EngineCounters();
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for a child");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("no child");
  if (child == 0) {
    close(pipe[0]);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    Writer answer;
    answer.bytes() = work();
    bool written = true;
    for (const auto& [first, size] : counters) written = written && WriteAll(pipe[1], first, size);
    written = written && WriteAll(pipe[1], answer.bytes().data(), answer.bytes().size());
    _exit(written ? 0 : 3);
  }
  close(pipe[1]);
  std::vector<uint8_t> received;
  uint8_t chunk[1 << 16];
  for (ssize_t got; (got = read(pipe[0], chunk, sizeof chunk)) != 0;) {
    if (got > 0) received.insert(received.end(), chunk, chunk + got);
  }
  close(pipe[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the boot's process ended with status %d\n", status);
    std::abort();
  }
  size_t at = 0;
  for (const auto& [first, size] : counters) {
    if (received.size() - at < size) std::abort();
    std::memcpy(first, received.data() + at, size);
    at += size;
  }
  return {received.begin() + static_cast<ptrdiff_t>(at), received.end()};
}

// The miniport and the display driver, loaded for the life of the run and started by every machine of it.
void LoadDriversOnce() {
  static const bool loaded = [] {
    static const auto* const miniport = new sim::Module("zrvmini");
    static const auto* const displayDriver = new sim::Module("zrvdisp");
    sim::StartLoadedDrivers(miniport, displayDriver);
    return true;
  }();
  (void)loaded;
}

// Whatever the machine finds wrong on the way down, but for a leak, is a finding.
void ShutDown(sim::Machine& machine) {
  bool faulted = false;
  for (const std::string& problem : machine.ShutDown()) {
    if (problem.starts_with("leak: ")) continue;
    std::fprintf(stderr, "%s\n", problem.c_str());
    faulted = true;
  }
  if (faulted) std::abort();
}

const Learned& LearnedOn(size_t board) {
  static std::map<size_t, Learned> learned;
  if (const auto found = learned.find(board); found != learned.end()) return found->second;
  const std::vector<uint8_t> answer = InChild([board] {
    std::set<ValuePlace> read;
    sim::MachineConfig config;
    config.adapter = fuzz::AdapterOf(board);
    config.noteRegistryReads = [&read](std::string_view path, std::string_view name) {
      read.emplace(std::string(path), std::string(name));
    };
    Learned result;
    {
      sim::Machine machine(config);
      machine.registry().NoteReads({});
      result.registry = machine.registry().Contents();
      ShutDown(machine);
    }
    result.places.assign(read.begin(), read.end());
    return Written(result);
  });
  return learned[board] = Read(answer);
}

// Boots a machine from the registry, on the board.
void Boot(size_t board, const sim::RegistryContents& registry) {
  sim::MachineConfig config;
  config.adapter = fuzz::AdapterOf(board);
  config.registry = registry;
  std::optional<sim::Machine> machine;
  try {
    machine.emplace(config);
  } catch (const sim::BootRefused& refused) {
    // The boot was refused, which a driver may do for a value that it cannot use; what it met on the way may not be.
    for (const std::string& problem : refused.problems()) std::fprintf(stderr, "%s\n", problem.c_str());
    if (!refused.problems().empty()) std::abort();
    return;
  }
  ShutDown(*machine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  LoadDriversOnce();
  const size_t board = fuzz::BoardOf(data[0]);
  const Learned& learned = LearnedOn(board);
  if (learned.places.empty()) return 0;
  sim::Registry registry(learned.registry);
  fuzz::FuzzInput input(data + 1, size - 1);
  while (!input.empty()) {
    const ValuePlace& place = learned.places[input.Below(static_cast<uint32_t>(learned.places.size()))];
    const uint8_t typeChoice = input.Take<uint8_t>();
    const uint32_t type = typeChoice < 0xF0 ? kTypes[typeChoice % std::size(kTypes)] : input.Take<uint32_t>();
    // A double word mostly has its four bytes; now and then it, like any other value, has any length.
    const uint8_t lengthChoice = input.Take<uint8_t>();
    const size_t length = lengthChoice < 0xC0 && type == REG_DWORD ? 4 : lengthChoice % 40;
    std::vector<uint8_t> bytes = input.Bytes(length);
    bytes.resize(length);
    registry.Set(place.first, place.second, {type, std::move(bytes)});
  }
  const sim::RegistryContents contents = registry.Contents();
  InChild([board, &contents] {
    Boot(board, contents);
    return std::vector<uint8_t>{};
  });
  return 0;
}
