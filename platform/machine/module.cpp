#include "platform/machine/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/machine/host_files.h"

namespace sim {
namespace {

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::ranges::equal(a, b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

std::filesystem::path InstallationFolder() {
  Dl_info self;
  dladdr(reinterpret_cast<void*>(&InstallationFolder), &self);
  return std::filesystem::path(self.dli_fname).parent_path();
}

// The host's loader starts its messages with the name that it was given, which for a copy means nothing to a reader.
std::string LoaderMessage(const std::string& loaderName) {
  const std::string message = dlerror();
  return message.starts_with(loaderName) ? message.substr(loaderName.size()) : ": " + message;
}

template <typename Record>
Record ReadRecord(int file, off_t offset) {
  Record record{};
  if (pread(file, &record, sizeof record, offset) != sizeof record) throw LoadError("it is cut short");
  return record;
}

// Where the dynamic section lies in the file, if it has one.
std::optional<Elf64_Phdr> FindDynamicSegment(int file) {
  const auto header = ReadRecord<Elf64_Ehdr>(file, 0);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return {};
  for (size_t i = 0; i < header.e_phnum; ++i) {
    const auto segment = ReadRecord<Elf64_Phdr>(file, static_cast<off_t>(header.e_phoff + i * header.e_phentsize));
    if (segment.p_type == PT_DYNAMIC) return segment;
  }
  return {};
}

// The entry that can say DF_SYMBOLIC: the flags if there are any, else a spare slot before the terminator, else a
// count that only speeds up relocation.
Elf64_Dyn* EntryForFlags(std::vector<Elf64_Dyn>& entries) {
  const auto withTag = [&](Elf64_Sxword tag) { return std::ranges::find(entries, tag, &Elf64_Dyn::d_tag); };
  if (const auto flags = withTag(DT_FLAGS); flags != entries.end()) return &*flags;
  const auto end = withTag(DT_NULL);
  if (end != entries.end() && end + 1 != entries.end() && end[1].d_tag == DT_NULL) return &*end;
  for (const Elf64_Sxword hint : {DT_RELACOUNT, DT_RELCOUNT}) {
    if (const auto count = withTag(hint); count != entries.end()) return &*count;
  }
  return nullptr;
}

// The writable loaded segments of the object that the host's loader placed at `base`; the program itself has base 0
// and no name.
std::vector<AddressRange> WritableSegments(bool program, uintptr_t base) {
  struct Search {
    bool program;
    uintptr_t base;
    std::vector<AddressRange> found;
  } search{program, base, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* context) {
        auto& search = *static_cast<Search*>(context);
        const bool isProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
        if (search.program ? !isProgram : isProgram || info->dlpi_addr != search.base) return 0;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) == 0) continue;
          const uintptr_t first = info->dlpi_addr + segment.p_vaddr;
          search.found.emplace_back(first, first + segment.p_memsz);
        }
        return 1;
      },
      &search);
  return search.found;
}

// The section that every copy of a file shares: its place in the file's image and its size.
struct SharedSection {
  uintptr_t address;
  size_t size;
};

std::optional<SharedSection> FindSharedSection(int file) {
  const auto header = ReadRecord<Elf64_Ehdr>(file, 0);
  if (header.e_shoff == 0 || header.e_shstrndx >= header.e_shnum) return {};
  const auto sectionAt = [&](size_t index) {
    return ReadRecord<Elf64_Shdr>(file, static_cast<off_t>(header.e_shoff + index * header.e_shentsize));
  };
  const Elf64_Shdr names = sectionAt(header.e_shstrndx);
  constexpr std::string_view kName = ".shared";
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr section = sectionAt(i);
    std::array<char, kName.size() + 1> name{};
    if (pread(file, name.data(), name.size(), static_cast<off_t>(names.sh_offset + section.sh_name)) !=
        static_cast<ssize_t>(name.size())) {
      continue;
    }
    if (std::string_view(name.data(), kName.size()) == kName && name.back() == '\0') {
      return SharedSection{section.sh_addr, section.sh_size};
    }
  }
  return {};
}

// The protection of the page that holds the address, as the host's map of the process says; nothing when no mapping
// holds it.
std::optional<int> ProtectionOf(uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    uintptr_t first = 0, last = 0;
    char permissions[5] = {};
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s", &first, &last, permissions) != 3) continue;
    if (address < first || address >= last) continue;
    return (permissions[0] == 'r' ? PROT_READ : 0) | (permissions[1] == 'w' ? PROT_WRITE : 0) |
           (permissions[2] == 'x' ? PROT_EXEC : 0);
  }
  return std::nullopt;
}

// The memory behind the shared sections of the files that are loaded, by file.
struct SharedMemory {
  int descriptor;
  size_t copies;
};

