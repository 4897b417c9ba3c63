// The estimated bytes of a script against the bytes the library writes for it.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/in_process.h"
#include "tests/support/jpeg_maker.h"
#include "tests/support/jpeg_markers.h"
#include "transformer/engine/band_tally.h"
#include "transformer/engine/scan_search.h"
#include "transformer/engine/scan_size_estimate.h"

namespace {

using ScriptMaker = std::function<std::vector<jpeg_scan_info>(j_compress_ptr, const ScanImage&)>;

// Two lengths for one script, comparable because both leave out the frame header with all before
// it and the closing EOI. The Huffman tables, scan headers and coded data remain.
struct Written {
  long estimate;
  long written;  // between the frame header and EOI
};

// Gives the offset just past the frame header. An offset points at the marker itself, so two bytes
// of marker and two of length are added to the data: a three-component header holds 15 bytes, and
// one at offset 158 ends at 158 + 4 + 15 = 177.
std::size_t frame_header_end(const std::string& jpeg) {
  MarkerWalk walk = walk_markers(jpeg);
  for (std::size_t i = 0; i < walk.segments.size(); ++i) {
    int code = walk.segments[i].code;
    if (code >= 0xC0 && code <= 0xC2) return walk.offsets[i] + 4 + walk.segments[i].data.size();
  }
  throw std::runtime_error("no frame header");
}

// Transcodes jpeg with the script make gives, as orvex does, and measures it.
using BlockEdit = std::function<void(JBLOCK&)>;

// The estimate and the file come from the same coefficient arrays: edit changes the blocks in
// place before either is made, and make sees the destination with its restart settings already in
// force.
Written write_script(const std::string& jpeg, const ScriptMaker& make, unsigned restart_blocks = 0,
                     int restart_rows = 0, const BlockEdit& edit = nullptr) {
  DecompressObject source(jpeg);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&source.cinfo);
  j_common_ptr owner = reinterpret_cast<j_common_ptr>(&source.cinfo);
  for (int ci = 0; edit && ci < source.cinfo.num_components; ++ci) {
    const jpeg_component_info& comp = source.cinfo.comp_info[ci];
    for (JDIMENSION by = 0; by < comp.height_in_blocks; ++by) {
      // The arrays belong to the source's memory manager, hence owner. TRUE asks for write access,
      // which the manager needs to keep the changes if it swaps the row out.
      JBLOCKROW row = (*owner->mem->access_virt_barray)(owner, arrays[ci], by, 1, TRUE)[0];
      for (JDIMENSION bx = 0; bx < comp.width_in_blocks; ++bx) edit(row[bx]);
    }
  }
  CompressObject destination;
  jpeg_copy_critical_parameters(&source.cinfo, &destination.cinfo);
  // Set after jpeg_copy_critical_parameters, which puts the library's defaults back and would wipe
  // these. Without optimize_coding a sequential script would be written with the standard tables
  // instead of tables fitted to its symbols.
  destination.cinfo.optimize_coding = TRUE;
  destination.cinfo.restart_interval = restart_blocks;
  destination.cinfo.restart_in_rows = restart_rows;
  set_block_geometry(&destination.cinfo);
  ScanImage image =
      scan_image_of(&destination.cinfo, reinterpret_cast<j_common_ptr>(&source.cinfo), arrays);
  std::vector<jpeg_scan_info> script = make(&destination.cinfo, image);
  long estimate = script_bytes(image, script);
  destination.cinfo.scan_info = script.data();
  destination.cinfo.num_scans = static_cast<int>(script.size());
  MemoryDestination output;
  jpeg_mem_dest(&destination.cinfo, &output.buffer, &output.size);
  jpeg_write_coefficients(&destination.cinfo, arrays);
  jpeg_finish_compress(&destination.cinfo);
  // Last, because the blocks are read from the source's arrays during jpeg_finish_compress, and
  // finishing the source releases them.
  jpeg_finish_decompress(&source.cinfo);
  std::string bytes = output.bytes();
  return {estimate, static_cast<long>(bytes.size() - frame_header_end(bytes) - 2)};
}

