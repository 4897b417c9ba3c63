// XMP packets read by namespace URI whatever their prefixes, encodings, nesting and
// chunks: GPS positions become spaces, tiff:Orientation in every form becomes 1
// and is read for the turn, and a packet that cannot be read to its end is said
// to be so, so that -nogps leaves it out.
#include <gtest/gtest.h>

#include <memory>

#include "tests/transformer/exif_test_support.h"
#include "transformer/metadata/xmp_edit.h"

using namespace exif_test;

namespace {

// The explicit length keeps the NUL at the end, which belongs to the header: 28 characters of URI
// and the NUL make 29. Built from the literal alone, the string would stop before it.
const std::string kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
// Kept apart from packet() because some cases bind it to another prefix or make it the default
// namespace.
const std::string kExifNs = "http://ns.adobe.com/exif/1.0/";

// A packet whose rdf:Description binds exif: and tiff: and holds body.
std::string packet(const std::string& body) {
  // The start tag of rdf:Description is still open where body goes in, so body has to supply the
  // closing > itself. Text before that > adds attributes, as in " tiff:Orientation='6'>", and text
  // after it adds child elements, as in "><tiff:Orientation>6</tiff:Orientation>".
  return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
         "xmlns:exif='" + kExifNs + "' xmlns:tiff='http://ns.adobe.com/tiff/1.0/'" +
         body + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// Asks for the removal of positions alone, so an orientation in the same packet has to survive
// unless a test also sets reset_orientation.
MarkerEdits strip() {
  MarkerEdits edits;
  edits.strip_gps = true;
  return edits;
}

// Asks for the orientation alone. The incomplete-packet test sets it against strip() to show that
// only the GPS request drops a damaged packet.
MarkerEdits upright() {
  MarkerEdits edits;
  edits.reset_orientation = true;
  return edits;
}

// Builds the expected text: the first occurrence of each piece becomes as many spaces, so the
// length and every later offset stay the same. A piece that does not occur changes nothing.
std::string blanked(std::string text, const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    std::size_t at = text.find(piece);
    if (at != std::string::npos) text.replace(at, piece.size(), std::string(piece.size(), ' '));
  }
  return text;
}

// The result of one edit: what edit_xmp_packet returned, and the bytes as it left them, filled in
// even when the packet was unreadable.
struct Edited {
  bool readable;
  std::string data;
};

// edit_xmp_packet writes through the pointer it is given, so it gets a copy and the caller's
// string stays available for building the expectation. It receives only a pointer and a size, so
// an edit cannot lengthen the data.
Edited edit(const std::string& data, const MarkerEdits& edits) {
  std::vector<JOCTET> copy = bytes_of(data);
  bool readable = edit_xmp_packet(copy.data(), copy.size(), edits);
  return {readable, string_of(copy)};
}

// Each expectation is the input itself with the listed pieces blanked, compared whole. That checks
// two things at once: the positions are gone, and no other byte, the header included, has changed.
// An empty list therefore demands an untouched packet.
TEST(XmpGps, PropertiesOfThePositionNamespacesBecomeSpacesWhateverTheirPrefix) {
  // A hundred elements are open at the same time, each declaring the prefix a again, so the reader
  // has to keep that many nested scopes. deep_close must use the same count or the packet would no
  // longer balance.
  const std::string deep_open = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "<a:n xmlns:a='urn:deep'>";
    return s;
  }();
  const std::string deep_close = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "</a:n>";
    return s;
  }();
  struct GpsCase {
    const char* name;
    std::string body;
    std::vector<std::string> blanked;
  };
  // The scope case binds exif: to urn:not-exif inside a:x, so the latitude there must stay. Once
  // a:x closes, the outer binding holds again and the longitude after it must go. The case of
  // other namespaces also keeps exif:GPX, whose namespace matches but whose name does not begin
  // with GPS.
  const GpsCase cases[] = {
      {"attributes", " exif:GPSLatitude=\"48,51.4N\" exif:GPSLongitude='2,17.7E' tiff:Make='X'>",
       {"exif:GPSLatitude=\"48,51.4N\"", "exif:GPSLongitude='2,17.7E'"}},
      {"another prefix bound to the EXIF namespace",
       " xmlns:e='" + kExifNs + "' e:GPSLatitude='48,51.4N'>", {"e:GPSLatitude='48,51.4N'"}},
      {"an element with a structure",
       "><exif:GPSVersionID><rdf:Seq><rdf:li>2</rdf:li></rdf:Seq></exif:GPSVersionID >",
       {"<exif:GPSVersionID><rdf:Seq><rdf:li>2</rdf:li></rdf:Seq></exif:GPSVersionID >"}},
      {"an element with its own namespace",
       "><e:GPSLatitude xmlns:e='" + kExifNs + "'>48,51.4N</e:GPSLatitude>",
       {"<e:GPSLatitude xmlns:e='" + kExifNs + "'>48,51.4N</e:GPSLatitude>"}},
      {"the default namespace",
       "><GPSAltitude xmlns='" + kExifNs + "'>30</GPSAltitude>",
       {"<GPSAltitude xmlns='" + kExifNs + "'>30</GPSAltitude>"}},
      {"nested a hundred elements deep",
       ">" + deep_open + "<exif:GPSLatitude>1</exif:GPSLatitude>" + deep_close,
       {"<exif:GPSLatitude>1</exif:GPSLatitude>"}},
      {"the IPTC location's own GPS properties",
       " xmlns:I='http://iptc.org/std/Iptc4xmpExt/2008-02-29/'><I:LocationCreated "
       "rdf:parseType='Resource'><I:GPSLatitude>48,51.4N</I:GPSLatitude><I:City>P</I:City>"
       "</I:LocationCreated>",
       {"<I:GPSLatitude>48,51.4N</I:GPSLatitude>"}},
      {"an empty element and a spaced attribute",
       "><exif:GPSAltitude/><rdf:Description\n exif:GPSAltitudeRef = \"0\"/>",
       {"<exif:GPSAltitude/>", "exif:GPSAltitudeRef = \"0\""}},
      {"names of other namespaces",
       " xmlns:myexif='urn:other' GPSLatitude='1' myexif:GPSLatitude='1' exif:GPX='1'>"
       "<exif:ExposureTime>1/250</exif:ExposureTime>",
       {}},
      {"a prefix bound again inside an element, then out of its scope",
       "><a:x xmlns:a='urn:a' xmlns:exif='urn:not-exif'><exif:GPSLatitude>1</exif:GPSLatitude>"
       "</a:x><exif:GPSLongitude>2</exif:GPSLongitude>",
       {"<exif:GPSLongitude>2</exif:GPSLongitude>"}},
      {"a conventional prefix that nothing binds",
       "><x:y xmlns:x='urn:x'><rdf:Description Iptc4xmpExt:GPSLatitude='1'/></x:y>",
       {"Iptc4xmpExt:GPSLatitude='1'"}},
      {"inside a value and in text", "><a:x xmlns:a='urn:a' b=\"exif:GPSLatitude='1'\"> "
       "exif:GPSLongitude=\"2\" </a:x>", {}},
  };
  for (const GpsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data = kXmpHeader + packet(c.body);
    Edited result = edit(data, strip());
    EXPECT_TRUE(result.readable);
    EXPECT_EQ(result.data, blanked(data, c.blanked));
  }
}

