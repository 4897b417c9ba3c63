// Helpers for the EXIF tests: EXIF blocks laid out by the tests themselves (either
// byte order, the IFDs in any order, maker notes and thumbnails), the places of
// their fields, the marker path of an upright transform run in memory, pixels
// turned by the test's own rule, and Pillow as an independent EXIF reader.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "codec/jpeg.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/transformer/engine_harness.h"
#include "tests/transformer/transformer_test_support.h"
#include "transformer/metadata/marker_copy.h"
#include "transformer/metadata/orientation.h"
#include "transformer/engine/transform.h"

namespace exif_test {

constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5, kAscii = 2, kUndefined = 7;
constexpr std::uint16_t kOrientation = 0x0112, kMake = 0x010F, kXResolution = 0x011A;
constexpr std::uint16_t kExifPointer = 0x8769, kGpsPointer = 0x8825;
constexpr std::uint16_t kPixelWidth = 0xA002, kPixelHeight = 0xA003, kMakerNote = 0x927C;
constexpr std::uint16_t kExposure = 0x829A, kDateTimeOriginal = 0x9003;
constexpr std::uint16_t kThumbnailStart = 0x0201, kThumbnailLength = 0x0202;
constexpr std::uint16_t kGpsLatitudeRef = 0x0001, kGpsLatitude = 0x0002;
constexpr std::uint16_t kGpsLongitudeRef = 0x0003, kGpsLongitude = 0x0004;

// One IFD entry: numbers for SHORT, LONG and RATIONAL (two per value), bytes for
// ASCII and UNDEFINED.
struct Field {
  std::uint16_t tag;
  std::uint16_t type;
  std::vector<std::uint32_t> numbers;
  std::string bytes;

  std::uint32_t count() const {
    if (type == kRational) return static_cast<std::uint32_t>(numbers.size() / 2);
    if (type == kShort || type == kLong) return static_cast<std::uint32_t>(numbers.size());
    return static_cast<std::uint32_t>(bytes.size());
  }
  std::size_t value_size() const {
    if (type == kShort) return 2 * numbers.size();
    if (type == kLong) return 4 * numbers.size();
    if (type == kRational) return 4 * numbers.size();
    return bytes.size();
  }
};

inline Field short_field(std::uint16_t tag, std::uint32_t value) {
  return {tag, kShort, {value}, ""};
}
inline Field long_field(std::uint16_t tag, std::uint32_t value) {
  return {tag, kLong, {value}, ""};
}
inline Field rational_field(std::uint16_t tag, std::vector<std::uint32_t> pairs) {
  return {tag, kRational, std::move(pairs), ""};
}
inline Field ascii_field(std::uint16_t tag, const std::string& text) {
  return {tag, kAscii, {}, text + std::string(1, '\0')};
}
inline Field undefined_field(std::uint16_t tag, const std::string& bytes) {
  return {tag, kUndefined, {}, bytes};
}

enum class Ifd { Ifd0, Exif, Gps, Ifd1 };
enum class Section { ExifIfd, GpsIfd, Ifd1, Thumbnail };

// What a block holds. Pointers to the EXIF and GPS IFDs and IFD1's thumbnail
// fields are added by the builder; a section absent from order is left out.
struct ExifContents {
  bool big_endian = true;
  std::vector<Field> ifd0, exif, gps, ifd1;
  std::string thumbnail;  // IFD1's JPEG thumbnail
  std::vector<Section> order;
};

// A built block: the marker's data ("Exif\0\0" first) and where things went, in
// positions counted from the start of that data.
struct BuiltExif {
  std::string data;
  std::map<std::pair<Ifd, std::uint16_t>, std::size_t> entries;  // (IFD, tag) -> entry
  std::map<Ifd, std::pair<std::size_t, std::size_t>> tables;     // IFD -> [start, end)
  std::map<Ifd, std::size_t> values_end;  // where the IFD's out-of-line values end
  std::size_t thumbnail_at = 0;

