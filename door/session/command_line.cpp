// Reading the host game's command line.
#include "door/session/command_line.h"

#include "door/hostlink/info_file.h"
#include "door/hostlink/output.h"

namespace {

constexpr size_t kNodeTextStart = 3;  // after "/N:"

bool is_node_argument(const std::string& argument) {
  return argument.size() >= 2 && (argument[1] == 'N' || argument[1] == 'n');
}

}  // namespace

std::optional<std::string> node_text(int argc, const char* const* argv) {
  std::optional<std::string> text;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    const std::string argument = argv[i];
    // The program path passes this test too: "/nodes/tavr" yields "des/tavr" unless a later node
    // argument replaces it.
    if (!is_node_argument(argument)) continue;
    // substr(3) would throw on the two characters of "/N", so the length is tested first; "/N:12"
    // gives "12".
    text = argument.size() > kNodeTextStart ? argument.substr(kNodeTextStart) : std::string();
  }
  return text;
}

int16_t node_number_from_text(std::string text) {
  trim_right(text);
  const int32_t value = text_to_long(text);
  // Both limits are applied before the narrowing cast: cast directly, 65536 would wrap to 0, while
  // here it becomes 32767.
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(value);
}

std::string usage_text() {
  return "\n\rMake sure that the command line is as follows:\n\r\n\r\n"
         "        TAVR.EXE /N:n\n\r\n\r\n"
         "Where \"n\" is the node number. \n\rCheck TAVR.DOC for more help.\n\r\n"
         "\n\r\n\rTry running TAVRCFG.EXE for easy installation!\n";
}

std::string error_text() { return "\n\rError!\n\r\n"; }
