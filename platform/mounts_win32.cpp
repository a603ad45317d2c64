// Windows has no mount table: a path on a share (\\server\share\...) or on
// a drive letter mapped to one is on the network, and the share is SMB.
#include <windows.h>

#include <string>

#include "platform/mounts_system.h"
#include "platform/win32_text.h"

namespace platform {

bool system_mount_holding(const std::string& canonical, Mount* mount) {
  wchar_t root[MAX_PATH * 4];
  if (!GetVolumePathNameW(widen(canonical).c_str(), root, sizeof root / sizeof root[0])) {
    return false;
  }
  const std::wstring point(root);
  mount->point = narrow(point);
  mount->source = mount->point;
  mount->options.clear();
  if (point.rfind(L"\\\\", 0) == 0 || GetDriveTypeW(root) == DRIVE_REMOTE) {
    mount->type = "smb";
    return true;
  }
  wchar_t system_name[MAX_PATH + 1];
  if (!GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, system_name,
                             sizeof system_name / sizeof system_name[0])) {
    system_name[0] = L'\0';
  }
  mount->type = narrow(system_name);
  return true;
}

}  // namespace platform
