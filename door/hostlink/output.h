// The door's colour-coded output helpers and prompts.
#pragma once

#include <cstdint>
#include <string>

void colour_print(std::string& text);  // backtick colour codes; trims `text` in place
void trim_right(std::string& text);    // removes trailing CR, LF and blanks
void trim_right(char* text);
void print_separator();
void print_hotkey(const char* key);
void pause_key();
void print_para(const char* text);
void print_header();
void print_number(int32_t value);
int16_t number_width(int32_t value);
int16_t random_pick(int16_t n);        // 1 to n
void random_seed(uint32_t seed);       // seeds the one generator
void prompt_indecision();
void rip_banner(const char* name);
