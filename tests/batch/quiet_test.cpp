// -quiet in all six programs: nothing on the error stream but the errors, the
// library's warnings and the lines of skipped inputs, the same output bytes, the
// question about an existing output still asked, and the inputs before the switch
// as loud as ever.
#include <sys/stat.h>

#include "tests/safety/safety_support.h"
#include "tests/support/quiet_runs.h"

namespace safety {
namespace {

const std::string kJpegWarning = "Premature end of JPEG file\n";

// The warning under -quiet names its program and file.
std::string named_warning(const std::string& program) {
  return program + ": cut.jpg: " + kJpegWarning;
}

// The inputs of the programs that read JPEG files: a small image, one cut short,
// which the library fills in with a warning, one with a comment, and a folder.
void jpeg_inputs(const TempDir& dir) {
  FixtureImage image;
  image.width = 64;
  image.height = 48;
  const std::string jpeg = make_jpeg(image);
  dir.write("a.jpg", jpeg);
  dir.write("cut.jpg", jpeg.substr(0, jpeg.size() * 2 / 3));
  FixtureImage noted;
  noted.comments = {"a note"};
  dir.write("b.jpg", make_jpeg(noted));
  ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0755), 0);
}

// The compressors': a colour image, a gray one and one cut short.
void ppm_inputs(const TempDir& dir) {
  dir.write("a.ppm", compressor_test::color_ppm());
  dir.write("b.pgm", compressor_test::gray_pgm());
  dir.write("cut.ppm", compressor_test::color_ppm().substr(0, 200));
}

using Inputs = void (*)(const TempDir& dir);

// A quiet run, and the line its loud twin shows.
struct QuietRun {
  const char* name;
  Inputs inputs;
  QuietCase run;
  std::string loud_line;
};

void PrintTo(const QuietRun& c, std::ostream* os) { *os << c.name; }

const std::vector<QuietRun>& quiet_runs() {
  static const std::vector<QuietRun> runs = {
      {"OrvexTurningThree",
       jpeg_inputs,
       {kOrvex,
        {"-quiet", "-rot", "90", "a.jpg", "cut.jpg", "b.jpg"},
        2,
        named_warning(kOrvex),
        {"a_r090.jpg", "cut_r090.jpg", "b_r090.jpg"}},
       "\rTransforming "},
      {"OrvexIntoAFolder",
       jpeg_inputs,
       {kOrvex,
        {"-QUI", "-p", "-outfile", "out/", "a.jpg", "cut.jpg"},
        2,
        named_warning(kOrvex),
        {"out/a.jpg", "out/cut.jpg"}},
       "\rTransforming "},
      {"Orvelt",
       jpeg_inputs,
       {kOrvelt, {"-qui", "-flip", "h", "cut.jpg"}, 2, named_warning(kOrvelt), {"cut_FHor.jpg"}},
       "\rTransforming "},
      // orvane announces nothing: its loud run shows the warning alone too.
      {"Orvane",
       jpeg_inputs,
       {kOrvane,
        {"-Quiet", "-trim", "-transpose", "cut.jpg", "o.jpg"},
        2,
        named_warning(kOrvane),
        {"o.jpg"}},
       kJpegWarning},
      {"PresselCompressingTwo",
       ppm_inputs,
       {kPressel,
        {"-quiet", "-q", "60", "a.ppm", "-progressive", "b.pgm"},
        0,
        "",
        {"a.jpg", "b.jpg"}},
       "JPEGing a.ppm"},
      {"PresselEndedByACutInput",
       ppm_inputs,
       {kPressel,
        {"-QUI", "-outfile", "x.jpg", "a.ppm", "cut.ppm", "b.pgm"},
        1,
        kPressel + ": cut.ppm: Premature end of input file\n",
        {"x.jpg"}},
       "JPEGing a.ppm"},
      {"Presselk",
       ppm_inputs,
       {kPresselk, {"-qui", "-grayscale", "a.ppm"}, 0, "", {"a.jpg"}},
       "JPEGing a.ppm"},
      {"SpoolexWarnedInTwoFormats",
       jpeg_inputs,
       {kSpoolex,
        {"-quiet", "-pnm", "a.jpg", "cut.jpg", "-bmp", "b.jpg"},
        2,
        named_warning(kSpoolex),
        {"a.ppm", "cut.ppm", "b.bmp"}},
       "Decompressing a.jpg"},
      {"SpoolexSkippingAMissingInput",
       jpeg_inputs,
       {kSpoolex,
        {"-QUI", "-gif", "a.jpg", "missing.jpg", "-targa", "-colors", "16", "b.jpg"},
        2,
        kSpoolex + ": missing.jpg: can't open: No such file or directory\n",
        {"a.gif", "b.tga"}},
       "Decompressing a.jpg"},
  };
  return runs;
}

class Quiet : public ::testing::TestWithParam<QuietRun> {};

TEST_P(Quiet, LeavesOnlyErrorsAndWarningsAndTheSameOutputs) {
  expect_quiet_run(GetParam().run, GetParam().inputs, GetParam().loud_line);
}