// The packet as code units of width bytes in either byte order.
std::string encoded(const std::string& text, unsigned width, bool big_endian) {
  // Each character becomes one code unit with its byte last in big-endian order and first in
  // little-endian order, zeros elsewhere: '<' at width 2 gives 00 3C or 3C 00. This is right only
  // for ASCII text, since every byte is taken as a whole character.
  std::string out;
  for (char c : text)
    for (unsigned b = 0; b < width; ++b)
      out.push_back(b == (big_endian ? width - 1 : 0) ? c : '\0');
  return out;
}

// Readers take exif: and tiff: for their namespaces where nothing binds them.
TEST(XmpGps, PrefixesThatNothingBindsNameTheirConventionalNamespaces) {
  // Only x: is declared here, so even the rdf: elements around the properties have no binding.
  const std::string undeclared = kXmpHeader +
                                 "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description "
                                 "exif:GPSLatitude='1' tiff:Orientation='6'/></rdf:RDF></x:xmpmeta>";
  MarkerEdits edits = strip();
  edits.reset_orientation = true;
  Edited result = edit(undeclared, edits);
  EXPECT_TRUE(result.readable);
  std::string expected = blanked(undeclared, {"exif:GPSLatitude='1'"});
  // The quotes are part of the search so that a 6 elsewhere in the packet cannot be hit, and three
  // characters replace three, which keeps the length.
  expected.replace(expected.find("'6'"), 3, "'1'");
  EXPECT_EQ(result.data, expected);
}

