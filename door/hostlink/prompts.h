// The game's small prompts: the waiter's indecision line and the RIP banner.
#pragma once

void prompt_indecision();           // "<random line> <player's name>."
void rip_banner(const char* name);  // only when INFO line 6 is 2
