#include "decompressor/decompressor_switches.h"

#include <cstdio>

#include "decompressor/decompressor_usage.h"
#include "decompressor/writers/colormap.h"
#include "frontend/console.h"
#include "frontend/keyword_table.h"
#include "frontend/output_files.h"
#include "frontend/platform.h"
#include "frontend/run_end.h"
#include "frontend/switch_values.h"

OutputFormat output_format = OutputFormat::Bmp;
std::string output_name;

namespace {

struct ValueWord {
  const char* keyword;
  int min_length;
  int value;
};

constexpr ValueWord kDitherModes[] = {
    {"fs", 2, JDITHER_FS},
    {"none", 2, JDITHER_NONE},
    {"ordered", 2, JDITHER_ORDERED},
};

// Each handler applies one switch; false means its value is bad.
using SwitchHandler = bool (*)(j_decompress_ptr cinfo, const char* value, bool apply);

bool select_bmp(j_decompress_ptr, const char*, bool) {
  output_format = OutputFormat::Bmp;
  return true;
}

bool set_colour_count(j_decompress_ptr cinfo, const char* value, bool) {
  int count;
  if (!read_int_value(value, &count)) return false;
  cinfo->desired_number_of_colors = count;
  cinfo->quantize_colors = TRUE;
  return true;
}

bool set_dct_method(j_decompress_ptr cinfo, const char* value, bool) {
  const DctWord* word = find_keyword(kDctWords, value);
  if (word == nullptr) return false;
  cinfo->dct_method = word->method;
  return true;
}

bool set_dither_mode(j_decompress_ptr cinfo, const char* value, bool) {
  const ValueWord* word = find_keyword(kDitherModes, value);
  if (word == nullptr) return false;
  cinfo->dither_mode = static_cast<J_DITHER_MODE>(word->value);
  return true;
}

bool raise_trace_level(j_decompress_ptr cinfo, const char*, bool) {
  show_banner_once("spoolex JPEG decompressor",
                   "Decodes JPEG files to BMP, PPM/PGM, Targa or GIF images; no warranty.");
  cinfo->err->trace_level++;
  return true;
}

bool choose_speed(j_decompress_ptr cinfo, const char*, bool) {
  cinfo->two_pass_quantize = FALSE;
  cinfo->dither_mode = JDITHER_ORDERED;
  if (!cinfo->quantize_colors) cinfo->desired_number_of_colors = 216;
  cinfo->dct_method = JDCT_IFAST;
  cinfo->do_fancy_upsampling = FALSE;
  return true;
}

bool select_gif(j_decompress_ptr, const char*, bool) {
  output_format = OutputFormat::Gif;
  return true;
}

bool force_grayscale(j_decompress_ptr cinfo, const char*, bool) {
  cinfo->out_color_space = JCS_GRAYSCALE;
  return true;
}

bool read_colour_map(j_decompress_ptr cinfo, const char* value, bool apply) {
  if (!apply) return true;
  File file(open_file(value, "rb"));
  if (!file) {
    report_file_failure("open", value, /*explain=*/false);
    end_run(1);
  }
  read_colour_map_file(cinfo, file.get());
  cinfo->quantize_colors = TRUE;
  return true;
}

// Thousands of bytes, or millions with a following "m".
bool limit_memory(j_decompress_ptr cinfo, const char* value, bool) {
  return set_memory_limit(reinterpret_cast<j_common_ptr>(cinfo), value);
}

bool drop_smoothing(j_decompress_ptr cinfo, const char*, bool) {
  cinfo->do_fancy_upsampling = FALSE;
  return true;
}

bool quantize_in_one_pass(j_decompress_ptr cinfo, const char*, bool) {
  cinfo->two_pass_quantize = FALSE;
  return true;
}

bool select_os2_bmp(j_decompress_ptr, const char*, bool) {
  output_format = OutputFormat::Os2Bmp;
  return true;
}

bool set_output_name(j_decompress_ptr, const char* value, bool) {
  output_name = value;
  return true;
}

bool select_pnm(j_decompress_ptr, const char*, bool) {
  output_format = OutputFormat::Pnm;
  return true;
}

bool select_rle(j_decompress_ptr, const char*, bool) {
  output_format = OutputFormat::Rle;
  return true;
}

// "%d/%d"; which fractions work is the library's matter.
bool set_scale(j_decompress_ptr cinfo, const char* value, bool) {
  int numerator, denominator;
  const char* rest = nullptr;
  if (!read_int_value(value, &numerator, &rest) || *rest != '/') return false;
  if (!read_int_value(rest + 1, &denominator)) return false;
  cinfo->scale_num = static_cast<unsigned>(numerator);
  cinfo->scale_denom = static_cast<unsigned>(denominator);
  return true;
}

bool select_targa(j_decompress_ptr, const char*, bool) {
  output_format = OutputFormat::Targa;
  return true;
}

struct SwitchKeyword {
  const char* keyword;
  int min_length;
  bool takes_value;
  int topic;  // usage topic for a missing or bad value
  SwitchHandler handle;
};

// Matching order: the first keyword an argument abbreviates wins.
constexpr SwitchKeyword kDecompressorSwitches[] = {
    {"bmp", 1, false, 0, select_bmp},
    {"colors", 1, true, 0, set_colour_count},
    {"colours", 1, true, 0, set_colour_count},
    {"quantize", 1, true, 0, set_colour_count},
    {"quantise", 1, true, 0, set_colour_count},
    {"dct", 2, true, 'd', set_dct_method},
    {"dither", 2, true, 'h', set_dither_mode},
    {"debug", 1, false, 0, raise_trace_level},
    {"dbg", 1, false, 0, raise_trace_level},
    {"verbose", 1, false, 0, raise_trace_level},
    {"fast", 1, false, 0, choose_speed},
    {"gif", 1, false, 0, select_gif},
    {"grayscale", 2, false, 0, force_grayscale},
    {"greyscale", 2, false, 0, force_grayscale},
    {"map", 3, true, 'f', read_colour_map},
    {"maxmemory", 3, true, 'm', limit_memory},
    {"nosmooth", 3, false, 0, drop_smoothing},
    {"onepass", 3, false, 0, quantize_in_one_pass},
    {"os2", 3, false, 0, select_os2_bmp},
    {"outfile", 1, true, 'o', set_output_name},
    {"pnm", 1, false, 0, select_pnm},
    {"ppm", 1, false, 0, select_pnm},
    {"rle", 1, false, 0, select_rle},
    {"scale", 1, true, 's', set_scale},
    {"targa", 1, false, 0, select_targa},
};

}  // namespace

int parse_decompressor_switches(j_decompress_ptr cinfo, int argc, char** argv, int last_done,
                                bool apply) {
  output_format = OutputFormat::Bmp;
  output_name.clear();
  cinfo->err->trace_level = 0;
  for (int index = 1; index < argc; ++index) {
    const char* arg = argv[index];
    if (arg[0] != '-') {
      if (index > last_done) return index;
      // A name handled before: a plain -outfile name was its own, a folder keeps applying.
      if (!shared_run.output_is_folder) output_name.clear();
      continue;
    }
    const SwitchKeyword* entry = find_keyword(kDecompressorSwitches, arg + 1);
    if (entry == nullptr) show_decompressor_usage(0);
    const char* value = nullptr;
    if (entry->takes_value) {
      if (index + 1 >= argc) show_decompressor_usage(entry->topic);
      value = argv[++index];
    }
    if (!entry->handle(cinfo, value, apply)) show_decompressor_usage(entry->topic);
  }
  return argc;
}
