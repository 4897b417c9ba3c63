/*
 * Edits XMP packets from APP1 markers without changing their length. A packet is narrowed to one
 * char per code unit and scanned; the scan gives ranges in code units, which are then overwritten
 * with spaces or digits in the packet's own encoding. Extended packets are first joined from their
 * chunks by GUID and offset, and cut back into the same chunks after the edit. XmpCopies keeps the
 * edited bytes and the marks for packets to leave out, both by marker. xmp_orientation takes the
 * same path on throwaway copies, just to read.
 */
#include "transformer/metadata/xmp_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "frontend/console.h"
#include "frontend/run_state.h"
#include "transformer/metadata/xmp_packet.h"
#include "transformer/metadata/xmp_scan.h"

namespace {

// Beyond any real extended packet (they hold previews of a few megabytes); a claim
// past it would only cost memory.
constexpr std::uint32_t kLongestExtendedPacket = 1u << 26;

// The shifted bytes are widened first, since a byte promoted to int could overflow its sign bit.
// The bytes 00 01 00 02 give 65538.
std::uint32_t big_endian_32(const JOCTET* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
         at[3];
}

// The marker belongs to the decompressor's list, so a chunk must not outlive it. The offset is
// what the chunk's header claims and is checked only in put_together; the length leaves the header
// out.
struct Chunk {
  const jpeg_marker_struct* marker;
  std::uint32_t offset;
  std::size_t length;
};

// The chunks of one extended packet, by its GUID.
struct ExtendedPacket {
  std::uint32_t full_length = 0;
  bool consistent = true;
  std::vector<Chunk> chunks;
};

using ExtendedPackets = std::map<std::string, ExtendedPacket>;

ExtendedPackets gather_extended(j_decompress_ptr source) {
  ExtendedPackets packets;
  for (jpeg_saved_marker_ptr m = source->marker_list; m != nullptr; m = m->next) {
    if (xmp_kind(*m) != XmpKind::Extended) continue;
    // A chunk too short for its header gets no GUID, so nothing is read past its data.
    std::string guid(reinterpret_cast<const char*>(m->data) + sizeof kXmpExtensionNamespace,
                     m->data_length >= kXmpChunkHeader ? kXmpGuidLength : 0);
    ExtendedPacket& packet = packets[guid];
    if (m->data_length < kXmpChunkHeader) {
      packet.consistent = false;
      // The chunk is still listed, so that its marker can be left out with its group, while the
      // cleared flag keeps put_together from copying its bytes.
      packet.chunks.push_back({m, 0, 0});
      continue;
    }
    const JOCTET* numbers = m->data + sizeof kXmpExtensionNamespace + kXmpGuidLength;
    std::uint32_t full = big_endian_32(numbers);
    // The first chunk has nothing to agree with; each later one must state the same full length.
    if (!packet.chunks.empty() && full != packet.full_length) packet.consistent = false;
    packet.full_length = full;
    packet.chunks.push_back({m, big_endian_32(numbers + 4), m->data_length - kXmpChunkHeader});
  }
  return packets;
}

// The chunks, by offset, must cover the packet exactly once.
bool put_together(ExtendedPacket* packet, std::vector<JOCTET>* whole) {
  if (!packet->consistent || packet->full_length > kLongestExtendedPacket) return false;
  std::vector<Chunk> chunks = packet->chunks;
  std::sort(chunks.begin(), chunks.end(),
            [](const Chunk& a, const Chunk& b) { return a.offset < b.offset; });
  // covered stays at or below full_length, so the subtraction cannot wrap. With a full length of
  // 100, chunks of 60 bytes at 0 and 40 at 60 pass; a second chunk at 0 fails because 0 is not 60,
  // and a gap fails the same way.
  std::size_t covered = 0;
  for (const Chunk& chunk : chunks)
    if (chunk.offset != covered || chunk.length > packet->full_length - covered)
      return false;
    else
      covered += chunk.length;
  if (covered != packet->full_length) return false;
  whole->resize(covered);
  for (const Chunk& chunk : chunks)
    std::memcpy(whole->data() + chunk.offset, chunk.marker->data + kXmpChunkHeader, chunk.length);
  return true;
}

// Positions count code units, not bytes. Spaces fill the range after the value, so an empty value
// blanks it and 800 written over 1200 leaves no old digit behind.
void put_text(JOCTET* data, const XmpText& text, std::size_t at, std::size_t end,
              const std::string& value) {
  for (std::size_t i = 0; at + i < end; ++i)
    put_xmp_char(data, text, at + i, i < value.size() ? value[i] : ' ');
}

// The run of spaces before the packet's closing processing instruction, which is
// there for edits in place.
std::pair<std::size_t, std::size_t> padding_of(const std::string& narrow) {
  std::size_t end = narrow.rfind("<?xpacket end");
  // An empty range at 0 lies before the end of every change, so put_longer_numbers then leaves the
  // old numbers in place.
  if (end == std::string::npos) return {0, 0};
  std::size_t start = end;
  while (start > 0 && (narrow[start - 1] == ' ' || narrow[start - 1] == '\n')) --start;
  return {start, end};
}

// A number longer than its old text: the text between it and the padding moves
// along into the padding.
void put_longer_numbers(std::vector<XmpChange> longer, const XmpText& text, JOCTET* data,
                        std::pair<std::size_t, std::size_t> padding) {
  // Works from the last change to the first: a shift moves only text behind the change, so the
  // offsets of those still to come stay valid.
  std::sort(longer.begin(), longer.end(),
            [](const XmpChange& a, const XmpChange& b) { return a.start > b.start; });
  for (const XmpChange& change : longer) {
    std::string digits = std::to_string(change.number);
    // Cannot wrap, as apply passes on only numbers longer than their range. Writing 1200 over 800
    // needs one unit more.
    std::size_t more = digits.size() - (change.end - change.start);
    if (padding.first < change.end || padding.second - padding.first < more) continue;
    JOCTET* from = data + text.start + change.end * text.width;
    std::memmove(from + more * text.width, from, (padding.first - change.end) * text.width);
    // The moved text has used up the first units of the padding, while the closing instruction
    // stays where it was.
    padding.first += more;
    put_text(data, text, change.start, change.start + digits.size(), digits);
  }
}

// Applies the scan's changes to the packet's own code units.
void apply(const XmpScan& scan, const XmpText& text, JOCTET* data, const std::string& narrow) {
  // Longer numbers wait until the others are written, because they shift text and would put the
  // scan's later offsets out of place.
  std::vector<XmpChange> longer;
  for (const XmpChange& change : scan.changes) {
    std::string value = change.is_number ? std::to_string(change.number) : "";
    if (value.size() > change.end - change.start)
      longer.push_back(change);
    else
      put_text(data, text, change.start, change.end, value);
  }
  if (!longer.empty()) put_longer_numbers(longer, text, data, padding_of(narrow));
}

// Scans and edits the packet text in [data, data + length).
XmpScan edit_packet(JOCTET* data, std::size_t length, bool from_start, const MarkerEdits& edits,
                    const ImageChange& change) {
  XmpText text = find_xmp_text(data, length, from_start);
  XmpScanJob job;
  job.strip_gps = edits.strip_gps;
  job.reset_orientation = edits.reset_orientation;
  job.set_size = change.follows;
  job.width = change.width;
  job.height = change.height;
  std::string narrow = narrow_xmp_text(data, text);
  XmpScan scan = scan_xmp(narrow, job);
  // Bytes after the last whole code unit, such as an odd one in UTF-16, were not scanned, so the
  // packet does not count as read to its end.
  if (text.start + text.units * text.width != length) scan.readable = false;
  apply(scan, text, data, narrow);
  return scan;
}

void warn_about_xmp(const char* what) {
  const std::string text = std::string("damaged ") + what +
                           " (it cannot be read to its end): left out, so that no GPS position "
                           "remains";
  print_input_message(text, shared_run.program_name + ": " + text);
}

}  // namespace