std::vector<jpeg_scan_info> library_script(j_compress_ptr destination, const ScanImage&) {
  jpeg_simple_progression(destination);
  return {destination->scan_info, destination->scan_info + destination->num_scans};
}

std::vector<jpeg_scan_info> one_scan(j_compress_ptr destination, const ScanImage&) {
  jpeg_scan_info scan{};
  scan.comps_in_scan = destination->num_components;
  for (int ci = 0; ci < scan.comps_in_scan; ++ci) scan.component_index[ci] = ci;
  scan.Se = 63;
  return {scan};
}

std::vector<jpeg_scan_info> searched(j_compress_ptr, const ScanImage& image) {
  return searched_script(image);
}

// Deep successive approximation on the luminance, so that refinement scans hold
// long runs of blocks with many correction bits.
std::vector<jpeg_scan_info> deep_refinement(j_compress_ptr destination, const ScanImage&) {
  std::vector<jpeg_scan_info> script;
  auto add = [&](int count, int ss, int se, int ah, int al) {
    jpeg_scan_info scan{};
    scan.comps_in_scan = count;
    for (int ci = 0; ci < count; ++ci) scan.component_index[ci] = ci;
    scan.Ss = ss, scan.Se = se, scan.Ah = ah, scan.Al = al;
    script.push_back(scan);
  };
  int n = destination->num_components;
  // DC comes first, since the library refuses a component's AC scan before its DC. It goes out in
  // three steps, from bit 2 down.
  add(n, 0, 0, 0, 2);
  for (int ci = 0; ci < n; ++ci) {
    add(1, 1, 63, 0, 5);
    script.back().component_index[0] = ci;
  }
  add(n, 0, 0, 2, 1);
  // Just the first component is refined: a coefficient of 37 goes out as 37 >> 5 = 1 in the first
  // scan, then its low bits 00101 one at a time in these five. The other components stay at depth
  // 5, which the library accepts.
  for (int ah = 5; ah >= 1; --ah) add(1, 1, 63, ah, ah - 1);
  add(n, 0, 0, 1, 0);
  return script;
}

struct FixtureCase {
  const char* name;
  FixtureImage image;
};

// The number of blocks coded depends on the scan. The one-pixel 4:2:0 image codes six blocks in an
// interleaved scan, four of them luminance, but one block in a luminance scan of its own; 160 x
// 120 has 16 luminance block rows interleaved and 15 alone.
std::vector<FixtureCase> fixtures() {
  auto image = [](int width, int height, int components, int h, int v, int quality) {
    FixtureImage fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.components = components;
    fixture.h_samp = h;
    fixture.v_samp = v;
    fixture.quality = quality;
    fixture.pixels =
        grainy_pixels(width, height, components, static_cast<unsigned>(width * 31 + height), 128);
    return fixture;
  };
  return {
      {"4:2:0", image(160, 120, 3, 2, 2, 85)},
      {"4:2:0 odd size", image(123, 77, 3, 2, 2, 75)},
      {"4:4:4", image(96, 64, 3, 1, 1, 92)},
      {"4:2:2 odd size", image(61, 45, 3, 2, 1, 60)},
      {"gray odd size", image(99, 41, 1, 1, 1, 80)},
      {"one block", image(8, 8, 3, 1, 1, 50)},
      {"one pixel 4:2:0", image(1, 1, 3, 2, 2, 90)},
      {"CMYK", image(40, 24, 4, 1, 1, 90)},
      {"large, fine", image(640, 480, 3, 2, 2, 98)},
  };
}

TEST(ScanSizeEstimate, EqualsTheBytesTheLibraryWrites) {
  const std::pair<const char*, ScriptMaker> scripts[] = {
      {"sequential", one_scan},
      {"library progressive", library_script},
      {"searched", searched},
      {"deep refinement", deep_refinement},
  };
  for (const FixtureCase& fixture : fixtures()) {
    std::string jpeg = make_jpeg(fixture.image);
    for (const auto& script : scripts) {
      Written w = write_script(jpeg, script.second);
      EXPECT_EQ(w.estimate, w.written) << fixture.name << ", " << script.first;
    }
  }
}

