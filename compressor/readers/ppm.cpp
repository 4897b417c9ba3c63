// PPM/PGM reader: the text forms P2 and P3 and the raw forms P5 and P6, with any
// maximum sample value from 1 to 65535, scaled to 0..255.
#include <algorithm>
#include <cstdio>

#include "compressor/image_source.h"
#include "codec/addon_messages.h"
#include "frontend/text_input.h"

namespace {

// Two bytes per raw sample hold at most this; larger maxima are refused, so the
// value map never needs more than 65536 entries.
constexpr unsigned kLargestMaximum = 65535;
constexpr unsigned kByteMapEntries = 256;
constexpr unsigned kWideMapEntries = kLargestMaximum + 1;
constexpr JSAMPLE kTopSample = 255;

struct PpmSource {
  ImageSource pub;             // first: the driver's pointer is also ours
  JSAMPLE* file_row;           // one raw row as stored; nullptr for the text forms
  JSAMPROW direct_row;         // points at file_row when it goes out unchanged
  std::size_t file_row_bytes;  // width x components x bytes per sample
  std::size_t row_samples;     // width x components
  JSAMPLE* value_map;          // file value -> sample; nullptr on the direct path
  unsigned maximum;
};

using RowStep = JDIMENSION (*)(j_compress_ptr, ImageSource*);

PpmSource* ppm_of(ImageSource* source) { return reinterpret_cast<PpmSource*>(source); }

void* allocate(j_compress_ptr cinfo, std::size_t bytes) {
  return (*cinfo->mem->alloc_small)(common_of(cinfo), JPOOL_IMAGE, bytes);
}

// A decimal number after any white space, held at the limit of an unsigned; the
// character that ends it is consumed.
unsigned read_ppm_number(j_compress_ptr cinfo, std::FILE* file) {
  unsigned value = 0;
  NumberRead read = read_unsigned_number(file, &value);
  if (read == NumberRead::FileEnded) ERREXIT(cinfo, JERR_INPUT_EOF);
  if (read == NumberRead::NotANumber) raise_addon_error(common_of(cinfo), PpmNonnumeric);
  return value;
}

void read_file_row(j_compress_ptr cinfo, PpmSource* source) {
  if (std::fread(source->file_row, 1, source->file_row_bytes, source->pub.file) !=
      source->file_row_bytes)
    ERREXIT(cinfo, JERR_INPUT_EOF);
}

// A text sample above the maximum is taken as the maximum.
JDIMENSION read_text_row(j_compress_ptr cinfo, ImageSource* pub) {
  PpmSource* source = ppm_of(pub);
  JSAMPROW out = pub->row_buffer[0];
  for (std::size_t i = 0; i < source->row_samples; ++i)
    out[i] = source->value_map[std::min(read_ppm_number(cinfo, pub->file), source->maximum)];
  return 1;
}

// Raw samples index the map unchecked: the map covers every value a sample of
// that width can hold, those above the maximum giving the maximum's sample.
JDIMENSION read_mapped_row(j_compress_ptr cinfo, ImageSource* pub) {
  PpmSource* source = ppm_of(pub);
  read_file_row(cinfo, source);
  JSAMPROW out = pub->row_buffer[0];
  for (std::size_t i = 0; i < source->row_samples; ++i)
    out[i] = source->value_map[source->file_row[i]];
  return 1;
}

JDIMENSION read_wide_row(j_compress_ptr cinfo, ImageSource* pub) {
  PpmSource* source = ppm_of(pub);
  read_file_row(cinfo, source);
  JSAMPROW out = pub->row_buffer[0];
  const JSAMPLE* in = source->file_row;
  for (std::size_t i = 0; i < source->row_samples; ++i, in += 2)
    out[i] = source->value_map[(static_cast<unsigned>(in[0]) << 8) | in[1]];
  return 1;
}

// At a maximum of 255 the file row is the image row: row_buffer points at it.
JDIMENSION read_direct_row(j_compress_ptr cinfo, ImageSource* source) {
  read_file_row(cinfo, ppm_of(source));
  return 1;
}

struct PpmForm {
  int digit;
  bool raw;
  int components;
  J_COLOR_SPACE color_space;
  AddonMessageCode trace;
  RowStep narrow_step;  // text rows, or raw rows with a maximum below 255
  RowStep wide_step;    // raw rows with a maximum above 255
};

constexpr PpmForm kPpmForms[] = {
    {'2', false, 1, JCS_GRAYSCALE, PgmInfoText, read_text_row, read_text_row},
    {'3', false, 3, JCS_RGB, PpmInfoText, read_text_row, read_text_row},
    {'5', true, 1, JCS_GRAYSCALE, PgmInfoRaw, read_mapped_row, read_wide_row},
    {'6', true, 3, JCS_RGB, PpmInfoRaw, read_mapped_row, read_wide_row},
};

const PpmForm& read_signature(j_compress_ptr cinfo, std::FILE* file) {
  if (std::getc(file) == 'P') {
    int digit = std::getc(file);
    for (const PpmForm& form : kPpmForms) {
      if (form.digit == digit) return form;
    }
  }
  raise_addon_error(common_of(cinfo), PpmSignatureMissing);
}

RowStep choose_row_step(const PpmForm& form, unsigned maximum) {
  if (!form.raw || maximum < 255) return form.narrow_step;
  return maximum == 255 ? read_direct_row : form.wide_step;
}

// Entry v holds v scaled to 0..255, rounded to nearest; entries above the maximum
// (present for raw samples) hold the maximum's sample.
JSAMPLE* build_value_map(j_compress_ptr cinfo, unsigned maximum) {
  unsigned entries = maximum < kByteMapEntries ? kByteMapEntries : kWideMapEntries;
  JSAMPLE* map = static_cast<JSAMPLE*>(allocate(cinfo, entries));
  for (unsigned v = 0; v <= maximum; ++v)
    map[v] = static_cast<JSAMPLE>((v * 255 + maximum / 2) / maximum);
  std::fill(map + maximum + 1, map + entries, kTopSample);
  return map;
}

void read_ppm_header(j_compress_ptr cinfo, ImageSource* pub) {
  PpmSource* source = ppm_of(pub);
  std::FILE* file = pub->file;
  const PpmForm& form = read_signature(cinfo, file);
  unsigned width = read_ppm_number(cinfo, file);
  unsigned height = read_ppm_number(cinfo, file);
  unsigned maximum = read_ppm_number(cinfo, file);
  if (width == 0 || height == 0 || maximum == 0 || maximum > kLargestMaximum)
    raise_addon_error(common_of(cinfo), PpmSignatureMissing);
  // The library refuses such images when compression starts; refusing them here
  // spares the row allocations and the empty output file.
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, JPEG_MAX_DIMENSION);

