// Statistic changes handed to the host game, and its news file PWL.NWS.
#pragma once

#include <cstdint>
#include <string>

std::string stat_code(int16_t kind, int32_t amount, int16_t gain);
std::string stat_name(int16_t kind, int32_t amount, int16_t colour);
std::string note_heading();
void award(int16_t kind, int32_t amount, int16_t gain, const char* text);
void news_write(const std::string& text);
