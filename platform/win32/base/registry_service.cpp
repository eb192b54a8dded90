// The registry pipe's service. Each request is one record of fixed size, and so is its reply; a key that the service
// opened is known to its caller by a number that the service hands out.
#include <cstring>

#include "platform/win32/base/named_pipes.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

namespace sim {
namespace {

constexpr size_t kTextRoom = 2048;

struct PipeRequest {
  uint32_t op;
  uint32_t result;
  uint32_t key;
  uint32_t index;
  uint32_t type;
  uint32_t access;
  char name[kTextRoom];
  uint32_t nameLength;
  uint8_t data[kTextRoom];
  uint32_t dataLength;
  uint32_t disposition;
};
static_assert(sizeof(PipeRequest) == 4132);

enum Op : uint32_t {
  kOpenKey = 1,
  kCreateKey,
  kCloseKey,
  kEnumValue,
  kSetValue,
  kEnumKey,
  kQueryValue,
  kDeleteValue,
  kDeleteKey,
};

constexpr uint32_t kMachineRoot = 0x80000002;
constexpr uint32_t kFirstKey = 0x100;
constexpr const char* kPackageSoftware = R"(SOFTWARE\DENTROVA)";

bool IsText(DWORD type) { return type == REG_SZ || type == REG_MULTI_SZ || type == REG_EXPAND_SZ; }

std::vector<uint8_t> Narrowed(const std::vector<uint8_t>& wide) {
  std::vector<uint8_t> narrow;
  for (size_t i = 0; i + 1 < wide.size(); i += 2) narrow.push_back(wide[i + 1] == 0 ? wide[i] : '?');
  return narrow;
}

std::vector<uint8_t> Widened(std::span<const uint8_t> narrow) {
  std::vector<uint8_t> wide;
  for (uint8_t character : narrow) wide.insert(wide.end(), {character, 0});
  return wide;
}

bool IsAtOrBelow(std::string_view path, std::string_view root) {
  if (path.size() < root.size() || !SameName(path.substr(0, root.size()), root)) return false;
  return path.size() == root.size() || path[root.size()] == '\\';
}

// The keys that the service may touch: the display devices' and the package's own.
bool IsServed(std::string_view path) {
  GraphicsEngine& engine = Win32::Current().engine();
  for (size_t display = 0; display < engine.DisplayCount(); ++display) {
    if (IsAtOrBelow(path, engine.Device(display).registryKey)) return true;
  }
  return IsAtOrBelow(path, kPackageSoftware);
}

// A terminated text of the record, or nothing when it runs past its field.
std::optional<std::string> TextOf(const char (&field)[kTextRoom]) {
  const void* end = std::memchr(field, '\0', kTextRoom);
  if (end == nullptr) return std::nullopt;
  return std::string(field, static_cast<const char*>(end));
}

void PutText(std::string_view text, std::span<char> field) { CopyText(text, field); }

class RegistryServer {
 public:
  std::vector<uint8_t> Answer(const PipeRequest& request) {
    PipeRequest reply{};
    reply.op = request.op;
    reply.result = Run(request, reply);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&reply);
    return {bytes, bytes + sizeof reply};
  }

 private:
  Registry& registry() { return Machine::Current().registry(); }

  std::optional<std::string> KeyPath(uint32_t key) {
    if (key == kMachineRoot) return std::string();
    const auto found = keys_.find(key);
    return found != keys_.end() ? std::optional(found->second) : std::nullopt;
  }

  static std::string Below(const std::string& parent, const std::string& name) {
    std::string_view tail = name;
    if (tail.ends_with('\\')) tail.remove_suffix(1);
    if (parent.empty()) return std::string(tail);
    return tail.empty() ? parent : parent + "\\" + std::string(tail);
  }

  uint32_t Keep(const std::string& path) {
    const uint32_t key = nextKey_++;
    keys_[key] = path;
    return key;
  }

