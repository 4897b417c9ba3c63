// How pressel picks a reader: the first bytes of the file, then a name ending in
// ".tga" for Targa files that start otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compressor/bmp_files.h"
#include "tests/compressor/compressor_test_support.h"
#include "tests/compressor/png_test_files.h"

namespace {

using compressor_test::kPressel;

// A 2x2 uncompressed true-colour Targa file, top row first, with id_length bytes
// of identification; its first byte is id_length.
std::string targa(unsigned char id_length) {
  std::string file = {
      static_cast<char>(id_length), 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20};
  file += std::string(id_length, 'I');
  for (int i = 0; i < 12; ++i) file += static_cast<char>(i * 20 + id_length);
  return file;
}

std::string small_png() {
  png_test::PngPicture picture;
  picture.width = 2;
  picture.height = 2;
  picture.samples = {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220};
  return png_test::encode_png(picture);
}

struct NameCase {
  std::string name;
  std::string bytes;
  bool forced_alike;    // compressed, to the same file as with -targa
  std::string message;  // otherwise compressed unless a message is given
};

TEST(InputFormat, TargaFilesThatStartOtherwiseAreKnownByTheirName) {
  const std::string unrecognized = "Unrecognized input file format --- perhaps you need -targa";
  const NameCase cases[] = {
      {"in.tga", targa(3), true, ""},
      {"in.TGA", targa(3), true, ""},
      {"in.Tga", targa(200), true, ""},
      {".tga", targa(1), true, ""},
      {"in.tga", targa(0x89), true, ""},  // the PNG signature's first byte, and no PNG
      {"in.tga", targa(0), true, ""},
      {"in.tga.bak", targa(3), false, unrecognized},
      {"in.tg", targa(3), false, unrecognized},
      {"intga", targa(3), false, unrecognized},
      {"in.img", targa(0x89), false, unrecognized},
      {"in.img", "\x89PNG\r", false, unrecognized},
      {"in.tga", compressor_test::color_ppm(), false, ""},  // the first byte wins
      {"in.tga", small_png(), false, ""},
      {"in.img", small_png(), false, ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name + " starting with " + std::to_string(static_cast<unsigned char>(c.bytes[0])));
    TempDir dir;
    dir.write(c.name, c.bytes);
    RunResult run = run_in(dir, kPressel, {"-outfile", "out.jpg", c.name});
    if (!c.message.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.name + " ..." + c.message + "\n");
      EXPECT_FALSE(dir.exists("out.jpg"));
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(dir.exists("out.jpg"));
    if (c.forced_alike) {
      ASSERT_EQ(run_in(dir, kPressel, {"-targa", "-outfile", "forced.jpg", c.name}).status, 0);
      EXPECT_TRUE(dir.read("out.jpg") == dir.read("forced.jpg"));
    }
  }
}

// A pipe cannot seek back over the signature: its bytes reach the reader all the
// same, and the output is the file's own.
TEST(InputFormat, EveryFormatReadsFromAPipe) {
  const std::pair<const char*, std::string> inputs[] = {
      {"PNG", small_png()},
      {"BMP", bmp_files::make_bmp(bmp_files::BmpFile{})},
      {"Targa", targa(0)},
      {"PPM", compressor_test::color_ppm()},
  };
  for (const auto& [format, bytes] : inputs) {
    SCOPED_TRACE(format);
    TempDir dir;
    dir.write("in.img", bytes);
    ASSERT_EQ(run_in(dir, kPressel, {"-outfile", "file.jpg", "in.img"}).status, 0);
    RunResult piped = run_in(dir, kPressel, {"-quiet", "-outfile", "pipe.jpg", "/dev/stdin"},
                             RunOptions().keys(bytes));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_TRUE(dir.read("pipe.jpg") == dir.read("file.jpg"));
  }
}

}  // namespace
