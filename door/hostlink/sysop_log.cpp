/*
 * Builds one system-log line per loss, using visit.losses_logged to drop repeats; a status without
 * a path is keyed by `what`.
 */
#include "door/hostlink/sysop_log.h"

#include "door/hostlink/visit.h"
#include "platform/system_log.h"

void log_loss(const std::string& what, const platform::Status& why) {
  const std::string& file = why.path().empty() ? what : why.path();
  if (!visit.losses_logged.insert(file).second) return;
  platform::system_log("node " + std::to_string(visit.node_number) + ": " + what + ": " +
                       why.message());
}
