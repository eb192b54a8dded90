// The OpenGL profiles: named sets of the OpenGL driver's capability bits, kept under the vendor key, of which the one
// the user selects is copied into the display device's key, where the driver reads it when it is loaded.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zrv::page {

inline constexpr char kProfilesKey[] = R"(SOFTWARE\DENTROVA\QVL ZE\Profiles)";
inline constexpr char kDefaultProfileKey[] = "Default";
// Names are kept in 100 bytes with their terminator; a key with a longer name is no profile of the page's.
inline constexpr size_t kLongestProfileName = 99;

namespace capability {
inline constexpr uint32_t kDeviceOption = 0x800;  // Bit 11, of the device only.
inline constexpr uint32_t kOptionB = 0x1000;      // Bit 12, set when option B is on.
inline constexpr uint32_t kNotOptionA = 0x2000;   // Bit 13, set when option A is off.
}  // namespace capability

// What the restart check answers: nothing differs, something differs, or a restart is needed (with or without 1).
enum : int { kNothingDiffers = 0, kSomethingDiffers = 1, kRestartNeeded = 2 };

struct ProfileRecord {
  std::string name;
  uint32_t optionA = 0;
  uint32_t optionB = 0;
  uint32_t capabilities = 0;
  uint32_t capabilitiesEx = 0;
  uint32_t deleteable = 0;
};

// The page's profiles and the device state they are compared with.
struct ProfileStore {
  ProfileRecord defaultProfile;         // Its name is the shown name of the default profile.
  std::vector<ProfileRecord> profiles;  // Element 0 is the default profile.
  ProfileRecord workingProfile;
  int selectedProfile = 0;
  uint32_t deviceOptionBit = 0;
  uint32_t appliedDeviceOptionBit = 0;
  uint32_t forceIrisOverlay = 0;
  uint32_t appliedForceIrisOverlay = 0;
  bool consumerBoardMode = false;
  std::string deviceKeyPath;
  std::string secondDeviceKeyPath;
  bool unwritten = false;  // The last Apply could not write everything; the next one tries again.
};

void PageCfgNormalizeProfile(ProfileRecord& record);
void PageCfgReadProfile(const std::string& keyPath, ProfileRecord& record);
// False when the key or one of its values could not be written.
bool PageCfgWriteProfile(const std::string& keyPath, ProfileRecord& record);
// Whether a profile of that name is listed, or the name is the default profile's key; letters of either case match,
// since the registry's key names do not tell them apart.
bool PageCfgProfileNameExists(const ProfileStore& store, const std::string& name);
// Whether a name can name a profile's key: not empty, not too long, and no backslash, which would name a key below.
bool PageCfgProfileNameUsable(const std::string& name);
// Fills the profiles and the device state, and adds each profile's name to the list box when there is one.
void PageCfgLoadProfiles(ProfileStore& store, HWND listBox);
int PageCfgRestartNeed(const ProfileStore& store, ProfileRecord record);
// Writes the profiles and the selected one into the device keys; answers the restart need found before writing.
int PageCfgApplyProfiles(ProfileStore& store);

}  // namespace zrv::page
