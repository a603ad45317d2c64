// Awards: a change of the caller's statistics handed to the host game.
#pragma once

#include <cstdint>
#include <string>

// The visit's first call gives "Grumbleby's BAR & GRILL`%: NEWS FLASH!",
// every later call "``" (two backticks, which show as nothing).
std::string note_heading();

// The one way a change of the caller's statistics reaches the host game:
// builds the message ("`9" name, text, " `@" amount, white stat name),
// appends the note (its bones code is visit.bones_in_paw less INFO line 7
// read now), then posts it as news when visit.news_enabled is 1 and the
// note was written (a lost note is never announced), and shows it to the
// caller followed by the "PAW A KEY!" pause.
// May end the process while it waits for a shared file.
void award(int16_t kind, int32_t amount, int16_t gain, const char* text);
