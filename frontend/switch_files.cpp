// Placeholder until the switch-file readers land.
#include "frontend/switch_files.h"

bool read_quant_table_file(j_compress_ptr, const char*, int, boolean) { return false; }
bool read_scan_script_file(j_compress_ptr, const char*) { return false; }
bool set_table_slots(j_compress_ptr, const char*) { return false; }
bool set_sampling_factors(j_compress_ptr, const char*) { return false; }
