// Code page 437, the character set of a PC's screen and of BBS terminals.
#pragma once

#include <cstdint>

namespace harness::detail {

// The Unicode character that code page 437 shows for `byte` (0x80-0xff);
// bytes below 0x80 are ASCII and map to themselves.
uint32_t cp437_to_unicode(unsigned char byte);
// The code page 437 byte that shows `cp`, or -1 when it has none.
int unicode_to_cp437(uint32_t cp);

}  // namespace harness::detail
