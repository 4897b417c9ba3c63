#include "frontend/switch_files.h"

#include <climits>
#include <cstdio>

#include "platform/platform.h"
#include "frontend/printable_text.h"
#include "frontend/text_input.h"

namespace {

constexpr int kMaxScans = 100;

bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Numbers too large for an int stay at INT_MAX: the text still parses the same way,
// and the library clamps (table values) or refuses (scan parameters) the value.
int append_digit(int value, int digit) {
  if (value > (INT_MAX - digit) / 10) return INT_MAX;
  return value * 10 + digit;
}

bool fail(const char* format, const char* filename) {
  std::fprintf(stderr, format, printable_name(filename).c_str());
  return false;
}

// ---- file tokenizer ----

struct TextNumber {
  bool ok;
  int value;
  int terminator;  // the character after the number (consumed), or the offending one
};

TextNumber read_text_number(std::FILE* file) {
  int c;
  do {
    c = next_text_char(file);
  } while (is_blank(c));
  if (!is_digit(c)) return {false, 0, c};
  int value = 0;
  do {
    value = append_digit(value, c - '0');
    c = next_text_char(file);
  } while (is_digit(c));
  return {true, value, c};
}

// Like read_text_number, but reports what separates the number from the next one:
// ':', ';', EOF, or ' ' for a following digit or any other punctuation.
TextNumber read_script_number(std::FILE* file) {
  TextNumber number = read_text_number(file);
  if (!number.ok) return number;
  int c = number.terminator;
  while (is_blank(c)) c = next_text_char(file);
  if (is_digit(c)) {
    if (std::ungetc(c, file) == EOF) return {false, 0, c};
    c = ' ';
  } else if (c != ':' && c != ';' && c != EOF) {
    c = ' ';
  }
  return {true, number.value, c};
}

// ---- list scanner ----

// One integer as the "%d" conversion reads it: leading whitespace, an optional
// sign, at least one digit. Values beyond an int stay at INT_MAX or -INT_MAX.
bool scan_int(const char*& text, int* result) {
  const char* p = text;
  while (is_blank(static_cast<unsigned char>(*p))) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!is_digit(*p)) return false;
  int magnitude = 0;
  while (is_digit(*p)) magnitude = append_digit(magnitude, *p++ - '0');
  *result = negative ? -magnitude : magnitude;
  text = p;
  return true;
}

// One character as "%c" reads it; nothing at the end of the text.
bool scan_char(const char*& text, char* result) {
  if (*text == '\0') return false;
  *result = *text++;
  return true;
}

void skip_past_comma(const char*& text) {
  while (*text != '\0' && *text++ != ',') {
  }
}

}  // namespace

bool read_quant_table_file(j_compress_ptr cinfo, const char* filename, int scale_percent,
                           boolean force_baseline) {
  File file(std::fopen(filename, "r"));
  if (!file) return fail("Can't open table file %s\n", filename);
  int table = 0;
  TextNumber number;
  while ((number = read_text_number(file.get())).ok) {
    if (table == NUM_QUANT_TBLS) return fail("Too many tables in file %s\n", filename);
    unsigned int values[DCTSIZE2];
    values[0] = static_cast<unsigned int>(number.value);
    for (int i = 1; i < DCTSIZE2; ++i) {
      number = read_text_number(file.get());
      if (!number.ok) return fail("Invalid table data in file %s\n", filename);
      values[i] = static_cast<unsigned int>(number.value);
    }
    jpeg_add_quant_table(cinfo, table, values, scale_percent, force_baseline);
    ++table;
  }
  if (number.terminator != EOF) return fail("Non-numeric data in file %s\n", filename);
  // A folder opens as a file but cannot be read: that is no empty table file.
  if (std::ferror(file.get())) return fail("Can't open table file %s\n", filename);
  return true;
}

