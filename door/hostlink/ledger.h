// The daily visit ledger TAVR.DAT: counting the caller's visits of the day.
#pragma once

#include <cstdint>

// 1: the caller has no visit left today. 0: the visit may go on and has been
// counted. The ledger (visit.ledger_path) is held locked from its open to
// its last write, so nodes counting at the same moment never lose a count.
// May end the process while it waits for the ledger (a shared open).
int16_t check_turns();