  cinfo->data_precision = 8;
  cinfo->image_width = width;
  cinfo->image_height = height;
  cinfo->input_components = form.components;
  cinfo->in_color_space = form.color_space;
  trace_addon_size(common_of(cinfo), form.trace, width, height);

  RowStep step = choose_row_step(form, maximum);
  source->maximum = maximum;
  source->row_samples = static_cast<std::size_t>(width) * form.components;
  if (form.raw) {
    source->file_row_bytes = source->row_samples * (maximum > 255 ? 2 : 1);
    source->file_row = static_cast<JSAMPLE*>(allocate(cinfo, source->file_row_bytes));
  }
  if (step == read_direct_row) {
    source->direct_row = source->file_row;
    pub->row_buffer = &source->direct_row;
  } else {
    pub->row_buffer = (*cinfo->mem->alloc_sarray)(common_of(cinfo), JPOOL_IMAGE,
                                                  static_cast<JDIMENSION>(source->row_samples), 1);
    source->value_map = build_value_map(cinfo, maximum);
  }
  pub->row_buffer_height = 1;
  pub->get_rows = step;
}

void finish_ppm(j_compress_ptr, ImageSource*) {}

}  // namespace

ImageSource* open_ppm_source(j_compress_ptr cinfo) {
  PpmSource* source = static_cast<PpmSource*>(allocate(cinfo, sizeof(PpmSource)));
  *source = PpmSource{};
  source->pub.start = read_ppm_header;
  source->pub.finish = finish_ppm;
  return &source->pub;
}