bool edit_xmp_packet(JOCTET* data, std::size_t length, const MarkerEdits& edits,
                     const ImageChange& change) {
  return edit_packet(data, length, false, edits, change).readable;
}

XmpCopies::XmpCopies(j_decompress_ptr source, const MarkerEdits& edits,
                     const ImageChange& change) {
  // With nothing to edit both maps stay empty, and copy_of returns nullptr for each marker.
  if (!edits.strip_gps && !edits.reset_orientation && !change.follows) return;
  for (jpeg_saved_marker_ptr m = source->marker_list; m != nullptr; m = m->next) {
    if (xmp_kind(*m) != XmpKind::Standard) continue;
    std::vector<JOCTET> copy(m->data, m->data + m->data_length);
    // When no position has to go, an unreadable packet still gets its copy, with the changes found
    // before the scan stopped.
    if (!edit_xmp_packet(copy.data(), copy.size(), edits, change) && edits.strip_gps) {
      dropped_[m] = true;
      warn_about_xmp("XMP packet");
      ++left_out_;
    }
    copies_[m] = std::move(copy);
  }
  for (auto& [guid, packet] : gather_extended(source)) {
    std::vector<JOCTET> whole;
    // A failed join ends the test here, so only a complete packet is edited. It is read from its
    // first byte, since the chunk headers are not part of it.
    bool readable = put_together(&packet, &whole) &&
                    edit_packet(whole.data(), whole.size(), true, edits, change).readable;
    if (!readable && edits.strip_gps) {
      for (const Chunk& chunk : packet.chunks) dropped_[chunk.marker] = true;
      warn_about_xmp("extended XMP packet");
      ++left_out_;
      continue;
    }
    // With no position to remove, the chunks of an unreadable extended packet get no copies and go
    // out as they came.
    if (!readable) continue;
    for (const Chunk& chunk : packet.chunks) {
      std::vector<JOCTET>& copy = copies_[chunk.marker];
      // The old header still fits, because the edit keeps the packet's length and thus each
      // chunk's offset.
      copy.assign(chunk.marker->data, chunk.marker->data + kXmpChunkHeader);
      copy.insert(copy.end(), whole.begin() + chunk.offset,
                  whole.begin() + chunk.offset + chunk.length);
    }
  }
}

const std::vector<JOCTET>* XmpCopies::copy_of(const jpeg_marker_struct* marker) const {
  // A standard packet that is left out has a copy here too, so ask leaves_out first.
  auto found = copies_.find(marker);
  return found == copies_.end() ? nullptr : &found->second;
}

int xmp_orientation(j_decompress_ptr source) {
  const MarkerEdits none;
  const ImageChange same;
  for (jpeg_saved_marker_ptr m = source->marker_list; m != nullptr; m = m->next) {
    if (xmp_kind(*m) != XmpKind::Standard) continue;
    std::vector<JOCTET> copy(m->data, m->data + m->data_length);
    // The scan may have stopped early; an orientation found before that point still counts.
    int orientation = edit_packet(copy.data(), copy.size(), false, none, same).orientation;
    if (orientation != 0) return orientation;
  }
  // Extended packets come in the order of their GUIDs, not of their markers.
  for (auto& [guid, packet] : gather_extended(source)) {
    std::vector<JOCTET> whole;
    if (!put_together(&packet, &whole)) continue;
    int orientation = edit_packet(whole.data(), whole.size(), true, none, same).orientation;
    if (orientation != 0) return orientation;
  }
  return 1;
}
