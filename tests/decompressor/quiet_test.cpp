// -quiet in spoolex: the library's warnings and the messages of skipped inputs alone
// on the error stream, the same images, and the inputs before it as loud as ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decompressor_test_support.h"
#include "tests/support/quiet_runs.h"

namespace {

using namespace decompressor_test;

void write_inputs(const TempDir& dir) {
  FixtureImage image;
  image.width = 40;
  image.height = 24;
  std::string bytes = make_jpeg(image);
  dir.write("a.jpg", bytes);
  // Dropping the last third of the bytes cuts into the image data, so the decoder warns of a
  // premature end yet still yields a picture, cut.ppm.
  dir.write("cut.jpg", bytes.substr(0, bytes.size() * 2 / 3));
  FixtureImage noted;
  noted.comments = {"a note"};
  dir.write("b.jpg", make_jpeg(noted));
}

TEST(SpoolexQuiet, OnlyWarningsAndSkipsAreLeftAndTheImagesAreTheSame) {
  // A format switch holds for the inputs after it, so one run can write both PPM and BMP. Status 2
  // comes from a warning in the first case and from a missing input in the second.
  const QuietCase cases[] = {
      {kSpoolex, {"-quiet", "-pnm", "a.jpg", "cut.jpg", "-bmp", "b.jpg"}, 2,
       kSpoolex + ": cut.jpg: Premature end of JPEG file\n", {"a.ppm", "cut.ppm", "b.bmp"}},
      {kSpoolex, {"-QUI", "-gif", "a.jpg", "missing.jpg", "-targa", "-colors", "16", "b.jpg"}, 2,
       kSpoolex + ": missing.jpg: can't open: No such file or directory\n", {"a.gif", "b.tga"}},
  };
  for (const QuietCase& c : cases) expect_quiet_run(c, write_inputs, "Decompressing a.jpg");
}

TEST(SpoolexQuiet, HoldsFromWhereItStandsAndStillAsks) {
  TempDir dir;
  write_inputs(dir);
  // An existing b.bmp is what brings up the overwrite question, answered by the key n.
  dir.write("b.bmp", "old");
  RunResult r =
      run_in(dir, kSpoolex, {"a.jpg", "-quiet", "-verbose", "b.jpg"}, RunOptions().keys("n"));
  EXPECT_EQ(r.status, 0);
  // Position 0 means that nothing, not even a banner, comes before this line.
  EXPECT_EQ(r.err.find("\rDecompressing a.jpg  => a.bmp\n"), 0u) << r.err;
  EXPECT_EQ(r.err.find("JPEG decompressor"), std::string::npos) << "a banner under -quiet";
  // Length 6 is that of "a note", set in write_inputs; -verbose prints it despite -quiet.
  EXPECT_NE(r.err.find("Comment, length 6:\na note\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Decompressing b.jpg"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\rOutput File: b.bmp  already exists, overwrite it? [y/n/a/e] \n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.read("b.bmp"), "old");
}

}  // namespace