// The size smallest_script gives its choice is that of the scans written for it.
TEST(ScanSizeEstimate, TheChoiceIsAsLongAsItSays) {
  for (const FixtureCase& fixture : fixtures()) {
    for (unsigned restart : {0u, 2u}) {
      long said = 0;
      // Runs inside write_script as its script maker and passes the search's size out through
      // said, which holds it once that call has returned.
      auto choose = [&](j_compress_ptr destination, const ScanImage& image) {
        ScriptChoice choice = smallest_script(image, library_script(destination, image));
        destination->scan_info = nullptr;
        destination->num_scans = 0;
        said = choice.bytes;
        return choice.scans;
      };
      Written w = write_script(make_jpeg(fixture.image), choose, restart);
      // The search's own total and the script_bytes of the chosen scans are checked apart, so a
      // failure tells which of the two counts is off.
      EXPECT_EQ(said, w.written) << fixture.name << ", restart " << restart;
      EXPECT_EQ(w.estimate, w.written) << fixture.name << ", restart " << restart;
    }
  }
}

TEST(ScanSizeEstimate, CountsRestartMarkersAndTheirPadding) {
  struct RestartCase {
    unsigned blocks;
    int rows;
  };
  // Each restart pads the current byte and adds a two-byte marker. For rows the library derives
  // the interval scan by scan: in the 123-pixel-wide 4:2:0 image one row is 8 MCUs interleaved but
  // 16 blocks in a luminance scan, so the interval can change between scans.
  const RestartCase restarts[] = {{1, 0}, {3, 0}, {7, 0}, {0, 1}, {0, 2}};
  for (const char* name : {"4:2:0 odd size", "gray odd size", "4:4:4"}) {
    const FixtureCase* fixture = nullptr;
    // Static, so the images are made once for all three names and fixture points at an element
    // that stays put. A name in the loop must match one in fixtures(), as the pointer starts out
    // null.
    static const std::vector<FixtureCase> all = fixtures();
    for (const FixtureCase& c : all)
      if (std::string(c.name) == name) fixture = &c;
    std::string jpeg = make_jpeg(fixture->image);
    for (const RestartCase& r : restarts) {
      for (const ScriptMaker& make : {ScriptMaker(one_scan), ScriptMaker(library_script),
                                      ScriptMaker(searched)}) {
        Written w = write_script(jpeg, make, r.blocks, r.rows);
        EXPECT_EQ(w.estimate, w.written) << name << ", restart " << r.blocks << "/" << r.rows;
      }
    }
  }
}

// The counts of every band's scans at every depth, taken in one walk, are those of
// the scan coder taking each scan on its own.
TEST(ScanSizeEstimate, BandTalliesAreThoseOfEachScanAlone) {
  const std::vector<SpectralBand> bands = {{1, 63}, {1, 2}, {3, 63}, {6, 20}, {21, 63}, {63, 63}};
  for (const FixtureCase& fixture : fixtures()) {
    for (int restart : {0, 5}) {
      std::string jpeg = make_jpeg(fixture.image);
      DecompressObject source(jpeg);
      jvirt_barray_ptr* arrays = jpeg_read_coefficients(&source.cinfo);
      CompressObject destination;
      jpeg_copy_critical_parameters(&source.cinfo, &destination.cinfo);
      destination.cinfo.restart_interval = static_cast<unsigned>(restart);
      set_block_geometry(&destination.cinfo);
      ScanImage image =
          scan_image_of(&destination.cinfo, reinterpret_cast<j_common_ptr>(&source.cinfo), arrays);
      for (int ci = 0; ci < image.component_count; ++ci) {
        std::vector<BandTallies> together = tally_bands(image, ci, bands);
        std::vector<jpeg_scan_info> scans;
        // Runs in step with scans: entry i is the tally expected for scan i. The pointers lead
        // into together, which must stay unchanged until the comparison is done.
        std::vector<const ScanTally*> expected;
        for (std::size_t b = 0; b < bands.size(); ++b) {
          jpeg_scan_info scan{};
          scan.comps_in_scan = 1;
          scan.component_index[0] = ci;
          scan.Ss = bands[b].ss;
          scan.Se = bands[b].se;
          for (int al = 0; al <= kDeepestBand; ++al) {
            scan.Ah = 0, scan.Al = al;
            scans.push_back(scan);
            expected.push_back(&together[b].first[al]);
          }
          // A refinement scan lowers the depth by one and its tally is filed under Ah: refine[3]
          // is the scan with Ah 3 and Al 2. Ah 0 means a first scan, so the loop starts at 1.
          for (int ah = 1; ah <= kDeepestBand; ++ah) {
            scan.Ah = ah, scan.Al = ah - 1;
            scans.push_back(scan);
            expected.push_back(&together[b].refine[ah]);
          }
        }
        std::vector<ScanTally> alone = tally_scans(image, scans);
        for (std::size_t i = 0; i < scans.size(); ++i) {
          const jpeg_scan_info& s = scans[i];
          std::string what = std::string(fixture.name) + " component " + std::to_string(ci) +
                             " band " + std::to_string(s.Ss) + "-" + std::to_string(s.Se) +
                             " Ah " + std::to_string(s.Ah) + " Al " + std::to_string(s.Al);
          // The AC tables are numbered after the four DC tables, so AC table 1 is slot 5.
          int slot = 4 + image.components[ci].ac_table;
          EXPECT_TRUE(alone[i].counts(slot) == expected[i]->counts(slot)) << what;
          EXPECT_EQ(alone[i].raw_bits, expected[i]->raw_bits) << what;
          EXPECT_EQ(alone[i].restarts, expected[i]->restarts) << what;
        }
      }
      jpeg_finish_decompress(&source.cinfo);
    }
  }
}

