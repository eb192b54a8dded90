/*
 * Identifies a monitor from its EDID and keeps the chosen one under the device's registry key. The
 * EDID yields a hardware ID, which is looked up in a loaded INF database, with a generic entry as
 * fallback. The resulting selection points to that database without owning it, and saving needs
 * the database again to run the model's install section. Saving deletes the old monitor key first,
 * so MonitorKeyBackup is there to copy it beforehand and put it back. Paths are built from the
 * shared adapter state, so the same group leads elsewhere once the device changes.
 */
#include "controlpanel/monitor/monitor_keys.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "controlpanel/monitor/inf_database.h"
#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

constexpr std::array<uint8_t, 8> kEdidHeader = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr size_t kDescriptorStart = 54;
constexpr size_t kDescriptorSize = 18;
constexpr uint8_t kNameDescriptor = 0xFC;
constexpr char kTemporaryKey[] = R"(Software\Monitor_TMP)";

std::string DevicePath(const char* tail, int digit) {
  // A negative digit leaves the tail bare. Group digit 1 turns \Mon000 into \Mon0001.
  return std::string(AdapterState().deviceKeyPath.c_str()) + tail + (digit >= 0 ? std::to_string(digit) : "");
}

int DigitOf(int group) { return AdapterState().monitorNumber[group & 1]; }

// Writes the five texts and "DisableSettings" 0 into an open key.
bool WriteSelection(PageRegKey& key, const MonitorSelection& selection) {
  bool whole = true;
  for (const auto& [name, text] :
       {std::pair{"InfPath", &selection.infPath}, std::pair{"DriverDesc", &selection.driverDesc},
        std::pair{"InfSection", &selection.infSection}, std::pair{"VendorID", &selection.vendorId},
        std::pair{"Manufacturer", &selection.manufacturer}}) {
    // The write stands left of the &&, so the remaining values are still written after one has
    // failed.
    whole = key.SetString(name, text->c_str()) == ERROR_SUCCESS && whole;
  }
  return key.SetDword("DisableSettings", 0) == ERROR_SUCCESS && whole;
}

bool Fill(MonitorSelection& selection, MonitorInfDatabase& database, MonitorInfManufacturer& manufacturer,
          const MonitorInfModel& model) {
  selection.database = &database;
  selection.infPath = database.Path();
  selection.treeItem = model.treeItem;
  selection.driverDesc = model.description;
  selection.infSection = model.installSection;
  selection.vendorId = model.hardwareId;
  selection.manufacturer = manufacturer.name;
  return true;
}

}  // namespace

std::string MonitorKeyPath(int group) { return DevicePath(R"(\Mon000)", DigitOf(group)); }
std::string MonitorBackupPath(int group) { return DevicePath(R"(\MonSave)", DigitOf(group)); }
std::string LastDetectedName(int digit) { return digit == 0 ? "LastDetected" : "LastDetected" + std::to_string(digit); }

bool PageMonCanWriteDeviceKey() {
  // The probe key has no digit, so creating and deleting it does not touch a backup such as
  // \MonSave0. Really creating a key tests the rights that saving will need.
  const std::string test = DevicePath(R"(\MonSave)", -1);
  PageRegKey key;
  if (key.Create(test.c_str()) == 0) return false;
  key.Close();
  key.DeleteTree(test.c_str());
  return true;
}

bool MonitorEdid::QueryDisplay(int group) {
  Clear();
  PageAdapterState& state = AdapterState();
  const HDC dc = CreateDCA(nullptr, state.deviceName.c_str(), nullptr, nullptr);
  if (dc == nullptr) return false;
  // The display's number is that of its group's lowest display-type bit.
  const uint32_t displays = state.displayGroup[group & 1];
  const uint32_t index = displays == 0 ? 0 : static_cast<uint32_t>(std::countr_zero(displays));
  VoxDisplayEdidRequest request{};
  request.size = sizeof request;
  VoxDisplayEdidReply reply{};
  reply.size = sizeof reply;
  const int status =
      PageSendPacket(dc, VOX_ESC_GET_DISPLAY_EDID, index, sizeof request, &request, sizeof reply, &reply);
  DeleteDC(dc);
  if (status != kPacketOk) return false;
  data = reply.data;
  length = reply.length;
  return Validate();
}

bool MonitorEdid::LoadFromRegistry(int group) {
  PageRegKey key;
  key.Open(MonitorKeyPath(group).c_str(), KEY_READ);
  DWORD size = data.size();
  if (!key.GetBinary("EDID", data.data(), size)) {
    Clear();
    return false;
  }
  // The stored size replaces the buffer size passed in. Validate is called to recognise the
  // layout, and its verdict does not affect the result, which only says that data was found.
  length = size;
  Validate();
  return true;
}