TEST(XmpGps, EveryEncodingLosesItsPositions) {
  struct EncodingCase {
    const char* name;
    std::string header, mark;
    unsigned width;
    bool big_endian;
  };
  // The UTF-32 little-endian case sits behind the short XMP header, whose length of 4 again counts
  // its NUL. Only the UTF-16 little-endian case has a byte order mark, so in the others the order
  // must be found from the text.
  const EncodingCase cases[] = {
      {"UTF-16, big-endian", kXmpHeader, "", 2, true},
      {"UTF-16, little-endian with a mark", kXmpHeader, "\xFF\xFE", 2, false},
      {"UTF-32, big-endian", kXmpHeader, "", 4, true},
      {"UTF-32, little-endian, XMP header", std::string("XMP\0", 4), "", 4, false},
  };
  const std::string text = packet(" exif:GPSLatitude='1' tiff:Orientation='6'>");
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data = c.header + c.mark + encoded(text, c.width, c.big_endian);
    MarkerEdits edits = strip();
    edits.reset_orientation = true;
    Edited result = edit(data, edits);
    EXPECT_TRUE(result.readable);
    // The edit is made on the one-byte text and encoded afterwards, so a blank is expected as a
    // full code unit, 00 20 in big-endian UTF-16, and not as bytes of 0x20.
    std::string expected = blanked(text, {"exif:GPSLatitude='1'"});
    expected.replace(expected.find("'6'"), 3, "'1'");
    EXPECT_EQ(result.data, c.header + c.mark + encoded(expected, c.width, c.big_endian));
  }
}

