/*
 * Derives output paths from an input name, a target and a format's extension, and compares them
 * with the expected names. Without a target the input's own extension is replaced; a target that
 * ends in a slash is a folder and receives the input's base name; another target is used as it
 * stands. The derivation also reports through the global shared_run.output_is_folder, so the tests
 * first set that flag to the opposite of what they expect. A folder that can't be reached gives no
 * path and an error text.
 */
#include "decompressor/output_naming.h"

#include <gtest/gtest.h>

#include <string>

#include "decompressor/decompressor_switches.h"
#include "decompressor/output_format.h"
#include "frontend/console.h"
#include "tests/support/run_program.h"

namespace {

using namespace decompressor;

// The two BMP formats share an extension, so one input gets the same default name under both.
TEST(OutputNaming, ExtensionPerFormat) {
  EXPECT_STREQ(output_extension(OutputFormat::Bmp), ".bmp");
  EXPECT_STREQ(output_extension(OutputFormat::Os2Bmp), ".bmp");
  EXPECT_STREQ(output_extension(OutputFormat::Gif), ".gif");
  EXPECT_STREQ(output_extension(OutputFormat::Pnm), ".ppm");
  EXPECT_STREQ(output_extension(OutputFormat::Targa), ".tga");
}

TEST(OutputNaming, DefaultNamesAndFileTargets) {
  struct Case {
    const char* input;
    const char* target;
    OutputFormat format;
    const char* expected;
  };
  // The last '.' after the last slash starts the extension, unless it opens the name: "a.b.jpg"
  // loses just ".jpg", and in "pics.d/photo" there is nothing to replace.
  const Case cases[] = {
      {"photo.jpg", "", OutputFormat::Bmp, "photo.bmp"},
      {"dir/scan", "", OutputFormat::Bmp, "dir/scan.bmp"},
      {"a.b.jpg", "", OutputFormat::Gif, "a.b.gif"},
      {"pics.d/photo", "", OutputFormat::Targa, "pics.d/photo.tga"},  // the name's '.' only
      {"./photo", "", OutputFormat::Pnm, "./photo.ppm"},               // not the one of "./"
      {".profile", "", OutputFormat::Bmp, ".profile.bmp"},  // a leading '.' is no extension
      {"a.jpg", "x.tga", OutputFormat::Bmp, "x.tga"},
      {"a.jpg", "out\\", OutputFormat::Bmp, "out\\"},  // a backslash is a name character
  };
  for (const Case& c : cases) {
    // Set again for each row, since the flag is global and a row before may have cleared it.
    shared_run.output_is_folder = true;
    std::optional<std::string> path =
        derive_output_path(c.input, c.target, output_extension(c.format));
    // Must stop the test when there is no path, because the next line reads the value.
    ASSERT_TRUE(path.has_value()) << c.input;
    EXPECT_EQ(*path, c.expected) << c.input << " " << c.target;
    // Rows without a target say nothing about the flag.
    if (c.target[0] != '\0') {
      EXPECT_FALSE(shared_run.output_is_folder) << "a file target clears it";
    }
  }
}

TEST(OutputNaming, FolderTargetTakesTheInputsName) {
  start_program(ProgramKind::Spoolex, "spoolex", "spoolex");  // its error text never pauses
  TempDir dir;
  // The closing slash is what marks the target as a folder.
  const std::string folder = dir.path() + "/";
  shared_run.output_is_folder = false;
  // The input's own folders are dropped: "/pics/a.jpg" gives a.bmp in the target folder. An empty
  // result would compare unequal, so no separate check is needed.
  EXPECT_EQ(derive_output_path("/pics/a.jpg", folder.c_str(), ".bmp"), folder + "a.bmp");
  EXPECT_TRUE(shared_run.output_is_folder);
  EXPECT_EQ(derive_output_path("photo", folder.c_str(), ".tga"), folder + "photo.tga");

  // Capturing starts here, so the text compared below belongs to the failing call alone.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(derive_output_path("a.jpg", (folder + "missing/").c_str(), ".bmp").has_value());
  std::string err = testing::internal::GetCapturedStderr();
  // Error 2 is the system's code for a path that doesn't exist; the folder is shown as it was
  // given, slash included.
  EXPECT_EQ(err, "\rCannot access output folder. Err=2\nOut= " + folder +
                     "missing/\n   Path or File Not Found\n");
  EXPECT_TRUE(shared_run.output_is_folder) << "the target stays a folder for the next file";
}

}  // namespace
