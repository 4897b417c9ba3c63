// Helpers for the transform engine's tests: whole coefficient images held in plain
// vectors, JPEG files written from them and read back through the library's
// coefficient interface, and the engine run in memory as the driver runs it.
#pragma once

#include <algorithm>
#include <array>
#include <csetjmp>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/jpeg.h"
#include "tests/support/escaping_errors.h"
#include "tests/support/jpeg_maker.h"
#include "transformer/engine/transform.h"

namespace engine_test {

// Images stay quantized coefficients throughout, with no trip through pixels, so results can be
// compared for exact equality. Typically random_image makes a CoefficientImage, encode turns it
// into JPEG bytes, transform runs the engine on them, and decode and first_difference check the
// outcome against an expected image. A codec error in encode, with_header or with_engine_job jumps
// back to that function's setjmp, which destroys the codec objects and throws std::runtime_error.
// Each keeps its codec state in a heap-allocated job, because locals changed after setjmp have no
// dependable value once longjmp returns.
constexpr int kBlockSize = DCTSIZE2;

// blocks_wide and blocks_high count the blocks that cover the image, without the padding to whole
// MCUs; encode adds that padding only to its own arrays.
struct Component {
  int h = 1, v = 1;
  int quant_table = 0;
  int blocks_wide = 0, blocks_high = 0;
  std::vector<JCOEF> coefficients;  // kBlockSize per block, blocks row by row

