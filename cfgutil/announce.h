// The launch announcement in the host game's daily news, PWL.NWS: the same
// two-line entry shape the door writes (a news line in backtick colour
// codes, then the separator line), each line ended by CR LF.
#pragma once

#include <string>
#include <string_view>

namespace cfgutil {

inline constexpr const char* kNewsName = "PWL.NWS";

// The entry's exact bytes.
std::string launch_entry();
// Adds the entry to host_directory + "PWL.NWS" in place, under the file's
// lock (the door appends its news under the same lock), creating the file
// when it is missing: after its last line, before the Ctrl-Z that ends its
// text (platform/text_end.h), as the door adds its entries; a last line
// without a line end is continued. A failed write is cut back, so a failure
// leaves the file as it was. Returns false when nothing was written.
bool announce_launch(const std::string& host_directory);

}  // namespace cfgutil
