// What the monitor page and its dialogs know of a monitor: its EDID with the identifier and name taken from it, the
// model chosen for a display with its monitor key below the device key, and the backup kept while that key changes.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zrv::page {

class MonitorInfDatabase;

inline constexpr char kMonitorSelectKey[] = R"(SOFTWARE\DENTROVA\QVLZEMonitorSelect)";
inline constexpr char kGenericMonitorId[] = "*PNP09FF";
inline constexpr char kNoMonitorId[] = "None";

// deviceKeyPath\Mon000d, the monitor key of a display group, and deviceKeyPath\MonSaved, its backup.
std::string MonitorKeyPath(int group);
std::string MonitorBackupPath(int group);
// "LastDetected", with the digit appended for a digit other than 0.
std::string LastDetectedName(int digit);
// True when the device key can be written: deviceKeyPath\MonSave is created and removed again.
bool PageMonCanWriteDeviceKey();

struct MonitorEdid {
  std::array<uint8_t, 256> data{};
  uint32_t length = 0;
  bool secondLayout = false;

  void Clear() { *this = {}; }
  bool QueryDisplay(int group);
  bool LoadFromRegistry(int group);
  bool Validate();
  std::string PnpId() const;
  std::string MonitorName() const;
};

// Hardware identifiers compare by what follows their last backslash, without case.
bool SameHardwareId(std::string_view a, std::string_view b);

struct MonitorSelection {
  // The database the model came from; its INF handle is taken when the model is installed, since the database may
  // have been closed and opened again since.
  MonitorInfDatabase* database = nullptr;
  std::string infPath;
  std::string driverDesc;
  std::string infSection;
  std::string vendorId;
  std::string manufacturer;
  HTREEITEM treeItem = nullptr;

  void ClearTexts();
  bool LoadFromRegistry(int group);
  bool SaveToRegistry(int group) const;
  bool FromTreeItem(HTREEITEM item, MonitorInfDatabase& from);
  bool FindByHardwareId(const std::string& id, MonitorInfDatabase& from);
  bool MatchesHardwareId(std::string_view id) const { return SameHardwareId(vendorId, id); }
};

// The model of the database that the EDID names, else the generic monitor under the EDID's name.
bool PageMonIdentify(const MonitorEdid& edid, MonitorInfDatabase& database, MonitorSelection& result);

// A copy of a monitor key taken before the key is changed. A key that did not exist is restored by removing it.
class MonitorKeyBackup {
 public:
  // False when the key exists and could not be copied whole; nothing of the key may then be changed.
  bool Take(int group);
  // Puts the key back as it was taken; false when there is no backup to put back.
  bool Restore();
  // Removes the backup key.
  void Drop();
  bool Taken() const { return state_ != State::kNone; }

 private:
  enum class State { kNone, kKeyMissing, kCopied };
  State state_ = State::kNone;
  int group_ = 0;
};

}  // namespace zrv::page