  std::size_t value_at(Ifd ifd, std::uint16_t tag) const { return entries.at({ifd, tag}) + 8; }
  std::size_t ifd0_link_at() const { return tables.at(Ifd::Ifd0).second - 4; }
};

class BlockWriter {
 public:
  explicit BlockWriter(bool big_endian) : big_endian_(big_endian) {}
  void put16(std::string* s, std::size_t at, std::uint32_t v) const {
    (*s)[at + (big_endian_ ? 0 : 1)] = static_cast<char>(v >> 8 & 0xFF);
    (*s)[at + (big_endian_ ? 1 : 0)] = static_cast<char>(v & 0xFF);
  }
  void put32(std::string* s, std::size_t at, std::uint32_t v) const {
    put16(s, at + (big_endian_ ? 0 : 2), v >> 16);
    put16(s, at + (big_endian_ ? 2 : 0), v & 0xFFFF);
  }
  std::uint32_t get16(const std::string& s, std::size_t at) const {
    auto byte = [&](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(s.at(i)));
    };
    return big_endian_ ? byte(at) << 8 | byte(at + 1) : byte(at + 1) << 8 | byte(at);
  }
  std::uint32_t get32(const std::string& s, std::size_t at) const {
    return big_endian_ ? get16(s, at) << 16 | get16(s, at + 2)
                       : get16(s, at + 2) << 16 | get16(s, at);
  }
  // The value bytes of field, in the block's order.
  std::string encode(const Field& field) const {
    std::string out(field.value_size(), '\0');
    if (field.type == kShort)
      for (std::size_t i = 0; i < field.numbers.size(); ++i) put16(&out, 2 * i, field.numbers[i]);
    else if (field.type == kLong || field.type == kRational)
      for (std::size_t i = 0; i < field.numbers.size(); ++i) put32(&out, 4 * i, field.numbers[i]);
    else
      out = field.bytes;
    return out;
  }

 private:
  bool big_endian_;
};

inline std::size_t table_size(std::size_t entries) { return 2 + 12 * entries + 4; }

// Out-of-line values follow their table, each on an even position.
inline std::size_t ifd_size(const std::vector<Field>& fields) {
  std::size_t size = table_size(fields.size());
  for (const Field& f : fields)
    if (f.value_size() > 4) size += (f.value_size() + 1) / 2 * 2;
  return size;
}

inline std::vector<Field> sorted(std::vector<Field> fields) {
  std::stable_sort(fields.begin(), fields.end(),
                   [](const Field& a, const Field& b) { return a.tag < b.tag; });
  return fields;
}

