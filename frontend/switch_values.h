// Value readers shared by every program's switch handlers. Each reader returns
// false when the value is wrong; the caller then shows its own usage topic.
#pragma once

#include <cstdint>

#include "codec/jpeg.h"

// Reads value as "%d" does (blanks, a sign, digits; the rest ignored, or left at
// *rest when rest is given). Numbers beyond an int are held at its limits.
bool read_int_value(const char* value, int* number, const char** rest = nullptr);

// Reads value as "%ld%c" does: a number and the character right after it, 0 when
// there is none. Numbers beyond a long are held at its limits.
bool read_number_and_letter(const char* value, long* number, char* letter);

// "N" thousands of bytes, "Nm"/"NM" millions: the object's max_memory_to_use.
bool set_memory_limit(j_common_ptr cinfo, const char* value);

// "N" pixels, "Nm"/"NM" millions; a negative count is refused.
bool read_pixel_count(const char* value, std::uint64_t* pixels);

// "N" MCU rows, "Nb"/"NB" MCU blocks, N from 0 to 65535.
bool set_restart_interval(j_compress_ptr cinfo, const char* value);

// Prints "<title>, build YYYY-MMM-DD (libjpeg API 62)" and the notice line, once per
// run (shared_run.banner_shown).
void show_banner_once(const char* title, const char* notice);