// Blocks whose coefficients are all even give the last refinement scan nothing but
// correction bits: runs of blocks whose held bits the library lets go early.
TEST(ScanSizeEstimate, EndsRunsThatHoldTooManyCorrectionBits) {
  FixtureImage fixture;
  fixture.width = 256;
  fixture.height = 64;
  std::string jpeg = make_jpeg(fixture);
  auto even = [](JBLOCK& block) {
    // The values are -2, 0, 2, 4, 6 or 8, so no coefficient first becomes nonzero at bit 0. Eight
    // of the 63 are zero (k = 5, 10, 20 and so on), which leaves 55 correction bits a block: 18
    // blocks hold 990 bits, nearly the library's buffer of 1000, long before the 256 luminance
    // blocks end.
    for (int k = 1; k < DCTSIZE2; ++k) block[k] = static_cast<JCOEF>(k % 3 == 0 ? -2 : 2 * (k % 5));
  };
  for (const ScriptMaker& make : {ScriptMaker(deep_refinement), ScriptMaker(searched)}) {
    Written w = write_script(jpeg, make, 0, 0, even);
    EXPECT_EQ(w.estimate, w.written);
  }
}

// A damaged file's coefficients of 16 bits are counted without a fault; the library
// refuses them when it writes the scans.
TEST(ScanSizeEstimate, CountsCoefficientsNoSymbolCanCarry) {
  FixtureImage fixture;
  fixture.width = fixture.height = 32;
  std::string jpeg = make_jpeg(fixture);
  DecompressObject source(jpeg);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&source.cinfo);
  j_common_ptr owner = reinterpret_cast<j_common_ptr>(&source.cinfo);
  JBLOCKROW row = (*owner->mem->access_virt_barray)(owner, arrays[0], 0, 1, TRUE)[0];
  // The magnitude of -32768 needs 16 bits and does not fit a positive JCOEF; 32767 needs 15. The
  // DC value below gives differences just as extreme against the neighbouring blocks.
  row[0][63] = -32768;
  row[1][8] = 32767;
  row[1][0] = -32768;
  CompressObject destination;
  jpeg_copy_critical_parameters(&source.cinfo, &destination.cinfo);
  set_block_geometry(&destination.cinfo);
  ScanImage image = scan_image_of(&destination.cinfo, owner, arrays);
  jpeg_simple_progression(&destination.cinfo);
  std::vector<jpeg_scan_info> library(destination.cinfo.scan_info,
                                      destination.cinfo.scan_info + destination.cinfo.num_scans);
  ScriptChoice choice = smallest_script(image, library);
  EXPECT_FALSE(choice.scans.empty());
  EXPECT_GT(choice.bytes, 0);
  jpeg_finish_decompress(&source.cinfo);
}

}  // namespace