inline BuiltExif build_exif(const ExifContents& contents) {
  auto has = [&](Section s) {
    return std::find(contents.order.begin(), contents.order.end(), s) != contents.order.end();
  };
  std::vector<Field> ifd0 = contents.ifd0, ifd1 = contents.ifd1;
  if (has(Section::ExifIfd)) ifd0.push_back(long_field(kExifPointer, 0));
  if (has(Section::GpsIfd)) ifd0.push_back(long_field(kGpsPointer, 0));
  if (has(Section::Thumbnail)) {
    ifd1.push_back(long_field(kThumbnailStart, 0));
    ifd1.push_back(
        long_field(kThumbnailLength, static_cast<std::uint32_t>(contents.thumbnail.size())));
  }
  ifd0 = sorted(ifd0);
  ifd1 = sorted(ifd1);
  std::vector<Field> exif = sorted(contents.exif), gps = sorted(contents.gps);
  // Offsets from the TIFF header, which stands 6 bytes into the data.
  std::map<Section, std::size_t> offsets;
  std::size_t next = 8 + ifd_size(ifd0);
  for (Section s : contents.order) {
    offsets[s] = next;
    switch (s) {
      case Section::ExifIfd:
        next += ifd_size(exif);
        break;
      case Section::GpsIfd:
        next += ifd_size(gps);
        break;
      case Section::Ifd1:
        next += ifd_size(ifd1);
        break;
      case Section::Thumbnail:
        next += (contents.thumbnail.size() + 1) / 2 * 2;
        break;
    }
  }
  auto pointer_value = [&](std::uint16_t tag) -> std::uint32_t {
    if (tag == kExifPointer) return static_cast<std::uint32_t>(offsets.at(Section::ExifIfd));
    if (tag == kGpsPointer) return static_cast<std::uint32_t>(offsets.at(Section::GpsIfd));
    if (tag == kThumbnailStart) return static_cast<std::uint32_t>(offsets.at(Section::Thumbnail));
    return 0;
  };
  for (Field& f : ifd0)
    if (f.tag == kExifPointer || f.tag == kGpsPointer) f.numbers = {pointer_value(f.tag)};
  for (Field& f : ifd1)
    if (f.tag == kThumbnailStart) f.numbers = {pointer_value(f.tag)};

  BlockWriter w(contents.big_endian);
  BuiltExif built;
  std::string& d = built.data;
  d = std::string("Exif\0\0", 6) + std::string(next, '\0');
  constexpr std::size_t base = 6;
  d.replace(base, 2, contents.big_endian ? "MM" : "II");
  w.put16(&d, base + 2, 42);
  w.put32(&d, base + 4, 8);
  auto write_ifd = [&](Ifd ifd, const std::vector<Field>& fields, std::size_t offset,
                       std::uint32_t link) {
    std::size_t at = base + offset;
    w.put16(&d, at, static_cast<std::uint32_t>(fields.size()));
    std::size_t values = at + table_size(fields.size());
    built.tables[ifd] = {at, values};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Field& f = fields[i];
      std::size_t entry = at + 2 + 12 * i;
      built.entries[{ifd, f.tag}] = entry;
      w.put16(&d, entry, f.tag);
      w.put16(&d, entry + 2, f.type);
      w.put32(&d, entry + 4, f.count());
      std::string value = w.encode(f);
      if (value.size() <= 4) {
        d.replace(entry + 8, value.size(), value);
      } else {
        w.put32(&d, entry + 8, static_cast<std::uint32_t>(values - base));
        d.replace(values, value.size(), value);
        values += (value.size() + 1) / 2 * 2;
      }
    }
    w.put32(&d, at + 2 + 12 * fields.size(), link);
    built.values_end[ifd] = values;
  };
  std::uint32_t ifd1_link =
      has(Section::Ifd1) ? static_cast<std::uint32_t>(offsets.at(Section::Ifd1)) : 0;
  write_ifd(Ifd::Ifd0, ifd0, 8, ifd1_link);
  for (Section s : contents.order) {
    std::size_t offset = offsets.at(s);
    switch (s) {
      case Section::ExifIfd:
        write_ifd(Ifd::Exif, exif, offset, 0);
        break;
      case Section::GpsIfd:
        write_ifd(Ifd::Gps, gps, offset, 0);
        break;
      case Section::Ifd1:
        write_ifd(Ifd::Ifd1, ifd1, offset, 0);
        break;
      case Section::Thumbnail:
        built.thumbnail_at = base + offset;
        d.replace(base + offset, contents.thumbnail.size(), contents.thumbnail);
        break;
    }
  }
  return built;
}

// A maker note with offsets of its own, which must come through untouched.
inline std::string maker_note() {
  std::string note("Nikon\0\x02\x10\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0",
                   32);
  for (int i = 0; i < 40; ++i) note.push_back(static_cast<char>(i * 37));
  return note;
}

inline std::vector<Field> camera_ifd0(std::uint32_t orientation) {
  return {ascii_field(kMake, "Camera Maker"), short_field(kOrientation, orientation),
          rational_field(kXResolution, {72, 1})};
}

inline std::vector<Field> camera_exif_ifd(std::uint32_t width, std::uint32_t height,
                                          bool long_sizes = false) {
  return {rational_field(kExposure, {1, 250}),
          ascii_field(kDateTimeOriginal, "2024:05:06 07:08:09"),
          long_sizes ? long_field(kPixelWidth, width) : short_field(kPixelWidth, width),
          long_sizes ? long_field(kPixelHeight, height) : short_field(kPixelHeight, height),
          undefined_field(kMakerNote, maker_note())};
}