bool MonitorEdid::Validate() {
  secondLayout = false;
  // A length from the display beyond the record holds bytes nobody has.
  if (length > data.size()) return false;
  // The bytes of an EDID add up to a multiple of 256. This must follow the length check, or the
  // sum would run past the array.
  if (length != 0 && std::accumulate(data.begin(), data.begin() + length, 0u) % 256 != 0) return false;
  if (std::equal(kEdidHeader.begin(), kEdidHeader.end(), data.begin())) return true;
  if (length != data.size()) return false;
  // Without the usual header, a record counts as the second layout if it has full length and
  // blanks in bytes 56 to 63. PnpId and MonitorName read from other offsets in that case.
  if (!std::all_of(data.begin() + 56, data.begin() + 64, [](uint8_t byte) { return byte == ' '; })) return false;
  secondLayout = true;
  return true;
}

// Three letters of five bits each, with 1 for A, are followed by the product number, low byte
// first. Bytes 04 43 34 12 give 1, 2, 3 and 0x1234, so the ID is ABC1234.
std::string MonitorEdid::PnpId() const {
  const size_t o = secondLayout ? 1 : 8;
  const uint8_t b0 = data[o], b1 = data[o + 1];
  const char letters[4] = {static_cast<char>(0x40 + ((b0 >> 2) & 0x1F)),
                           static_cast<char>(0x40 + (((b0 & 3) << 3) | (b1 >> 5))),
                           static_cast<char>(0x40 + (b1 & 0x1F)), '\0'};
  char id[16];
  std::snprintf(id, sizeof id, "%s%04X", letters, data[o + 2] + 256 * data[o + 3]);
  return id;
}

std::string MonitorEdid::MonitorName() const {
  std::string name;
  if (secondLayout) {
    for (size_t at = 8; at < 40 && data[at] != '\n'; ++at) name.push_back(data[at] == '\t' ? ' ' : char(data[at]));
    return name;
  }
  // The four descriptors start at 54, 72, 90 and 108, and the last ends at 126.
  for (size_t start = kDescriptorStart; start + kDescriptorSize <= 126; start += kDescriptorSize) {
    const uint8_t* descriptor = &data[start];
    // Two leading zeros tell a text descriptor from a timing, and byte 3 gives its kind. The name
    // has up to 13 characters from byte 5 on; several name descriptors are joined.
    if (descriptor[0] != 0 || descriptor[1] != 0 || descriptor[4] != 0 || descriptor[3] != kNameDescriptor) continue;
    for (size_t at = 5; at < kDescriptorSize && descriptor[at] != 0 && descriptor[at] != '\n'; ++at) {
      name.push_back(static_cast<char>(descriptor[at]));
    }
  }
  return name;
}

// Only the part after the last backslash counts, and case does not, so MONITOR\ABC1234 equals
// abc1234.
bool SameHardwareId(std::string_view a, std::string_view b) {
  const auto last = [](std::string_view id) {
    const size_t slash = id.rfind('\\');
    return slash == std::string_view::npos ? id : id.substr(slash + 1);
  };
  const std::string_view x = last(a), y = last(b);
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
           // The casts matter because tolower is undefined for negative values, which a signed
           // char may hold.
           return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
         });
}

void MonitorSelection::ClearTexts() {
  infPath.clear();
  driverDesc.clear();
  infSection.clear();
  vendorId.clear();
  manufacturer.clear();
}

bool MonitorSelection::LoadFromRegistry(int group) {
  PageRegKey key;
  key.Open(MonitorKeyPath(group).c_str(), KEY_READ);
  infPath = key.GetString("InfPath");
  driverDesc = key.GetString("DriverDesc");
  infSection = key.GetString("InfSection");
  vendorId = key.GetString("VendorID");
  manufacturer = key.GetString("Manufacturer");
  DWORD disabled = 0;
  // A key without a description still counts as a stored choice if its settings are marked as
  // disabled. The database pointer and tree item are not set here.
  return !driverDesc.empty() || (key.GetDword("DisableSettings", disabled) && disabled != 0);
}