TEST(XmpGps, APacketThatCannotBeReadToItsEndIsSaidToBeSo) {
  const std::string good = packet(" exif:GPSLatitude='1'>");
  struct CutCase {
    const char* name;
    std::string data;
  };
  // The first case loses 30 of the 31 characters that close the packet: the 19 of the xpacket
  // trailer and 11 of the 12 in </x:xmpmeta>, leaving a lone "<". The last case adds one byte to a
  // UTF-16 packet, so its final code unit is half there.
  const CutCase cases[] = {
      {"cut inside its markup", kXmpHeader + good.substr(0, good.size() - 30)},
      {"a closing tag of another name", kXmpHeader + packet("><exif:GPSLatitude>1</exif:GPSLatitud>")},
      {"an unclosed value", kXmpHeader + packet(" exif:GPSLatitude='1>")},
      {"an unclosed comment", kXmpHeader + packet("><!-- exif:GPSLatitude='1'>")},
      {"a UTF-16 packet cut in a code unit", kXmpHeader + encoded(good, 2, true) + "x"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(edit(c.data, strip()).readable);
  }
  // The undamaged packet must read, or the failures above would prove nothing about the damage.
  EXPECT_TRUE(edit(kXmpHeader + good, strip()).readable);
}

TEST(XmpOrientation, EveryFormIsReadAndBecomesOne) {
  struct FormCase {
    const char* name;
    std::string before, after;
  };
  // The new value takes exactly the room of the old one, with the digit first and spaces after it:
  // '06' becomes '1 ' and " 6 " becomes "1  ". Text around the value, such as quotes, CDATA marks
  // and the space in a closing tag, stays.
  const FormCase cases[] = {
      {"attribute", " tiff:Orientation=\"6\" tiff:Make=\"X\">",
       " tiff:Orientation=\"1\" tiff:Make=\"X\">"},
      {"attribute in single quotes, spaced, two digits", "\n  tiff:Orientation = '06'>",
       "\n  tiff:Orientation = '1 '>"},
      {"element", "><tiff:Orientation>6</tiff:Orientation>",
       "><tiff:Orientation>1</tiff:Orientation>"},
      {"element with spaces", "><tiff:Orientation> 6 </tiff:Orientation >",
       "><tiff:Orientation>1  </tiff:Orientation >"},
      {"CDATA", "><tiff:Orientation><![CDATA[6]]></tiff:Orientation>",
       "><tiff:Orientation><![CDATA[1]]></tiff:Orientation>"},
      {"rdf:value element",
       "><tiff:Orientation rdf:parseType='Resource'><rdf:value>6</rdf:value></tiff:Orientation>",
       "><tiff:Orientation rdf:parseType='Resource'><rdf:value>1</rdf:value></tiff:Orientation>"},
      {"rdf:value attribute", "><tiff:Orientation rdf:value='6'/>",
       "><tiff:Orientation rdf:value='1'/>"},
      {"another prefix", " xmlns:t='http://ns.adobe.com/tiff/1.0/' t:Orientation='6'>",
       " xmlns:t='http://ns.adobe.com/tiff/1.0/' t:Orientation='1'>"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureImage image;
    image.width = 48;
    image.height = 32;
    // The marker list holds no EXIF block, so the turn can come only from the XMP value.
    std::string jpeg = jpeg_with_app1(image, {kXmpHeader + packet(c.before)});
    MarkerRunResult run = run_markers(jpeg);
    // The turn has to come from the 6 of the source even though the written packet says 1. If the
    // value were reset before it was read, no rotation would be chosen.
    EXPECT_EQ(run.choice.kind, TransformKind::Rotate90);
    EXPECT_EQ(app1_starting(run.output, kXmpHeader), kXmpHeader + packet(c.after));
  }
}

// Without an EXIF orientation the XMP one turns the photo; with one, EXIF wins and
// the XMP packet is made to agree.
TEST(XmpOrientation, ChoosesTheTurnOnlyWithoutAnExifOrientation) {
  ExifContents no_orientation = camera_contents(true, 1, 48, 32, "");
  // Dropping the second IFD0 entry is what leaves the block without an orientation, so this
  // depends on the order in which camera_contents lists its entries.
  no_orientation.ifd0.erase(no_orientation.ifd0.begin() + 1);
  struct ChoiceCase {
    const char* name;
    std::vector<std::string> exif;
    TransformKind kind;
  };
  // The XMP packet says 8 in every case, which alone means Rotate270. An EXIF value of 1 still
  // counts as an orientation: it gives None and the 8 is ignored.
  const ChoiceCase cases[] = {
      {"no EXIF block", {}, TransformKind::Rotate270},
      {"an EXIF block without an orientation", {build_exif(no_orientation).data},
       TransformKind::Rotate270},
      {"an EXIF orientation of 6", {build_exif(camera_contents(true, 6, 48, 32, "")).data},
       TransformKind::Rotate90},
      {"an EXIF orientation of 1", {build_exif(camera_contents(true, 1, 48, 32, "")).data},
       TransformKind::None},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> markers = c.exif;
    markers.push_back(kXmpHeader + packet(" tiff:Orientation='8'>"));
    FixtureImage image;
    image.width = 48;
    image.height = 32;
    MarkerRunResult run = run_markers(jpeg_with_app1(image, markers));
    EXPECT_EQ(run.choice.kind, c.kind);
    // The packet must say 1 even where nothing is turned, or its 8 would contradict the EXIF value
    // of 1.
    EXPECT_EQ(app1_starting(run.output, kXmpHeader),
              kXmpHeader + packet(" tiff:Orientation='1'>"));
  }
}

TEST(XmpSizes, FollowTheOutputTakingRoomFromThePadding) {
  ImageChange change;
  change.follows = true;
  change.width = 1024;
  change.height = 96;
  const std::string padding(20, ' ');
  struct SizeCase {
    const char* name;
    std::string before, after;
  };
  // Replacing 768 by 1024 needs one character more, while 96 in place of 1024 is filled up with
  // two spaces, so that case grows by one. The rdf:value case grows by three, from 8 to 1024, and
  // the attributes do not grow.
  const SizeCase cases[] = {
      {"attributes that fit", " exif:PixelXDimension='4000' exif:PixelYDimension='300'>",
       " exif:PixelXDimension='1024' exif:PixelYDimension='96 '>"},
      {"elements, one longer than its text",
       "><tiff:ImageWidth>768</tiff:ImageWidth><tiff:ImageLength>1024</tiff:ImageLength>",
       "><tiff:ImageWidth>1024</tiff:ImageWidth><tiff:ImageLength>96  </tiff:ImageLength>"},
      {"an rdf:value", "><exif:PixelXDimension><rdf:value>8</rdf:value></exif:PixelXDimension>",
       "><exif:PixelXDimension><rdf:value>1024</rdf:value></exif:PixelXDimension>"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The spaces go directly before the closing xpacket instruction, where a packet keeps its
    // padding. rfind looks for the trailer from the end of the text.
    auto with = [&](const std::string& body, std::size_t spaces) {
      std::string text = packet(body);
      return kXmpHeader + text.insert(text.rfind("<?xpacket end"), std::string(spaces, ' '));
    };
    std::vector<JOCTET> data = bytes_of(with(c.before, 20));
    ASSERT_TRUE(edit_xmp_packet(data.data(), data.size(), MarkerEdits(), change));
    // The packet's total size is fixed, so what the numbers gain must leave the padding: growths
    // of 0, 1 and 3 leave 20, 19 and 17 of the 20 spaces.
    std::size_t taken = c.after.size() - c.before.size();
    EXPECT_EQ(string_of(data), with(c.after, 20 - taken));
  }
  // Without padding a longer number has no room, and the old one stays.
  std::string tight = kXmpHeader + packet(" exif:PixelXDimension='768'>");
  std::vector<JOCTET> data = bytes_of(tight);
  // Having no room is not a reading failure: the call still returns true.
  ASSERT_TRUE(edit_xmp_packet(data.data(), data.size(), MarkerEdits(), change));
  EXPECT_EQ(string_of(data), tight);
}

// Extended packets, their chunks as markers of a source whose only use is its list.
struct ChunkedSource {
  // The markers keep raw pointers into these vectors, so each has its own allocation and must
  // live, unresized, as long as the source is used.
  std::vector<std::unique_ptr<std::vector<JOCTET>>> data;
  std::vector<jpeg_marker_struct> markers;
  jpeg_decompress_struct source{};

  explicit ChunkedSource(const std::vector<std::string>& app1) {
    for (const std::string& d : app1) data.push_back(std::make_unique<std::vector<JOCTET>>(bytes_of(d)));
    // Sized once before the links are set, because next and marker_list point into this vector and
    // growing it later would leave them dangling.
    markers.resize(data.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
      markers[i].next = i + 1 < markers.size() ? &markers[i + 1] : nullptr;
      markers[i].marker = JPEG_APP0 + 1;
      // Equal lengths say that the marker was saved whole, not truncated.
      markers[i].data_length = markers[i].original_length =
          static_cast<unsigned int>(data[i]->size());
      markers[i].data = data[i]->data();
    }
    source.marker_list = markers.empty() ? nullptr : &markers[0];
  }
};

// The 32-character identifier that all chunks share, which makes them parts of one packet.
const std::string kGuid = "0123456789ABCDEF0123456789ABCDEF";

// Lays out an extension marker: 35 bytes of header with its NUL, the 32-character GUID, then the
// whole packet's length and this chunk's offset, each as four big-endian bytes, 75 bytes before
// the text. A length of 300 is written 00 00 01 2C. A length of npos takes everything from offset
// on.
std::string chunk(const std::string& whole, std::size_t offset, std::size_t length) {
  std::string data = std::string("http://ns.adobe.com/xmp/extension/\0", 35) + kGuid;
  for (std::uint32_t v : {static_cast<std::uint32_t>(whole.size()), static_cast<std::uint32_t>(offset)})
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<char>(v >> shift & 0xFF));
  return data + whole.substr(offset, length);
}

TEST(XmpExtended, APropertySplitBetweenChunksIsEditedWhole) {
  const std::string whole =
      packet("><exif:GPSLongitude>2,17.7E</exif:GPSLongitude><tiff:Orientation>3</tiff:Orientation>");
  // The cut falls between the opening tag of exif:GPSLongitude and its value, so neither chunk
  // holds the whole property.
  std::size_t split = whole.find("2,17");
  // The later part comes first in the file, so the text has to be put together by offset and not
  // by marker order.
  ChunkedSource file({chunk(whole, split, std::string::npos), chunk(whole, 0, split)});
  EXPECT_EQ(xmp_orientation(&file.source), 3);
  MarkerEdits edits = strip();
  edits.reset_orientation = true;
  XmpCopies copies(&file.source, edits, ImageChange());
  EXPECT_EQ(copies.left_out(), 0);
  std::string expected = blanked(whole, {"<exif:GPSLongitude>2,17.7E</exif:GPSLongitude>"});
  expected.replace(expected.find(">3<"), 3, ">1<");
  ASSERT_NE(copies.copy_of(&file.markers[0]), nullptr);
  ASSERT_NE(copies.copy_of(&file.markers[1]), nullptr);
  // Blanking and swapping one digit keep the length, so the expected chunks carry the same total
  // and offsets, and each copy must go back to the marker its text came from.
  EXPECT_EQ(string_of(*copies.copy_of(&file.markers[0])), chunk(expected, split, std::string::npos));
  EXPECT_EQ(string_of(*copies.copy_of(&file.markers[1])), chunk(expected, 0, split));
}

TEST(XmpExtended, AnIncompletePacketIsLeftOutWithAWarningOnlyUnderNoGps) {
  const std::string whole = packet("><exif:GPSLongitude>2,17.7E</exif:GPSLongitude>");
  std::size_t split = whole.size() / 2;
  struct IncompleteCase {
    const char* name;
    std::vector<std::string> chunks;
  };
  // The overlapping chunks cover the whole packet and even agree on the four bytes they share, yet
  // the packet counts as damaged.
  const IncompleteCase cases[] = {
      {"a chunk missing", {chunk(whole, 0, split)}},
      {"chunks that overlap", {chunk(whole, 0, split + 4), chunk(whole, split, std::string::npos)}},
  };
  for (const IncompleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkedSource file(c.chunks);
    ::testing::internal::CaptureStderr();
    // The warning is written during construction, so the capture has to surround this line.
    XmpCopies stripped(&file.source, strip(), ImageChange());
    std::string err = ::testing::internal::GetCapturedStderr();
    // The count is of packets: two overlapping chunks still give 1, though both markers are left
    // out below.
    EXPECT_EQ(stripped.left_out(), 1);
    EXPECT_NE(err.find(": damaged extended XMP packet (it cannot be read to its end): left out, "
                       "so that no GPS position remains\n"),
              std::string::npos)
        << err;
    for (const jpeg_marker_struct& marker : file.markers) EXPECT_TRUE(stripped.leaves_out(&marker));
    // The same damaged chunks without the GPS request: nothing is dropped, and a null copy_of
    // means that no edited version exists, so the orientation is not changed either.
    XmpCopies turned(&file.source, upright(), ImageChange());
    for (const jpeg_marker_struct& marker : file.markers) {
      EXPECT_FALSE(turned.leaves_out(&marker));
      EXPECT_EQ(turned.copy_of(&marker), nullptr);
    }
  }
}

}  // namespace
