#include "compressor/compressor_switches.h"

#include <cstdio>
#include <cstring>

#include "frontend/console.h"
#include "frontend/keyword_table.h"
#include "frontend/run_end.h"
#include "frontend/switch_files.h"
#include "frontend/switch_values.h"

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

constexpr int kLargestSmoothing = 100;

// What one parse collects for the second parse to install; reset at the start of
// every parse.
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
void show_banner() {
  show_banner_once("pressel JPEG compressor",
                   "Compresses BMP, PPM/PGM and Targa images to JPEG files; no warranty.");
}

void set_dct_method(j_compress_ptr cinfo, const CompressorSwitch& row, const char* value) {
  const DctWord* word = find_keyword(kDctWords, value);
  if (word == nullptr) print_compressor_usage(row.topic);
  cinfo->dct_method = word->method;
}

void set_smoothing(j_compress_ptr cinfo, const CompressorSwitch& row, const char* value) {
  int factor = 0;
  if (!read_int_value(value, &factor) || factor < 0 || factor > kLargestSmoothing)
    print_compressor_usage(row.topic);
  cinfo->smoothing_factor = factor;
}

void set_quality(ParseSettings* settings, const CompressorSwitch& row, const char* value) {
  if (!read_int_value(value, &settings->quality)) print_compressor_usage(row.topic);
  settings->table_scale = jpeg_quality_scaling(settings->quality);
}

[[noreturn]] void refuse_arithmetic() {
  std::fprintf(stderr, "%s: sorry, arithmetic coding not supported\n", shared_run.program_name.c_str());
  wait_for_key();
  end_run(1);
}

[[noreturn]] void refuse_unknown_keyword(const char* text) {
  std::fprintf(stderr, "%s: UNKNOWN KEYWORD %s\n", shared_run.program_name.c_str(), text);
  print_compressor_usage(kSwitchLines);
}

void apply_switch(j_compress_ptr cinfo, const CompressorSwitch& row, const char* value,
                  ParseSettings* settings) {
  switch (row.action) {
    case SwitchAction::RefuseArithmetic:
      refuse_arithmetic();
    case SwitchAction::Baseline:
      settings->force_baseline = true;
      break;
    case SwitchAction::DctMethod:
      set_dct_method(cinfo, row, value);
      break;
    case SwitchAction::Debug:
      show_banner();
      cinfo->err->trace_level++;
      break;
    case SwitchAction::Grayscale:
      jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
      break;
    case SwitchAction::MaxMemory:
      if (!set_memory_limit(reinterpret_cast<j_common_ptr>(cinfo), value))
        print_compressor_usage(row.topic);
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
      set_quality(settings, row, value);
      break;
    case SwitchAction::TableSlots:
      settings->table_slots = value;
      break;
    case SwitchAction::TableFile:
      settings->table_file = value;
      break;
    case SwitchAction::Restart:
      if (!set_restart_interval(cinfo, value)) print_compressor_usage(row.topic);
      break;
    case SwitchAction::Sampling:
      settings->sampling = value;
      break;
    case SwitchAction::ScanScript:
      settings->scan_file = value;
      break;
    case SwitchAction::Smoothing:
      set_smoothing(cinfo, row, value);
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
      if (!shared_run.output_is_folder) compressor_run.output_name.reset();
      continue;
    }
    if (std::strcmp(arg, "-?") == 0) print_compressor_usage(kFullUsage);
    const CompressorSwitch* row = find_keyword(kCompressorSwitches, arg + 1);
    if (row == nullptr) refuse_unknown_keyword(arg + 1);
    const char* value = nullptr;
    if (row->takes_value) {
      if (++argn >= argc) print_compressor_usage(row->topic);
      value = argv[argn];
    }
    apply_switch(cinfo, *row, value, &settings);
  }
  if (apply) install_settings(cinfo, settings);
  return argn;
}