inline std::vector<Field> camera_gps_ifd() {
  return {
      ascii_field(kGpsLatitudeRef, "N"), rational_field(kGpsLatitude, {48, 1, 51, 1, 2436, 100}),
      ascii_field(kGpsLongitudeRef, "E"), rational_field(kGpsLongitude, {2, 1, 17, 1, 4020, 100})};
}

// A full camera block: IFD0, EXIF IFD with maker note, GPS IFD and IFD1 with a
// thumbnail, in camera order.
inline ExifContents camera_contents(bool big_endian, std::uint32_t orientation, std::uint32_t width,
                                    std::uint32_t height, const std::string& thumbnail) {
  ExifContents contents;
  contents.big_endian = big_endian;
  contents.ifd0 = camera_ifd0(orientation);
  contents.exif = camera_exif_ifd(width, height);
  contents.gps = camera_gps_ifd();
  contents.ifd1 = {short_field(0x0103, 6)};
  contents.thumbnail = thumbnail;
  contents.order = {Section::ExifIfd, Section::GpsIfd, Section::Ifd1, Section::Thumbnail};
  return contents;
}

inline std::vector<JOCTET> bytes_of(const std::string& s) {
  return std::vector<JOCTET>(s.begin(), s.end());
}
inline std::string string_of(const std::vector<JOCTET>& v) {
  return std::string(v.begin(), v.end());
}

// How run_markers carries a file: with upright, as the driver will run the upright
// transform (APP1 markers kept for reading, the kind chosen from them, trim on,
// the orientation edits added to edits); otherwise with no transform.
struct MarkerRun {
  MarkerCopyMode mode = MarkerCopyMode::All;
  bool upright = true;
  MarkerEdits edits;
};

struct MarkerRunResult {
  std::string output;
  UprightChoice choice{TransformKind::None, ExifProblem::None};
};