  uint32_t Run(const PipeRequest& request, PipeRequest& reply) {
    const std::optional<std::string> parent = KeyPath(request.key);
    if (!parent) return ERROR_INVALID_HANDLE;
    const std::optional<std::string> name = TextOf(request.name);
    if (!name) return ERROR_INVALID_PARAMETER;
    const std::string path = request.op == kOpenKey || request.op == kCreateKey || request.op == kDeleteKey
                                 ? Below(*parent, *name)
                                 : *parent;
    if (request.op != kCloseKey && !IsServed(path)) return ERROR_ACCESS_DENIED;

    switch (request.op) {
      case kOpenKey:
        if (!registry().HasKey(path)) return ERROR_FILE_NOT_FOUND;
        reply.key = Keep(path);
        return ERROR_SUCCESS;
      case kCreateKey:
        reply.disposition = registry().HasKey(path) ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
        registry().CreateKey(path);
        reply.key = Keep(path);
        return ERROR_SUCCESS;
      case kCloseKey: return keys_.erase(request.key) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
      case kEnumValue: return EnumValue(path, request, reply);
      case kSetValue: {
        if (request.dataLength > kTextRoom) return ERROR_INVALID_PARAMETER;
        const std::span data(request.data, request.dataLength);
        registry().Set(path, *name,
                       {request.type, IsText(request.type) ? Widened(data) : std::vector(data.begin(), data.end())});
        return ERROR_SUCCESS;
      }
      case kEnumKey: {
        const auto names = registry().SubKeysOf(path);
        if (!names) return ERROR_FILE_NOT_FOUND;
        if (request.index >= names->size()) return ERROR_NO_MORE_ITEMS;
        const size_t capacity = std::min<size_t>(request.dataLength, kTextRoom);
        const std::string& found = (*names)[request.index];
        if (found.size() >= capacity) return ERROR_MORE_DATA;
        PutText(found, std::span(reinterpret_cast<char*>(reply.data), capacity));
        return ERROR_SUCCESS;
      }
      case kQueryValue: {
        const std::optional<RegistryValue> value = registry().Get(path, *name);
        if (!value) return ERROR_FILE_NOT_FOUND;
        reply.type = value->type;
        return PutData(*value, request.dataLength, reply);
      }
      case kDeleteValue: return registry().Remove(path, *name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
      case kDeleteKey:
        if (name->empty()) return ERROR_INVALID_PARAMETER;
        switch (registry().RemoveKey(path)) {
          case Registry::Removal::kRemoved: return ERROR_SUCCESS;
          case Registry::Removal::kHasSubKeys: return ERROR_ACCESS_DENIED;
          case Registry::Removal::kMissing: return ERROR_FILE_NOT_FOUND;
        }
        return ERROR_FILE_NOT_FOUND;
      default: return ERROR_INVALID_FUNCTION;
    }
  }

  static uint32_t PutData(const RegistryValue& value, uint32_t capacity, PipeRequest& reply) {
    const std::vector<uint8_t> bytes = IsText(value.type) ? Narrowed(value.data) : value.data;
    reply.dataLength = static_cast<uint32_t>(bytes.size());
    if (bytes.size() > std::min<size_t>(capacity, kTextRoom)) return ERROR_MORE_DATA;
    std::ranges::copy(bytes, reply.data);
    return ERROR_SUCCESS;
  }

  uint32_t EnumValue(const std::string& path, const PipeRequest& request, PipeRequest& reply) {
    const std::optional<RegistryKey> values = registry().ValuesOf(path);
    if (!values) return ERROR_FILE_NOT_FOUND;
    if (request.index >= values->size()) return ERROR_NO_MORE_ITEMS;
    const auto& [found, value] = *std::next(values->begin(), request.index);
    const size_t capacity = std::min<size_t>(request.nameLength, kTextRoom);
    if (found.size() >= capacity) return ERROR_MORE_DATA;
    PutText(found, std::span(reply.name, capacity));
    reply.nameLength = static_cast<uint32_t>(found.size());
    reply.type = value.type;
    return PutData(value, request.dataLength, reply);
  }

  std::map<uint32_t, std::string> keys_;
  uint32_t nextKey_ = kFirstKey;
};

}  // namespace

NamedPipes::Service RegistryService() {
  auto server = std::make_shared<std::pair<std::mutex, RegistryServer>>();
  return [server](std::span<const uint8_t> bytes) -> std::optional<std::vector<uint8_t>> {
    if (bytes.size() != sizeof(PipeRequest)) return std::nullopt;
    PipeRequest request;
    std::memcpy(&request, bytes.data(), sizeof request);
    std::lock_guard lock(server->first);
    return server->second.Answer(request);
  };
}

}  // namespace sim