namespace {

enum class EntryResult { Ok, TooManyComponents, Invalid };

// Reads the rest of one scan entry whose first component index is already read.
EntryResult read_scan_entry(std::FILE* file, TextNumber number, jpeg_scan_info* scan) {
  scan->component_index[0] = number.value;
  int count = 1;
  while (number.terminator == ' ') {
    if (count == MAX_COMPS_IN_SCAN) return EntryResult::TooManyComponents;
    number = read_script_number(file);
    if (!number.ok) return EntryResult::Invalid;
    scan->component_index[count++] = number.value;
  }
  scan->comps_in_scan = count;
  if (number.terminator == ':') {
    int* const parameters[] = {&scan->Ss, &scan->Se, &scan->Ah, &scan->Al};
    for (int i = 0; i < 4; ++i) {
      number = read_script_number(file);
      if (!number.ok || (i < 3 && number.terminator != ' ')) return EntryResult::Invalid;
      *parameters[i] = number.value;
    }
  } else {
    scan->Ss = 0;
    scan->Se = DCTSIZE2 - 1;
    scan->Ah = 0;
    scan->Al = 0;
  }
  if (number.terminator != ';' && number.terminator != EOF) return EntryResult::Invalid;
  return EntryResult::Ok;
}

}  // namespace

bool read_scan_script_file(j_compress_ptr cinfo, const char* filename) {
  File file(std::fopen(filename, "r"));
  if (!file) return fail("Can't open scan definition file %s\n", filename);
  jpeg_scan_info scans[kMaxScans];
  int count = 0;
  TextNumber number;
  while ((number = read_script_number(file.get())).ok) {
    if (count == kMaxScans) return fail("Too many scans defined in file %s\n", filename);
    switch (read_scan_entry(file.get(), number, &scans[count])) {
      case EntryResult::TooManyComponents:
        return fail("Too many components in one scan in file %s\n", filename);
      case EntryResult::Invalid:
        return fail("Invalid scan entry format in file %s\n", filename);
      case EntryResult::Ok:
        ++count;
        break;
    }
  }
  if (number.terminator != EOF) return fail("Non-numeric data in file %s\n", filename);
  if (std::ferror(file.get())) return fail("Can't open scan definition file %s\n", filename);
  if (count > 0) {
    // Closed first: the pool ends the run through the error manager when it fails.
    file.reset();
    void* space = (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                             count * sizeof(jpeg_scan_info));
    auto* list = static_cast<jpeg_scan_info*>(space);
    for (int i = 0; i < count; ++i) list[i] = scans[i];
    cinfo->scan_info = list;
    cinfo->num_scans = count;
  }
  return true;
}

bool set_table_slots(j_compress_ptr cinfo, const char* text) {
  int slot = 0;
  for (int ci = 0; ci < MAX_COMPONENTS; ++ci) {
    if (*text != '\0') {
      const char* p = text;
      char after = ',';
      if (!scan_int(p, &slot)) return false;
      scan_char(p, &after);
      if (after != ',') return false;
      if (slot < 0 || slot >= NUM_QUANT_TBLS) {
        std::fprintf(stderr, "JPEG quantization tables are numbered 0..%d\n", NUM_QUANT_TBLS - 1);
        return false;
      }
      skip_past_comma(text);
    }
    cinfo->comp_info[ci].quant_tbl_no = slot;
  }
  return true;
}

bool set_sampling_factors(j_compress_ptr cinfo, const char* text) {
  for (int ci = 0; ci < MAX_COMPONENTS; ++ci) {
    int h = 1;
    int v = 1;
    if (*text != '\0') {
      const char* p = text;
      char times = 0;
      char after = ',';
      if (!scan_int(p, &h) || !scan_char(p, &times) || !scan_int(p, &v)) return false;
      scan_char(p, &after);
      if ((times != 'x' && times != 'X') || after != ',') return false;
      if (h < 1 || h > MAX_SAMP_FACTOR || v < 1 || v > MAX_SAMP_FACTOR) {
        std::fprintf(stderr, "JPEG sampling factors must be 1..4\n");
        return false;
      }
      skip_past_comma(text);
    }
    cinfo->comp_info[ci].h_samp_factor = h;
    cinfo->comp_info[ci].v_samp_factor = v;
  }
  return true;
}
