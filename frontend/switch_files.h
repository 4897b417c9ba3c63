// Readers of the switch files (quantization tables, scan scripts) and of the
// per-component lists. Each prints its own message where it has one and returns
// false on failure; the caller then shows its usage text.
#pragma once

#include "codec/jpeg.h"

// Installs up to four tables from filename, in file order, scaled by
// scale_percent and limited to baseline when force_baseline is set.
bool read_quant_table_file(j_compress_ptr cinfo, const char* filename, int scale_percent,
                           boolean force_baseline);

// Sets scan_info/num_scans from filename (entries from JPOOL_IMAGE); an empty
// script leaves the scan settings alone.
bool read_scan_script_file(j_compress_ptr cinfo, const char* filename);

// "N[,N...]": quant_tbl_no of components 0..9, the last value repeating.
bool set_table_slots(j_compress_ptr cinfo, const char* text);

// "HxV[,HxV...]": sampling factors of components 0..9, 1x1 where not given.
bool set_sampling_factors(j_compress_ptr cinfo, const char* text);