inline MarkerRunResult run_markers(const std::string& jpeg, const MarkerRun& how = MarkerRun()) {
  MarkerRunResult result;
  result.output = engine_test::with_engine_job("marker run", [&](engine_test::EngineJob* job) {
    j_decompress_ptr source = &job->source;
    j_compress_ptr destination = &job->destination;
    jpeg_mem_src(source, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    request_marker_saving(source, how.mode);
    if (how.upright) keep_exif_for_reading(source);
    jpeg_read_header(source, TRUE);
    MarkerEdits edits = how.edits;
    TransformRequest request = engine_test::request_for(TransformKind::None);
    if (how.upright) {
      result.choice = choose_upright_transform(source);
      request = engine_test::request_for(result.choice.kind, true);
      edits.reset_orientation = true;
    }
    plan_transform_workspace(source, &request);
    jvirt_barray_ptr* source_arrays = jpeg_read_coefficients(source);
    jpeg_copy_critical_parameters(source, destination);
    jvirt_barray_ptr* arrays =
        adjust_transform_output(source, destination, source_arrays, &request);
    jpeg_mem_dest(destination, &job->output.buffer, &job->output.size);
    jpeg_write_coefficients(destination, arrays);
    write_saved_markers(source, destination, how.mode, edits, request);
    execute_transform(source, destination, source_arrays, &request);
    jpeg_finish_compress(destination);
    jpeg_destroy_compress(destination);
    jpeg_finish_decompress(source);
    jpeg_destroy_decompress(source);
  });
  return result;
}

// A JPEG file with these APP1 markers (and nothing else but the JFIF header).
inline std::string jpeg_with_app1(FixtureImage image, const std::vector<std::string>& app1) {
  for (const std::string& data : app1) image.markers.emplace_back(0xE1, data);
  return make_jpeg(image);
}

// The data of the first APP1 marker of jpeg that starts with tag.
inline std::string app1_starting(const std::string& jpeg, const std::string& tag) {
  for (const Segment& s : extra_markers(jpeg))
    if (s.code == 0xE1 && s.data.compare(0, tag.size(), tag) == 0) return s.data;
  return "";
}

inline std::string exif_of(const std::string& jpeg) {
  return app1_starting(jpeg, std::string("Exif\0\0", 6));
}

// Where each displayed pixel (x, y) of an image stored with orientation comes
// from in the stored image of width x height: the orientation's own definition
// (the stored row 0 is the displayed top for 1 to 4, the displayed left for 5 to
// 8), not the transformer's table.
inline std::pair<int, int> stored_pixel(int orientation, int x, int y, int width, int height) {
  switch (orientation) {
    case 2:
      return {width - 1 - x, y};
    case 3:
      return {width - 1 - x, height - 1 - y};
    case 4:
      return {x, height - 1 - y};
    case 5:
      return {y, x};
    case 6:
      return {y, height - 1 - x};
    case 7:
      return {width - 1 - y, height - 1 - x};
    case 8:
      return {width - 1 - y, x};
    default:
      return {x, y};
  }
}

inline bool swaps_axes(int orientation) { return orientation >= 5; }

// Decoding without the smoothing upsampler, whose edge rule would tell a turned
// image from a turned decode, and without the colour conversion, which would
// magnify the inverse DCT's rounding.
inline DecodedImage decode_plain(const std::string& jpeg) {
  return decode_jpeg(jpeg, [](jpeg_decompress_struct& cinfo) {
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.out_color_space = cinfo.jpeg_color_space;
  });
}

// The largest difference between displayed and the stored image shown by
// orientation. A displayed image smaller than that is compared with the stored
// image cut at its right and bottom edges first, which is what trimming keeps;
// -1 when the sizes do not fit together.
inline int worst_difference(const DecodedImage& stored, int orientation,
                            const DecodedImage& displayed) {
  int width = displayed.width, height = displayed.height;
  int stored_width = swaps_axes(orientation) ? height : width;
  int stored_height = swaps_axes(orientation) ? width : height;
  if (stored_width > stored.width || stored_height > stored.height ||
      displayed.components != stored.components)
    return -1;
  int worst = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto [sx, sy] = stored_pixel(orientation, x, y, stored_width, stored_height);
      for (int c = 0; c < stored.components; ++c) {
        int a = displayed.row(y)[x * stored.components + c];
        int b = stored.row(sy)[sx * stored.components + c];
        worst = std::max(worst, std::abs(a - b));
      }
    }
  return worst;
}

// Pillow, through the system's own interpreter (a pyenv interpreter earlier on the
// path would not see Debian's python3-pil).
inline const char* const kSystemPython = "/usr/bin/python3";

inline bool pillow_available() {
  static const bool available = access(kSystemPython, X_OK) == 0 &&
                                run_program(kSystemPython, {"-c", "import PIL.Image"}).status == 0;
  return available;
}

// What Pillow reads of a file: IFD0 without its pointers, whether it still points to a
// GPS IFD, the EXIF IFD, and the GPS IFD, a line each.
inline std::vector<std::string> pillow_tags(const std::string& path) {
  static const char* const kScript = R"(
import sys
from PIL import Image
exif = Image.open(sys.argv[1]).getexif()
print(sorted((k, repr(v)) for k, v in exif.items() if k not in (0x8769, 0x8825)))
print(0x8825 in exif)
print(sorted((k, repr(v)) for k, v in exif.get_ifd(0x8769).items()))
print(sorted((k, repr(v)) for k, v in exif.get_ifd(0x8825).items()))
)";
  RunResult run = run_program(kSystemPython, {"-c", kScript, path});
  if (run.status != 0) throw std::runtime_error("Pillow refused the file: " + run.err);
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

#define SKIP_WITHOUT_PILLOW()                                                 \
  if (!exif_test::pillow_available())                                         \
  GTEST_SKIP() << "no independent EXIF reader: /usr/bin/python3 with Pillow " \
                  "(python3-pil, installed by scripts/setup.sh) is missing"

}  // namespace exif_test
