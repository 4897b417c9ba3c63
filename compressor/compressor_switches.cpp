#include "compressor/compressor_switches.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "frontend/console.h"
#include "frontend/run_end.h"
#include "frontend/switch_files.h"

CompressorRunState compressor_run;

namespace {

enum class SwitchAction {
  RefuseArithmetic,
  Baseline,
  DctMethod,
  Debug,
  Grayscale,
  MaxMemory,
  Optimize,
  NoOptimize,
  OutputName,
  Progressive,
  Quality,
  TableSlots,
  TableFile,
  Restart,
  Sampling,
  ScanScript,
  Smoothing,
  ForceTarga,
  Help,
};

struct CompressorSwitch {
  const char* keyword;
  int min_length;
  bool takes_value;
  SwitchAction action;
  char topic;  // usage topic for a missing or bad value
};

// Tested in this order; the first match wins, which shares out the short forms.
constexpr CompressorSwitch kCompressorSwitches[] = {
    {"arithmetic", 1, false, SwitchAction::RefuseArithmetic, 0},
    {"baseline", 1, false, SwitchAction::Baseline, 0},
    {"dct", 2, true, SwitchAction::DctMethod, 'd'},
    {"debug", 5, false, SwitchAction::Debug, 0},
    {"dbg", 3, false, SwitchAction::Debug, 0},
    {"verbose", 3, false, SwitchAction::Debug, 0},
    {"grayscale", 2, false, SwitchAction::Grayscale, 0},
    {"greyscale", 2, false, SwitchAction::Grayscale, 0},
    {"maxmemory", 3, true, SwitchAction::MaxMemory, 'm'},
    {"optimize", 3, false, SwitchAction::Optimize, 0},
    {"optimise", 3, false, SwitchAction::Optimize, 0},
    {"nooptimize", 3, false, SwitchAction::NoOptimize, 0},
    {"nooptimise", 3, false, SwitchAction::NoOptimize, 0},
    {"outfile", 1, true, SwitchAction::OutputName, 'o'},
    {"progressive", 1, false, SwitchAction::Progressive, 0},
    {"quality", 1, true, SwitchAction::Quality, 'q'},
    {"qslots", 2, true, SwitchAction::TableSlots, 'q'},
    {"qtables", 2, true, SwitchAction::TableFile, 'q'},
    {"restart", 1, true, SwitchAction::Restart, 'r'},
    {"sample", 2, true, SwitchAction::Sampling, 's'},
    {"scans", 2, true, SwitchAction::ScanScript, 's'},
    {"smooth", 2, true, SwitchAction::Smoothing, 's'},
    {"smu", 3, true, SwitchAction::Smoothing, 's'},
    {"targa", 3, false, SwitchAction::ForceTarga, 0},
    {"help", 1, false, SwitchAction::Help, 0},
};

struct DctWord {
  const char* word;
  int min_length;
  J_DCT_METHOD method;
};

constexpr DctWord kDctWords[] = {
    {"int", 1, JDCT_ISLOW},
    {"fast", 2, JDCT_IFAST},
    {"float", 2, JDCT_FLOAT},
};

constexpr long kLargestRestart = 65535;
constexpr int kLargestSmoothing = 100;

// What one parse collects for step 4; reset at the start of every parse.
struct ParseSettings {
  int quality = 75;
  int table_scale = 100;  // percent applied to -qtables tables
  bool force_baseline = false;
  bool simple_progressive = false;
  const char* table_file = nullptr;
  const char* table_slots = nullptr;
  const char* sampling = nullptr;
  const char* scan_file = nullptr;
};

void reset_parse(j_compress_ptr cinfo) {
  compressor_run.force_targa = false;
  compressor_run.output_name.reset();
  cinfo->err->trace_level = 0;
  cinfo->optimize_coding = TRUE;
}

// Both builds print the same banner.
void show_banner_once() {
  if (compressor_run.banner_shown) return;
  compressor_run.banner_shown = true;
  std::fprintf(stderr, "pressel JPEG compressor, build %s (libjpeg API %d)\n", build_date().c_str(),
               JPEG_LIB_VERSION);
  std::fputs("Compresses BMP, PPM/PGM and Targa images to JPEG files; no warranty.\n", stderr);
}

// Reads value as "%d" does; false when no number starts it.
bool read_int(const char* value, int* number) { return std::sscanf(value, "%d", number) == 1; }

// Reads value as "%ld%c" does: a number and the character right after it (0 when
// there is none); false when no number starts it.
bool read_number_and_letter(const char* value, long* number, char* letter) {
  *letter = 0;
  return std::sscanf(value, "%ld%c", number, letter) >= 1;
}

// n * factor, held at the limits of a long instead of overflowing.
long saturating_product(long n, long factor) {
  if (n > LONG_MAX / factor) return LONG_MAX;
  if (n < LONG_MIN / factor) return LONG_MIN;
  return n * factor;
}

void set_dct_method(j_compress_ptr cinfo, const CompressorSwitch& spec, const char* value) {
  for (const DctWord& word : kDctWords) {
    if (keyword_match(value, word.word, word.min_length)) {
      cinfo->dct_method = word.method;
      return;
    }
  }
  print_compressor_usage(spec.topic);
}

// The value counts in thousands of bytes; an "m" suffix in thousands of those.
void set_memory_limit(j_compress_ptr cinfo, const CompressorSwitch& spec, const char* value) {
  long thousands = 0;
  char letter = 0;
  if (!read_number_and_letter(value, &thousands, &letter)) print_compressor_usage(spec.topic);
  if (letter == 'm' || letter == 'M') thousands = saturating_product(thousands, 1000);
  cinfo->mem->max_memory_to_use = saturating_product(thousands, 1000);
}

void set_restart(j_compress_ptr cinfo, const CompressorSwitch& spec, const char* value) {
  long count = 0;
  char letter = 0;
  if (!read_number_and_letter(value, &count, &letter) || count < 0 || count > kLargestRestart)
    print_compressor_usage(spec.topic);
  if (letter == 'b' || letter == 'B') {
    cinfo->restart_interval = static_cast<unsigned int>(count);
    cinfo->restart_in_rows = 0;
  } else {
    cinfo->restart_in_rows = static_cast<int>(count);
  }
}

void set_smoothing(j_compress_ptr cinfo, const CompressorSwitch& spec, const char* value) {
  int factor = 0;
  if (!read_int(value, &factor) || factor < 0 || factor > kLargestSmoothing)
    print_compressor_usage(spec.topic);
  cinfo->smoothing_factor = factor;
}

void set_quality(ParseSettings* settings, const CompressorSwitch& spec, const char* value) {
  if (!read_int(value, &settings->quality)) print_compressor_usage(spec.topic);
  settings->table_scale = jpeg_quality_scaling(settings->quality);
}

[[noreturn]] void refuse_arithmetic() {
  std::fprintf(stderr, "%s: sorry, arithmetic coding not supported\n", program_name.c_str());
  wait_for_key();
  end_run(1);
}

[[noreturn]] void refuse_unknown_keyword(const char* text) {
  std::fprintf(stderr, "%s: UNKNOWN KEYWORD %s\n", program_name.c_str(), text);
  print_compressor_usage(kSwitchLines);
}

void apply_switch(j_compress_ptr cinfo, const CompressorSwitch& spec, const char* value,
                  ParseSettings* settings) {
  switch (spec.action) {
    case SwitchAction::RefuseArithmetic:
      refuse_arithmetic();
    case SwitchAction::Baseline:
      settings->force_baseline = true;
      break;
    case SwitchAction::DctMethod:
      set_dct_method(cinfo, spec, value);
      break;
    case SwitchAction::Debug:
      show_banner_once();
      cinfo->err->trace_level++;
      break;
    case SwitchAction::Grayscale:
      jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
      break;
    case SwitchAction::MaxMemory:
      set_memory_limit(cinfo, spec, value);
      break;
    case SwitchAction::Optimize:
      cinfo->optimize_coding = TRUE;
      break;
    case SwitchAction::NoOptimize:
      cinfo->optimize_coding = FALSE;
      break;
    case SwitchAction::OutputName:
      compressor_run.output_name = value;
      break;
    case SwitchAction::Progressive:
      settings->simple_progressive = true;
      break;
    case SwitchAction::Quality:
      set_quality(settings, spec, value);
      break;
    case SwitchAction::TableSlots:
      settings->table_slots = value;
      break;
    case SwitchAction::TableFile:
      settings->table_file = value;
      break;
    case SwitchAction::Restart:
      set_restart(cinfo, spec, value);
      break;
    case SwitchAction::Sampling:
      settings->sampling = value;
      break;
    case SwitchAction::ScanScript:
      settings->scan_file = value;
      break;
    case SwitchAction::Smoothing:
      set_smoothing(cinfo, spec, value);
      break;
    case SwitchAction::ForceTarga:
      compressor_run.force_targa = true;
      break;
    case SwitchAction::Help:
      print_compressor_usage(kFullUsage);
  }
}

// The order matters: the table file overrides the tables of the quality, and a
// scan script overrides simple progression.
void install_settings(j_compress_ptr cinfo, const ParseSettings& settings) {
  boolean baseline = settings.force_baseline ? TRUE : FALSE;
  jpeg_set_quality(cinfo, settings.quality, baseline);
  if (settings.table_file != nullptr &&
      !read_quant_table_file(cinfo, settings.table_file, settings.table_scale, baseline))
    print_compressor_usage('q');
  if (settings.table_slots != nullptr && !set_table_slots(cinfo, settings.table_slots))
    print_compressor_usage('q');
  if (settings.sampling != nullptr && !set_sampling_factors(cinfo, settings.sampling))
    print_compressor_usage('s');
  if (settings.simple_progressive) jpeg_simple_progression(cinfo);
  if (settings.scan_file != nullptr && !read_scan_script_file(cinfo, settings.scan_file))
    print_compressor_usage('s');
}

const CompressorSwitch* find_switch(const char* text) {
  for (const CompressorSwitch& spec : kCompressorSwitches) {
    if (keyword_match(text, spec.keyword, spec.min_length)) return &spec;
  }
  return nullptr;
}

}  // namespace

int parse_compressor_switches(j_compress_ptr cinfo, int argc, char** argv, int last_done,
                              bool apply) {
  ParseSettings settings;
  reset_parse(cinfo);
  int argn = 1;
  for (; argn < argc; ++argn) {
    const char* arg = argv[argn];
    if (arg[0] != '-') {
      if (argn > last_done) break;
      // An input already compressed: a plain -outfile before it was its own.
      if (!compressor_run.output_is_folder) compressor_run.output_name.reset();
      continue;
    }
    if (std::strcmp(arg, "-?") == 0) print_compressor_usage(kFullUsage);
    const CompressorSwitch* spec = find_switch(arg + 1);
    if (spec == nullptr) refuse_unknown_keyword(arg + 1);
    const char* value = nullptr;
    if (spec->takes_value) {
      if (++argn >= argc) print_compressor_usage(spec->topic);
      value = argv[argn];
    }
    apply_switch(cinfo, *spec, value, &settings);
  }
  if (apply) install_settings(cinfo, settings);
  return argn;
}