std::mutex sharedMutex;
std::map<std::filesystem::path, SharedMemory> sharedMemory;

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int number) : number_(number) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (number_ >= 0) close(number_);
  }

  int Number() const { return number_; }
  int Release() { return std::exchange(number_, -1); }

 private:
  int number_;
};

// The folder that the setting ZRV_MODULE_FOLDER names, if any. There copies of modules are files of their own, which
// profilers can read their symbols from (they cannot read a copy in memory), and which stay after the run for them.
std::optional<std::filesystem::path> CopyFolder() {
  const char* const folder = std::getenv("ZRV_MODULE_FOLDER");
  if (folder == nullptr || *folder == '\0') return std::nullopt;
  return std::filesystem::path(folder);
}

// A new file in `folder` named for `file`, open for reading and writing.
int CreateCopyFile(const std::filesystem::path& folder, const std::filesystem::path& file) {
  static std::atomic<uint64_t> copies = 0;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string stem = file.stem().string() + "-" + std::to_string(getpid()) + "-";
  for (;;) {
    const std::filesystem::path name = folder / (stem + std::to_string(++copies) + file.extension().string());
    const int descriptor = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
}

// A copy of the file that no loaded module uses: a file of its own in the setting's folder, else one in memory.
int CopyFile(const std::filesystem::path& file, bool& copyIsFile) {
  constexpr size_t kChunk = 64 << 20;
  const std::optional<std::filesystem::path> folder = CopyFolder();
  copyIsFile = folder.has_value();
  Descriptor copy(folder ? CreateCopyFile(*folder, file) : memfd_create(file.filename().c_str(), MFD_CLOEXEC));
  const Descriptor original(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  ssize_t copied = copy.Number() < 0 || original.Number() < 0 ? -1 : 1;
  while (copied > 0) copied = sendfile(copy.Number(), original.Number(), nullptr, kChunk);
  if (copied < 0) throw LoadError(file.string() + ": " + std::strerror(errno));
  return copy.Release();
}

// The host's loader would otherwise bind a module's references to its own globals and functions to any symbol of that
// name that the host's libraries export (a program's `int step` to the C library's `step`). A module of this system
// reaches the platform only through what it does not define itself, as a program on the real system does.
void BindOwnSymbolsFirst(const std::filesystem::path& file, int copy) {
  try {
    const std::optional<Elf64_Phdr> segment = FindDynamicSegment(copy);
    if (!segment) return;
    std::vector<Elf64_Dyn> entries(segment->p_filesz / sizeof(Elf64_Dyn));
    const auto size = static_cast<ssize_t>(entries.size() * sizeof(Elf64_Dyn));
    const auto offset = static_cast<off_t>(segment->p_offset);
    if (pread(copy, entries.data(), size, offset) != size) throw LoadError("it is cut short");

    Elf64_Dyn* entry = EntryForFlags(entries);
    if (entry == nullptr) throw LoadError("its dynamic section has no room for DF_SYMBOLIC");
    if (entry->d_tag != DT_FLAGS) *entry = {.d_tag = DT_FLAGS, .d_un = {.d_val = 0}};
    entry->d_un.d_val |= DF_SYMBOLIC;
    if (pwrite(copy, entries.data(), size, offset) != size) throw LoadError(std::strerror(errno));
  } catch (const LoadError& error) {
    throw LoadError(file.string() + ": " + error.what());
  }
}

// Whether the host's loader holds a module by this name, or of the file that the name opens.
bool LoaderHolds(const std::string& name) {
  void* const handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

std::string DescriptorPath(int descriptor) {
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(descriptor);
}

}  // namespace

bool AnyHolds(const std::vector<AddressRange>& ranges, const void* address, size_t size) {
  const auto first = reinterpret_cast<uintptr_t>(address);
  return std::ranges::any_of(ranges, [&](const AddressRange& range) {
    return first >= range.first && first <= range.second && size <= range.second - first;
  });
}

const std::vector<AddressRange>& Module::ProgramData() {
  static const std::vector<AddressRange> data = WritableSegments(true, 0);
  return data;
}

// Copying a file costs far more than mapping it, and most modules are loaded once at a time, so images are kept for
// the life of the host's process and handed out again. The file itself serves while the host's loader holds no other
// module of it; it cannot when its dynamic section must be changed. An image is handed out again only when the host's
// loader really let go of its module on closing it, since opening it again would otherwise bring back the old globals.
// Such an image is kept taken, its descriptor open: the loader knows the module by the descriptor's path, which
// another file must never be given.
struct Module::Image::Entry {
  std::filesystem::path file;
  int descriptor;
  bool copy;
  bool taken;
  // Whether a copy is a file of its own rather than memory: the host then maps it under that file's path.
  bool copyIsFile;

  // Every file's images, by file and whether their copies bind their own symbols first.
  static inline std::mutex mutex;
  static inline std::map<std::pair<std::filesystem::path, bool>, std::list<Entry>> all;
};

Module::Image::Image(const std::filesystem::path& file, bool bindOwnSymbolsFirst) {
  const bool fileIsFree = !bindOwnSymbolsFirst && !LoaderHolds(file.string());
  std::list<Entry>* images = nullptr;
  {
    std::lock_guard lock(Entry::mutex);
    images = &Entry::all[{file, bindOwnSymbolsFirst}];
    // Under the setting, a copy in memory made before it is not handed out again.
    const bool filesOnly = CopyFolder().has_value();
    const auto free = std::ranges::find_if(
        *images, [&](const Entry& image) { return !image.taken && !(filesOnly && image.copy && !image.copyIsFile); });
    if (free != images->end()) {
      free->taken = true;
      entry_ = &*free;
      return;
    }
    const bool fileInUse = std::ranges::any_of(*images, [](const Entry& image) { return !image.copy; });
    entry_ = &images->emplace_back(Entry{file, -1, fileInUse || !fileIsFree, true, false});
  }
  try {
    if (entry_->copy) {
      entry_->descriptor = CopyFile(file, entry_->copyIsFile);
      if (bindOwnSymbolsFirst) BindOwnSymbolsFirst(file, entry_->descriptor);
    } else {
      entry_->descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (entry_->descriptor < 0) throw LoadError(file.string() + ": " + std::strerror(errno));
    }
  } catch (...) {
    if (entry_->descriptor >= 0) close(entry_->descriptor);
    std::lock_guard lock(Entry::mutex);
    images->remove_if([&](const Entry& image) { return &image == entry_; });
    throw;
  }
}

Module::Image::~Image() {
  const bool held = LoaderHolds(LoaderName());
  std::lock_guard lock(Entry::mutex);
  entry_->taken = held;
}

int Module::Image::Descriptor() const { return entry_->descriptor; }

std::string Module::Image::LoaderName() const {
  return entry_->copy ? DescriptorPath(entry_->descriptor) : entry_->file.string();
}

void Module::Unloader::operator()(void* handle) const { dlclose(handle); }

Module::Module(const std::string& name)
    // The system's own modules are linked to bind their own symbols; a program from the host's files may not be.
    : path_(Locate(name)), image_(path_, name.find('/') != std::string::npos) {
  const std::string loaderName = image_.LoaderName();
  handle_.reset(dlopen(loaderName.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle_) throw LoadError(path_.string() + LoaderMessage(loaderName));
  link_map* map = nullptr;
  if (dlinfo(handle_.get(), RTLD_DI_LINKMAP, &map) == 0) {
    base_ = map->l_addr;
    data_ = WritableSegments(false, map->l_addr);
  }
  ShareSection();
  if (name.find('/') != std::string::npos) ReplaceImports();
}

Module::~Module() {
  if (!sharesSection_) return;
  std::lock_guard lock(sharedMutex);
  const auto shared = sharedMemory.find(path_);
  if (--shared->second.copies != 0) return;
  close(shared->second.descriptor);
  sharedMemory.erase(shared);
}

bool Module::HoldsCode(const void* address) const {
  Dl_info info;
  return dladdr(address, &info) != 0 && reinterpret_cast<uintptr_t>(info.dli_fbase) == base_;
}

// The first copy gives the section its first contents; each copy then maps the same memory over its own.
void Module::ShareSection() {
  const std::optional<SharedSection> section = FindSharedSection(image_.Descriptor());
  if (!section || section->size == 0) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  void* const place = reinterpret_cast<void*>(base_ + section->address);
  if ((base_ + section->address) % page != 0 || section->size % page != 0) {
    throw LoadError(path_.string() + ": its shared section does not fill whole pages");
  }

  std::lock_guard lock(sharedMutex);
  auto shared = sharedMemory.find(path_);
  if (shared == sharedMemory.end()) {
    const int descriptor = memfd_create(".shared", MFD_CLOEXEC);
    if (descriptor < 0 || write(descriptor, place, section->size) != static_cast<ssize_t>(section->size)) {
      if (descriptor >= 0) close(descriptor);
      throw LoadError(path_.string() + ": " + std::strerror(errno));
    }
    shared = sharedMemory.emplace(path_, SharedMemory{descriptor, 0}).first;
  }
  if (mmap(place, section->size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, shared->second.descriptor, 0) ==
      MAP_FAILED) {
    throw LoadError(path_.string() + ": " + std::strerror(errno));
  }
  ++shared->second.copies;
  sharesSection_ = true;
}

std::filesystem::path Module::Locate(const std::string& name) {
  // A program names its own files as the system's disks take them.
  if (name.find('/') != std::string::npos) return HostPath(name);
  // A library's own extension gives way to the host's; any other, such as a resource library's language, stays.
  std::filesystem::path path = InstallationFolder() / name;
  const std::string extension = path.extension().string();
  if (extension.empty() || SameText(extension, ".dll") || SameText(extension, ".exe")) {
    path.replace_extension(".so");
  } else {
    path += ".so";
  }
  // The system's file names ignore case.
  std::error_code error;
  if (std::filesystem::exists(path, error)) return path;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
    if (SameText(entry.path().filename().string(), path.filename().string())) return entry.path();
  }
  return path;
}

// The host's loader has bound every reference at load time, so each slot that refers to a replaced function by name
// is written over. The references are read from the file; a slot in the part that the loader made read-only after
// binding is made writable for the write.
void Module::ReplaceImports() const {
  const int file = image_.Descriptor();
  const auto header = ReadRecord<Elf64_Ehdr>(file, 0);
  std::vector<Elf64_Phdr> segments;
  for (size_t i = 0; i < header.e_phnum; ++i) {
    segments.push_back(ReadRecord<Elf64_Phdr>(file, static_cast<off_t>(header.e_phoff + i * header.e_phentsize)));
  }
  const auto offsetOf = [&](Elf64_Addr address) -> std::optional<off_t> {
    for (const Elf64_Phdr& segment : segments) {
      if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address < segment.p_vaddr + segment.p_filesz) {
        return static_cast<off_t>(address - segment.p_vaddr + segment.p_offset);
      }
    }
    return std::nullopt;
  };
  const auto dynamic = std::ranges::find(segments, PT_DYNAMIC, &Elf64_Phdr::p_type);
  if (dynamic == segments.end()) return;
  std::map<Elf64_Sxword, Elf64_Xword> tags;
  for (size_t i = 0; i < dynamic->p_filesz / sizeof(Elf64_Dyn); ++i) {
    const auto entry = ReadRecord<Elf64_Dyn>(file, static_cast<off_t>(dynamic->p_offset + i * sizeof(Elf64_Dyn)));
    if (entry.d_tag == DT_NULL) break;
    tags.emplace(entry.d_tag, entry.d_un.d_val);
  }
  const auto placeOf = [&](Elf64_Sxword tag) {
    const auto found = tags.find(tag);
    return found != tags.end() ? offsetOf(found->second) : std::nullopt;
  };
  const auto symbols = placeOf(DT_SYMTAB), names = placeOf(DT_STRTAB);
  if (!symbols || !names) return;

  const auto nameOf = [&](size_t symbol) {
    const auto entry = ReadRecord<Elf64_Sym>(file, *symbols + static_cast<off_t>(symbol * sizeof(Elf64_Sym)));
    std::array<char, 16> text{};
    if (entry.st_name >= tags[DT_STRSZ] ||
        pread(file, text.data(), text.size() - 1, *names + static_cast<off_t>(entry.st_name)) <= 0) {
      return std::string();
    }
    return std::string(text.data());
  };
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto write = [&](Elf64_Addr place, void* value) {
    auto* slot = reinterpret_cast<void**>(base_ + place);
    const auto address = reinterpret_cast<uintptr_t>(slot);
    const int protection = ProtectionOf(address).value_or(PROT_READ);
    const bool readOnly = (protection & PROT_WRITE) == 0;
    void* const first = reinterpret_cast<void*>(address / page * page);
    // The page keeps what else it allowed while it is written, since code may lie in it, and gets it all back after.
    if (readOnly && mprotect(first, page, protection | PROT_READ | PROT_WRITE) != 0) {
      throw LoadError(path_.string() + ": " + std::strerror(errno));
    }
    *slot = value;
    if (readOnly) mprotect(first, page, protection);
  };

  const std::span<const ImportReplacement> replacements = ProgramFileImports();
  for (const auto& [table, size] : {std::pair{DT_RELA, DT_RELASZ}, std::pair{DT_JMPREL, DT_PLTRELSZ}}) {
    const auto start = placeOf(table);
    if (!start) continue;
    for (size_t i = 0; i < tags[size] / sizeof(Elf64_Rela); ++i) {
      const auto relocation = ReadRecord<Elf64_Rela>(file, *start + static_cast<off_t>(i * sizeof(Elf64_Rela)));
      const auto type = ELF64_R_TYPE(relocation.r_info);
      const size_t symbol = ELF64_R_SYM(relocation.r_info);
      if (symbol == 0 || (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT && type != R_X86_64_64)) continue;
      const std::string name = nameOf(symbol);
      const auto replaced = std::ranges::find(replacements, name, &ImportReplacement::symbol);
      if (replaced == replacements.end()) continue;
      const auto addend = type == R_X86_64_64 ? relocation.r_addend : 0;
      write(relocation.r_offset, static_cast<char*>(replaced->replacement) + addend);
    }
  }
}

void* Module::FindAddress(const char* symbol) const { return dlsym(handle_.get(), symbol); }

}  // namespace sim