INSTANTIATE_TEST_SUITE_P(Cases, Quiet, ::testing::ValuesIn(quiet_runs()), hostile::CaseName());

std::string question(const std::string& output) {
  return "\rOutput File: " + output + "  already exists, overwrite it? [y/n/a/e] \n";
}

// A run with -quiet among its switches (and "n" to a question), and what its error
// stream shows: the walk reads every switch before an input for it, so the inputs
// before -quiet keep their lines, and a trace switch ahead of it shows the library's
// trace but no banner.
struct QuietFromHere {
  const char* name;
  Inputs inputs;
  std::string program;
  std::vector<std::string> args;
  std::string existing;  // an output there before the run; the answer keeps it
  std::string begins;    // the start of the error stream
  bool whole;            // it is the whole stream
  bool percent_before;   // an input before -quiet draws it, which begins leaves out
  std::vector<std::string> shown, not_shown;
  std::vector<std::string> written;
};

void PrintTo(const QuietFromHere& c, std::ostream* os) { *os << c.name; }

const std::vector<QuietFromHere>& quiet_from_here() {
  static const std::vector<QuietFromHere> cases = {
      {"OrvexAfterAnInput",
       jpeg_inputs,
       kOrvex,
       {"b.jpg", "-quiet", "-tail", "_q.jpg", "a.jpg"},
       "",
       "\rTransforming b.jpg  => b_opt.jpg\n\r             1k -> 1k\n\r                \r",
       true,
       true,
       {},
       {},
       {"a_q.jpg"}},
      {"OrvexTraced",
       jpeg_inputs,
       kOrvex,
       {"-debug", "-quiet", "-tail", "_t.jpg", "b.jpg"},
       "",
       "Start of Image",
       false,
       false,
       {},
       {"lossless JPEG transformer", "Transforming"},
       {}},
      {"OrveltTraced",
       jpeg_inputs,
       kOrvelt,
       {"-v", "-qui", "b.jpg"},
       "",
       "Start of Image",
       false,
       false,
       {},
       {"lossless JPEG transformer", "Transforming"},
       {}},
      {"OrvaneTraced",
       jpeg_inputs,
       kOrvane,
       {"-debug", "-quiet", "b.jpg", "t.jpg"},
       "",
       "Start of Image",
       false,
       false,
       {},
       {"lossless JPEG transformer", "Transforming"},
       {}},
      // Only the line announcing the file is gone.
      {"OrvexStillAsks",
       jpeg_inputs,
       kOrvex,
       {"-quiet", "a.jpg", "b.jpg"},
       "a_opt.jpg",
       question("a_opt.jpg"),
       true,
       false,
       {},
       {},
       {"b_opt.jpg"}},
      {"PresselTracedAfterAnInputStillAsks",
       ppm_inputs,
       kPressel,
       {"a.ppm", "-quiet", "-debug", "b.pgm"},
       "b.jpg",
       "a.ppm ...\rJPEGing a.ppm  => a.jpg\n",
       false,
       false,
       {"16x8 PGM image\n", question("b.jpg")},
       {"JPEG compressor", "b.pgm ..."},
       {}},
      {"SpoolexTracedAfterAnInputStillAsks",
       jpeg_inputs,
       kSpoolex,
       {"a.jpg", "-quiet", "-verbose", "b.jpg"},
       "b.bmp",
       "\rDecompressing a.jpg  => a.bmp\n",
       false,
       false,
       {"Comment, length 6:\na note\n", question("b.bmp")},
       {"JPEG decompressor", "Decompressing b.jpg"},
       {}},
  };
  return cases;
}

class QuietFromWhereItStands : public ::testing::TestWithParam<QuietFromHere> {};

TEST_P(QuietFromWhereItStands, KeepsTheLinesBeforeItAndTheQuestion) {
  const QuietFromHere& c = GetParam();
  TempDir dir;
  c.inputs(dir);
  if (!c.existing.empty()) dir.write(c.existing, "old");
  RunOptions options;
  if (!c.existing.empty()) options.keys("n");
  RunResult r = run_in(dir, c.program, c.args, options);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string start = c.percent_before ? strip_progress(r.err) : r.err;
  EXPECT_EQ(start.find(c.begins), 0u) << r.err;
  if (c.whole) {
    EXPECT_EQ(start, c.begins);
  }
  for (const std::string& line : c.shown) EXPECT_TRUE(contains(r.err, line)) << r.err;
  for (const std::string& line : c.not_shown) EXPECT_FALSE(contains(r.err, line)) << r.err;
  if (!c.existing.empty()) {
    EXPECT_EQ(dir.read(c.existing), "old");
  }
  for (const std::string& output : c.written) EXPECT_TRUE(dir.exists(output)) << output;
}

INSTANTIATE_TEST_SUITE_P(Cases, QuietFromWhereItStands, ::testing::ValuesIn(quiet_from_here()),
                         hostile::CaseName());

}  // namespace
}  // namespace safety
