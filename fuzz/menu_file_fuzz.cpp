// 3RDPARTY.MNU, the host game's add-on menu file, as the utility reads it:
// the entry check, Uninstall's filtered copy written over the file, and the
// text Install would append.
#include <string>

#include "cfgutil/menu_file.h"
#include "fuzz/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(fuzz::as_text(data, size));
  const std::string& dir = fuzz::scratch_dir();
  const std::string path = fuzz::write_file(cfgutil::kMenuName, content);
  const std::string door_path = dir + "TAVR.EXE";

  FUZZ_FAIL_IF(cfgutil::find_entry(dir, door_path) != cfgutil::contains_entry(content, door_path));
  const std::string filtered = cfgutil::without_entry(content, door_path);
  // Uninstall leaves no entry behind, and writes exactly the filtered copy.
  FUZZ_FAIL_IF(cfgutil::contains_entry(filtered, door_path));
  const cfgutil::RemoveResult removed = cfgutil::remove_entry(dir, door_path);
  FUZZ_FAIL_IF(removed != (cfgutil::contains_entry(content, door_path)
                               ? cfgutil::RemoveResult::removed
                               : cfgutil::RemoveResult::not_installed));
  FUZZ_FAIL_IF(fuzz::read_file(path) != filtered);
  // Install's text holds the entry, and Uninstall takes it out again.
  const std::string installed = cfgutil::appended_menu_text(filtered, door_path);
  FUZZ_FAIL_IF(!cfgutil::contains_entry(installed, door_path));
  FUZZ_FAIL_IF(cfgutil::contains_entry(cfgutil::without_entry(installed, door_path), door_path));
  return 0;
}