bool MonitorSelection::SaveToRegistry(int group) const {
  const HINF inf = database != nullptr ? database->Handle() : nullptr;
  // These checks come before the deletion below, so a selection that cannot be installed leaves
  // the existing key as it was.
  if (inf == nullptr || infSection.empty()) return false;
  const std::string path = MonitorKeyPath(group);
  PageRegKey key;
  // Values left by the previous monitor must not mix with the new ones. If a later step fails the
  // key is not rebuilt, so callers who need the old one have to back it up first.
  key.DeleteTree(path.c_str());
  if (!AdapterState().usePipe) {
    if (key.Create(path.c_str()) == 0) return false;
    if (!SetupInstallFromInfSectionA(nullptr, inf, infSection.c_str(), SPINST_REGISTRY, key.GetHandle(), nullptr, 0,
                                     nullptr, nullptr, nullptr, nullptr)) {
      return false;
    }
    // Written after the section has run, so these values win over any of the same name that it
    // set.
    return WriteSelection(key, *this);
  }

  // Through the pipe: the section runs into a scratch key, which is then copied to the monitor key.
  key.DeleteTree(kTemporaryKey);
  // SetupAPI needs a real registry handle as the root for the section's entries, so the scratch
  // key is opened directly and not through PageRegKey.
  HKEY scratch = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTemporaryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &scratch, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const BOOL installed = SetupInstallFromInfSectionA(nullptr, inf, infSection.c_str(), SPINST_REGISTRY, scratch,
                                                     nullptr, 0, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(scratch);
  bool copied = false;
  if (installed && key.Open(kTemporaryKey, KEY_ALL_ACCESS) == ERROR_SUCCESS && WriteSelection(key, *this)) {
    key.Close();
    copied = key.CopyTree(kTemporaryKey, path.c_str()) != 0;
  }
  // The scratch key is removed whether or not the copy worked, and the deletion before its
  // creation clears one left by an interrupted run.
  key.DeleteTree(kTemporaryKey);
  return copied;
}

bool MonitorSelection::FromTreeItem(HTREEITEM item, MonitorInfDatabase& from) {
  ClearTexts();
  // Models not yet shown in a tree hold a null item, so a null search would match the first of
  // them.
  if (item == nullptr) return false;
  for (MonitorInfManufacturer& manufacturer : from.Manufacturers()) {
    if (const MonitorInfModel* model = manufacturer.FindModelByItem(item)) {
      return Fill(*this, from, manufacturer, *model);
    }
  }
  return false;
}

bool MonitorSelection::FindByHardwareId(const std::string& id, MonitorInfDatabase& from) {
  ClearTexts();
  // An empty ID would match any model whose ID is empty or ends in a backslash.
  if (id.empty()) return false;
  for (MonitorInfManufacturer& manufacturer : from.Manufacturers()) {
    if (const MonitorInfModel* model = manufacturer.FindModelByHardwareId(id)) {
      return Fill(*this, from, manufacturer, *model);
    }
  }
  return false;
}

// If the exact ID is unknown, the generic entry supplies the install section and hardware ID, and
// only the description is replaced by the monitor's own name. False means the database lacks the
// generic entry too.
bool PageMonIdentify(const MonitorEdid& edid, MonitorInfDatabase& database, MonitorSelection& result) {
  if (result.FindByHardwareId(edid.PnpId(), database)) return true;
  if (!result.FindByHardwareId(kGenericMonitorId, database)) return false;
  if (const std::string name = edid.MonitorName(); !name.empty()) {
    result.driverDesc = name;
  } else if (result.driverDesc == "Generic Monitor") {
    result.driverDesc = "DDC Monitor";
  }
  return true;
}

bool MonitorKeyBackup::Take(int group) {
  group_ = group;
  state_ = State::kNone;
  const std::string backup = MonitorBackupPath(group);
  PageRegKey key;
  key.DeleteTree(backup.c_str());
  // A key that cannot be opened is recorded as missing. That still counts as a successful backup,
  // and Restore then just deletes whatever has been written since.
  if (key.Open(MonitorKeyPath(group).c_str(), KEY_READ) != ERROR_SUCCESS) {
    state_ = State::kKeyMissing;
    return true;
  }
  key.Close();
  if (!key.CopyTree(MonitorKeyPath(group).c_str(), backup.c_str())) {
    key.DeleteTree(backup.c_str());
    return false;
  }
  state_ = State::kCopied;
  return true;
}

// The state is kept, so restoring can be repeated until Drop removes the copy. After a failed Take
// there is nothing to restore, and the monitor key is left untouched.
bool MonitorKeyBackup::Restore() {
  if (state_ == State::kNone) return false;
  const std::string path = MonitorKeyPath(group_);
  PageRegKey key;
  key.DeleteTree(path.c_str());
  return state_ == State::kKeyMissing || key.CopyTree(MonitorBackupPath(group_).c_str(), path.c_str()) != 0;
}

void MonitorKeyBackup::Drop() {
  if (state_ == State::kNone) return;
  PageRegKey key;
  key.DeleteTree(MonitorBackupPath(group_).c_str());
  state_ = State::kNone;
}

}  // namespace zrv::page