  // Row-major lookup with no bounds check: in a component 7 blocks wide, block(2, 3) starts at (3
  // * 7 + 2) * 64 = 1472. The pointer lasts until coefficients is resized or reassigned.
  JCOEF* block(int bx, int by) {
    return &coefficients[(static_cast<std::size_t>(by) * blocks_wide + bx) * kBlockSize];
  }
  const JCOEF* block(int bx, int by) const {
    return &coefficients[(static_cast<std::size_t>(by) * blocks_wide + bx) * kBlockSize];
  }
};

using QuantTable = std::array<UINT16, kBlockSize>;

// A component's quant_table is an index into quant_tables. A slot without a value means that the
// table is not defined, and encode writes none for it.
struct CoefficientImage {
  int width = 0, height = 0;
  J_COLOR_SPACE space = JCS_YCbCr;
  std::vector<Component> components;
  std::array<std::optional<QuantTable>, NUM_QUANT_TBLS> quant_tables;
};

// The library's rule for a component's size in blocks.
inline int blocks_for(int pixels, int factor, int largest_factor) {
  // Two divisions that round up, first to samples and then to blocks. 35 pixels at factor 1 of 2
  // give (35 + 1) / 2 = 18 samples, then (18 + 7) / 8 = 3 blocks.
  long samples = (static_cast<long>(pixels) * factor + largest_factor - 1) / largest_factor;
  return static_cast<int>((samples + DCTSIZE - 1) / DCTSIZE);
}

// Call this once the image size and every component's factors are set, since each component's size
// depends on the largest factors of all. It also resets the coefficients to zero, so it has to run
// before they are filled.
inline void size_components(CoefficientImage* image) {
  int largest_h = 1, largest_v = 1;
  for (const Component& comp : image->components) {
    largest_h = std::max(largest_h, comp.h);
    largest_v = std::max(largest_v, comp.v);
  }
  for (Component& comp : image->components) {
    comp.blocks_wide = blocks_for(image->width, comp.h, largest_h);
    comp.blocks_high = blocks_for(image->height, comp.v, largest_v);
    comp.coefficients.assign(
        static_cast<std::size_t>(comp.blocks_wide) * comp.blocks_high * kBlockSize, 0);
  }
}

struct Sampling {
  const char* name;
  int components;  // 1 for grayscale, else 3
  int h, v;        // of component 0; the others are 1x1
};

// GoogleTest finds this overload by argument lookup and prints the sampling's name in messages
// instead of the struct's raw bytes.
inline void PrintTo(const Sampling& sampling, std::ostream* out) { *out << sampling.name; }

// Tests pick entries by index, for example 2 for s420 and 5 for gray, so add new ones at the end.
constexpr Sampling kSamplings[] = {
    {"s444", 3, 1, 1}, {"s422", 3, 2, 1}, {"s420", 3, 2, 2},     {"s440", 3, 1, 2},
    {"s411", 3, 4, 1}, {"gray", 1, 1, 1}, {"gray2x2", 1, 2, 2},
};

constexpr TransformKind kKinds[] = {
    TransformKind::None,       TransformKind::FlipHorizontal, TransformKind::FlipVertical,
    TransformKind::Transpose,  TransformKind::Transverse,     TransformKind::Rotate90,
    TransformKind::Rotate180,  TransformKind::Rotate270,
};

inline const char* name_of(TransformKind kind) {
  // Indexed by the enumerator's numeric value, so the names must follow the enumerators' values; a
  // new kind needs its name here.
  constexpr const char* kNames[] = {"None",       "FlipHorizontal", "FlipVertical", "Transpose",
                                    "Transverse", "Rotate90",       "Rotate180",    "Rotate270"};
  return kNames[static_cast<int>(kind)];
}

// An image of random coefficients: component 0 uses table 1 and the others table 0,
// so that a kept table number shows. The tables are not symmetric.
inline CoefficientImage random_image(int width, int height, J_COLOR_SPACE space,
                                     std::vector<std::pair<int, int>> factors,
                                     unsigned seed = 1) {
  // A fixed seed makes the image repeatable, so a failing case can be run again with the same
  // coefficients.
  std::mt19937 random(seed);
  CoefficientImage image;
  image.width = width;
  image.height = height;
  image.space = space;
  for (std::size_t ci = 0; ci < factors.size(); ++ci) {
    Component comp;
    comp.h = factors[ci].first;
    comp.v = factors[ci].second;
    comp.quant_table = ci == 0 ? 1 : 0;
    image.components.push_back(comp);
  }
  size_components(&image);
  for (int slot = 0; slot < 2; ++slot) {
    QuantTable table;
    // Values run from 1 to 255: a zero divisor is not valid in a table, and 255 is the most that a
    // baseline table holds.
    for (UINT16& q : table) q = static_cast<UINT16>(1 + random() % 255);
    image.quant_tables[slot] = table;
  }
  // An AC coefficient is drawn when chance gives 0, 1 or 2 out of 0 to 9, about three in ten. The
  // others keep the zero from size_components, so blocks are sparse and contain zero runs.
  std::uniform_int_distribution<int> dc(-300, 300), ac(-60, 60), chance(0, 9);
  for (Component& comp : image.components) {
    for (std::size_t i = 0; i < comp.coefficients.size(); ++i) {
      if (i % kBlockSize == 0) {
        comp.coefficients[i] = static_cast<JCOEF>(dc(random));
      } else if (chance(random) < 3) {
        comp.coefficients[i] = static_cast<JCOEF>(ac(random));
      }
    }
  }
  return image;
}

inline CoefficientImage random_image(int width, int height, const Sampling& sampling,
                                     unsigned seed = 1) {
  if (sampling.components == 1)
    return random_image(width, height, JCS_GRAYSCALE, {{sampling.h, sampling.v}}, seed);
  return random_image(width, height, JCS_YCbCr, {{sampling.h, sampling.v}, {1, 1}, {1, 1}},
                      seed);
}

// first and count are in block rows, and count may not exceed the maximum access declared when the
// array was requested. The returned rows hold only until the next access to the same array, which
// may swap them out. Pass writable when changing blocks, or the changes can be lost on a swap.
inline JBLOCKARRAY rows_of(j_common_ptr cinfo, jvirt_barray_ptr array, int first, int count,
                           bool writable) {
  return (*cinfo->mem->access_virt_barray)(cinfo, array, first, count, writable);
}

// With arithmetic set the file is arithmetic-coded, which holds any coefficient.
inline std::string encode(const CoefficientImage& image, bool arithmetic = false) {
  struct Job {
    jpeg_compress_struct cinfo;
    EscapingErrors errors;
    MemoryDestination output;
  };
  auto job = std::make_unique<Job>();
  jpeg_compress_struct& cinfo = job->cinfo;
  cinfo.err = escaping_errors(&job->errors);
  jpeg_create_compress(&cinfo);
  if (setjmp(job->errors.escape)) {
    jpeg_destroy_compress(&cinfo);
    throw std::runtime_error(std::string("encode: ") + job->errors.message);
  }
  jpeg_mem_dest(&cinfo, &job->output.buffer, &job->output.size);
  cinfo.image_width = image.width;
  cinfo.image_height = image.height;
  cinfo.input_components = static_cast<int>(image.components.size());
  cinfo.in_color_space = image.space;
  jpeg_set_defaults(&cinfo);
  // Set after the defaults, which choose a file colour space of their own. Both calls also reset
  // sampling factors and table numbers, so the components' values are assigned further down.
  jpeg_set_colorspace(&cinfo, image.space);
  cinfo.optimize_coding = arithmetic ? FALSE : TRUE;
  cinfo.arith_code = arithmetic ? TRUE : FALSE;
  for (int slot = 0; slot < NUM_QUANT_TBLS; ++slot) {
    if (!image.quant_tables[slot]) continue;
    unsigned int values[kBlockSize];
    for (int i = 0; i < kBlockSize; ++i) values[i] = (*image.quant_tables[slot])[i];
    // Scale 100 leaves each value as it is: 37 becomes (37 * 100 + 50) / 100 = 37. The final TRUE
    // caps values at 255, which random_image's tables never exceed.
    jpeg_add_quant_table(&cinfo, slot, values, 100, TRUE);
  }
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  std::vector<jvirt_barray_ptr> arrays;
  for (std::size_t ci = 0; ci < image.components.size(); ++ci) {
    const Component& comp = image.components[ci];
    cinfo.comp_info[ci].h_samp_factor = comp.h;
    cinfo.comp_info[ci].v_samp_factor = comp.v;
    cinfo.comp_info[ci].quant_tbl_no = comp.quant_table;
    // Rounded up to whole groups of the sampling factor: 13 blocks at factor 2 become 14. The
    // strips below are accessed comp.v rows at a time, so the last one must exist in full. The
    // array is requested pre-zeroed, so padding that is not written stays zero.
    int columns = (comp.blocks_wide + comp.h - 1) / comp.h * comp.h;
    int rows = (comp.blocks_high + comp.v - 1) / comp.v * comp.v;
    arrays.push_back((*cinfo.mem->request_virt_barray)(common, JPOOL_IMAGE, TRUE, columns, rows,
                                                        comp.v));
  }
  // This call comes before the fill because it allocates the requested arrays, which cannot be
  // accessed earlier. The coefficients are not read until jpeg_finish_compress.
  jpeg_write_coefficients(&cinfo, arrays.data());
  for (std::size_t ci = 0; ci < image.components.size(); ++ci) {
    const Component& comp = image.components[ci];
    for (int by0 = 0; by0 < comp.blocks_high; by0 += comp.v) {
      JBLOCKARRAY rows = rows_of(common, arrays[ci], by0, comp.v, true);
      // The last strip may reach into the padding: with 5 block rows and comp.v 2, the strip at 4
      // copies only its first row, as the component has no row 5.
      for (int k = 0; k < comp.v && by0 + k < comp.blocks_high; ++k)
        for (int bx = 0; bx < comp.blocks_wide; ++bx)
          std::copy_n(comp.block(bx, by0 + k), kBlockSize, rows[k][bx]);
    }
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return job->output.bytes();
}

// What read returns for a decompressor that has read the header of bytes; a codec
// error throws, its message headed by what.
template <typename Read>
auto with_header(const std::string& bytes, const char* what, Read read) {
  // read may stop at any stage, as frame_of does right after the header, because
  // jpeg_destroy_decompress accepts an object in any state. Its result must not point into cinfo,
  // which is destroyed before the return.
  struct Job {
    jpeg_decompress_struct cinfo;
    EscapingErrors errors;
  };
  auto job = std::make_unique<Job>();
  jpeg_decompress_struct& cinfo = job->cinfo;
  cinfo.err = escaping_errors(&job->errors);
  jpeg_create_decompress(&cinfo);
  if (setjmp(job->errors.escape)) {
    jpeg_destroy_decompress(&cinfo);
    throw std::runtime_error(std::string(what) + ": " + job->errors.message);
  }
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  auto result = read(cinfo);
  jpeg_destroy_decompress(&cinfo);
  return result;
}

inline CoefficientImage decode(const std::string& bytes) {
  return with_header(bytes, "decode", [](jpeg_decompress_struct& cinfo) {
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    CoefficientImage image;
    image.width = cinfo.image_width;
    image.height = cinfo.image_height;
    image.space = cinfo.jpeg_color_space;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
      const jpeg_component_info& info = cinfo.comp_info[ci];
      Component comp;
      comp.h = info.h_samp_factor;
      comp.v = info.v_samp_factor;
      comp.quant_table = info.quant_tbl_no;
      comp.blocks_wide = info.width_in_blocks;
      comp.blocks_high = info.height_in_blocks;
      comp.coefficients.resize(static_cast<std::size_t>(comp.blocks_wide) * comp.blocks_high *
                               kBlockSize);
      // The blocks are copied out here because jpeg_finish_decompress releases the arrays that
      // hold them.
      for (int by = 0; by < comp.blocks_high; ++by) {
        JBLOCKARRAY row = rows_of(reinterpret_cast<j_common_ptr>(&cinfo), arrays[ci], by, 1, false);
        for (int bx = 0; bx < comp.blocks_wide; ++bx)
          std::copy_n(row[0][bx], kBlockSize, comp.block(bx, by));
      }
      image.components.push_back(std::move(comp));
    }
    for (int slot = 0; slot < NUM_QUANT_TBLS; ++slot) {
      if (cinfo.quant_tbl_ptrs[slot] == nullptr) continue;
      QuantTable table;
      std::copy_n(cinfo.quant_tbl_ptrs[slot]->quantval, kBlockSize, table.begin());
      image.quant_tables[slot] = table;
    }
    jpeg_finish_decompress(&cinfo);
    return image;
  });
}

inline TransformRequest request_for(TransformKind kind, bool trim_edges = false,
                                    bool to_grayscale = false) {
  // Value-initialized, so crop starts out false and the request covers the whole frame until a
  // caller places a region.
  TransformRequest request{};
  request.kind = kind;
  request.trim_edges = trim_edges;
  request.to_grayscale = to_grayscale;
  return request;
}

// The frame transform_frame gives request on jpeg's header, as the driver asks for
// it before it places a crop.
inline TransformFrame frame_of(const std::string& jpeg, const TransformRequest& request) {
  return with_header(jpeg, "frame", [&request](jpeg_decompress_struct& cinfo) {
    return transform_frame(&cinfo, request);
  });
}

// The engine between the library calls in the driver's order. max_memory 0 keeps the
// library's default limit.
struct EngineJob {
  jpeg_decompress_struct source;
  jpeg_compress_struct destination;
  MemoryDestination output;
};

inline void run_engine_steps(EngineJob* job, const std::string& jpeg, TransformRequest* request,
                             long max_memory) {
  jpeg_decompress_struct* source = &job->source;
  jpeg_compress_struct* destination = &job->destination;
  // The limit has to be in place before the arrays are allocated, since that is when the library
  // decides what goes to temporary files.
  if (max_memory > 0) {
    source->mem->max_memory_to_use = max_memory;
    destination->mem->max_memory_to_use = max_memory;
  }
  jpeg_mem_src(source, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(source, TRUE);
  // Planning precedes the read because jpeg_read_coefficients allocates the virtual arrays
  // requested on source so far, along with its own.
  plan_transform_workspace(source, request);
  jvirt_barray_ptr* source_arrays = jpeg_read_coefficients(source);
  jpeg_copy_critical_parameters(source, destination);
  // Follows the copy of the critical parameters, which would otherwise overwrite adjustments made
  // to destination. optimize_coding is set late for the same reason, as that copy resets the
  // defaults.
  jvirt_barray_ptr* arrays = adjust_transform_output(source, destination, source_arrays, request);
  destination->optimize_coding = TRUE;
  jpeg_mem_dest(destination, &job->output.buffer, &job->output.size);
  jpeg_write_coefficients(destination, arrays);
  // Blocks can still be filled in after jpeg_write_coefficients, because the entropy coder reads
  // the arrays only in jpeg_finish_compress.
  execute_transform(source, destination, source_arrays, request);
  jpeg_finish_compress(destination);
  jpeg_destroy_compress(destination);
  // Source finishes last: this releases its arrays, which destination may still be reading until
  // its own finish.
  jpeg_finish_decompress(source);
  jpeg_destroy_decompress(source);
}

// The output of steps(job) on a fresh engine job, whose steps end with both objects
// destroyed; a codec error throws, its message headed by what.
template <typename Steps>
std::string with_engine_job(const char* what, Steps steps) {
  struct Job : EngineJob {
    EscapingErrors errors;  // both objects': one escape
  };
  auto job = std::make_unique<Job>();
  job->source.err = escaping_errors(&job->errors);
  job->destination.err = &job->errors.pub;
  jpeg_create_decompress(&job->source);
  jpeg_create_compress(&job->destination);
  // Both objects exist by now, so an error at any later step can destroy the two of them, however
  // far each had come.
  if (setjmp(job->errors.escape)) {
    jpeg_destroy_compress(&job->destination);
    jpeg_destroy_decompress(&job->source);
    throw std::runtime_error(std::string(what) + ": " + job->errors.message);
  }
  steps(job.get());
  return job->output.bytes();
}

// request is taken by value, so whatever the engine changes through the pointer stays in this copy
// and a caller can run the same request again.
inline std::string transform(const std::string& jpeg, TransformRequest request,
                             long max_memory = 0) {
  return with_engine_job("transform", [&](EngineJob* job) {
    run_engine_steps(job, jpeg, &request, max_memory);
  });
}

// As the transformer runs it: the library's standard error managers, which print the
// message and end the process with status 1.
inline void transform_with_standard_errors(const std::string& jpeg, TransformRequest request) {
  // No setjmp is needed, since the standard error exit does not return. The output is dropped;
  // only the message and the exit status matter to a caller.
  struct Job : EngineJob {
    jpeg_error_mgr source_errors, destination_errors;
  };
  auto job = std::make_unique<Job>();
  job->source.err = jpeg_std_error(&job->source_errors);
  job->destination.err = jpeg_std_error(&job->destination_errors);
  jpeg_create_decompress(&job->source);
  jpeg_create_compress(&job->destination);
  run_engine_steps(job.get(), jpeg, &request, 0);
}

// Empty when the two images agree in size, colour space, components, sampling,
// table numbers, every coefficient and the tables the components use.
inline std::string first_difference(const CoefficientImage& expected,
                                    const CoefficientImage& actual) {
  std::ostringstream out;
  if (expected.width != actual.width || expected.height != actual.height) {
    out << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
        << "x" << expected.height;
    return out.str();
  }
  if (expected.space != actual.space) return "colour space";
  if (expected.components.size() != actual.components.size()) return "component count";
  for (std::size_t ci = 0; ci < expected.components.size(); ++ci) {
    const Component& want = expected.components[ci];
    const Component& got = actual.components[ci];
    out << "component " << ci << ": ";
    if (want.h != got.h || want.v != got.v) {
      out << "sampling " << got.h << "x" << got.v << ", expected " << want.h << "x" << want.v;
      return out.str();
    }
    if (want.quant_table != got.quant_table) return out.str() + "table number";
    // Equal block counts are established before the loops, which index both images with want's
    // dimensions.
    if (want.blocks_wide != got.blocks_wide || want.blocks_high != got.blocks_high)
      return out.str() + "size in blocks";
    for (int by = 0; by < want.blocks_high; ++by)
      for (int bx = 0; bx < want.blocks_wide; ++bx)
        for (int i = 0; i < kBlockSize; ++i)
          if (want.block(bx, by)[i] != got.block(bx, by)[i]) {
            out << "block (" << bx << ", " << by << ") coefficient " << i << " is "
                << got.block(bx, by)[i] << ", expected " << want.block(bx, by)[i];
            return out.str();
          }
    const auto& want_table = expected.quant_tables[want.quant_table];
    const auto& got_table = actual.quant_tables[got.quant_table];
    // A table missing on either side counts as a difference, even if both lack it. Tables that no
    // component uses are not compared.
    if (!got_table || !want_table || *got_table != *want_table)
      return out.str() + "quantization table";
    // Clears the prefix, so that a message names only the component that differs.
    out.str("");
  }
  return "";
}

}  // namespace engine_test
