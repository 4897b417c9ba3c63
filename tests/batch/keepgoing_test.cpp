// -keepgoing carries a batch past its failed inputs, in all six programs: each
// failure is one line naming the input, its pending output is removed, the next
// input is done as if it came first, and a last line counts what was written,
// skipped and failed (status 2 when anything failed). The runs are quiet, so each
// case shows the whole error stream, the status and every entry left with its bytes.
#include <sys/stat.h>

#include "tests/compressor/bmp_files.h"
#include "tests/safety/safety_support.h"

namespace safety {
namespace {

// No writer stores CMYK pixels.
const std::string& cmyk_jpeg() {
  // A function-local static is built at the first call and kept until the program ends, so the
  // returned reference stays valid and later callers get the same bytes.
  static const std::string bytes = [] {
    FixtureImage image;
    image.width = image.height = 8;
    // Four components are what the BMP writer has to refuse: spoolex must answer "BMP output must
    // be grayscale or RGB" and then go on to the next input.
    image.components = 4;
    image.h_samp = image.v_samp = 1;
    return make_jpeg(image);
  }();
  return bytes;
}

const std::string& bmp_of_two_planes() {
  static const std::string bytes = [] {
    bmp_files::BmpFile bmp;
    // The one field changed from the defaults, so that the case ends on the biPlanes check and not
    // on some other complaint about the header.
    bmp.planes = 2;
    return bmp_files::make_bmp(bmp);
  }();
  return bytes;
}

// No -rotate is passed, in spite of the name: the program runs alone on one input with its default
// switches. Expected bytes thus come from the program itself, so a case shows that the batch
// changed nothing, not that the picture is right.
std::string turned(const std::string& program, const std::string& jpeg) {
  return lone_output(program, {"-outfile", "out.jpg", "in.jpg"}, "in.jpg", jpeg, "out.jpg");
}
std::string compressed(const std::string& ppm) {
  return lone_output(kPressel, {"-outfile", "out.jpg", "in.ppm"}, "in.ppm", ppm, "out.jpg");
}
std::string decoded(const std::string& jpeg) {
  return lone_output(kSpoolex, {"-outfile", "out.bmp", "in.jpg"}, "in.jpg", jpeg, "out.bmp");
}

// A line of program's own: its name as started, then the text.
std::string line(const std::string& program, const std::string& text) {
  return program + ": " + text + "\n";
}

// The system's text for ENOENT. It ends the line both for an input that isn't there and for an
// output below the folder nodir/, which no case creates.
const std::string kMissing = "No such file or directory";

// One run in a fresh folder: what to put there, the command line and the keys, then the status,
// the error stream and the folder expected afterwards.
struct BatchCase {
  const char* name;
  std::string program;
  std::function<void(const TempDir&)> prepare;
  std::vector<std::string> args;
  // Keys for the overwrite prompt. Only OrvexCountsANoAsSkipped needs one, "n".
  std::string answers;
  // 2 when the summary counts a failure, 0 when it counts none, and 1 when a failure ends the run
  // before -keepgoing is reached.
  int status;
  std::string err;  // the whole error stream
  // A function and not a list, because the expected outputs take further program runs: these
  // happen when the case itself runs, not while the table is built.
  std::function<std::vector<Entry>()> after;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// BatchCase. Without it a failing case would print the struct as raw bytes.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

// Entries are made in the order given, so a folder has to stand before any file inside it.
void write_files(const TempDir& d, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    if (e.kind == 'd')
      ::mkdir(d.file(e.name).c_str(), 0755);
    else
      d.write(e.name, e.content);
  }
}

// Both the setup and the base of the expected state, so a change here alters both. h_opt.jpg is
// the output name of h.jpg and must exist beforehand for -existing skip to have something to skip;
// sub is a folder passed as if it were a photo.
std::vector<Entry> orvex_inputs() {
  return {file("a.jpg", good_jpeg()),
          file("bad.jpg", not_a_jpeg()),
          file("cut.jpg", cut_jpeg()),
          file("b.jpg", good_jpeg()),
          file("c.jpg", good_jpeg()),
          file("e.jpg", good_jpeg()),
          file("f.jpg", good_jpeg()),
          file("g.jpg", good_jpeg()),
          file("h.jpg", good_jpeg()),
          file("h_opt.jpg", kOld),
          folder("sub")};
}

// e.jpg takes the output name of e.ppm, which makes that input the skipped one. g.gif holds
// nothing but its signature, enough for pressel to refuse it.
std::vector<Entry> pressel_inputs() {
  return {file("a.ppm", good_ppm()),
          file("cut.ppm", ppm_cut_in_its_pixels()),
          file("bad.bmp", bmp_of_two_planes()),
          file("g.gif", "GIF89a"),
          file("b.ppm", good_ppm()),
          file("c.ppm", good_ppm()),
          file("d.ppm", good_ppm()),
          file("e.ppm", good_ppm()),
          file("e.jpg", kOld),
          file("f.ppm", good_ppm())};
}

// No entry here has an output's name, so the spoolex case expects 0 skipped.
std::vector<Entry> spoolex_inputs() {
  return {file("a.jpg", good_jpeg()),    file("bad.jpg", not_a_jpeg()),
          file("cut.jpg", cut_jpeg()),   file("tables.jpg", jpeg_without_tables()),
          file("cmyk.jpg", cmyk_jpeg()), file("b.jpg", good_jpeg()),
          file("c.jpg", good_jpeg()),    file("d.jpg", good_jpeg()),
          file("e.jpg", good_jpeg()),    file("f.jpg", good_jpeg())};
}

// Adds entries and replaces none: an input listed in the base must still be there with its old
// bytes. The sort is needed because the test compares the lists element by element with
// folder_state, which is in name order.
std::vector<Entry> with(std::vector<Entry> entries, const std::vector<Entry>& more) {
  entries.insert(entries.end(), more.begin(), more.end());
  return sorted(entries);
}

const std::vector<BatchCase>& batch_cases() {
  static const std::vector<BatchCase> cases = {
      {"OrvexGoesOnPastEveryKindOfFailure",
       kOrvex,
       [](const TempDir& d) { write_files(d, orvex_inputs()); },
       {"-quiet",      "-keepgoing", "a.jpg",     "gone.jpg", "sub",      "bad.jpg",
        "cut.jpg",     "-outfile",   "nodir/",    "b.jpg",    "-outfile", "c.jpg",
        "c.jpg",       "-outfile",   "f.jpg",     "e.jpg",    "f.jpg",    "-outfile",
        "nodir/g.jpg", "g.jpg",      "-existing", "skip",     "h.jpg"},
       "",
       2,
       line(kOrvex, "gone.jpg: can't open: " + kMissing) +
           line(kOrvex, "sub: can't open: Is a directory") +
           line(kOrvex, "bad.jpg: Not a JPEG file: starts with 0x47 0x49") +
           line(kOrvex, "cut.jpg: Premature end of JPEG file") +
           line(kOrvex, "b.jpg: can't write to the output folder nodir/: " + kMissing) +
           line(kOrvex, "c.jpg: output c.jpg names the input itself") +
           line(kOrvex, "e.jpg: output f.jpg names a later input") +
           line(kOrvex, "g.jpg: can't open nodir/g.jpg: " + kMissing) +
           line(kOrvex, "3 written, 1 skipped, 7 failed"),
       [] {
         // The 11 inputs add up as 3 written (a, cut, f), 1 skipped (h) and 7 failed. There are 8
         // message lines before the summary because cut.jpg only draws a warning and its output is
         // kept. f.jpg gets f_opt.jpg, as an -outfile naming a file serves one input only.
         return with(orvex_inputs(), {file("a_opt.jpg", turned(kOrvex, good_jpeg())),
                                      file("cut_opt.jpg", turned(kOrvex, cut_jpeg())),
                                      file("f_opt.jpg", turned(kOrvex, good_jpeg()))});
       }},
      {"PresselGoesOnPastEveryKindOfFailure",
       kPressel,
       [](const TempDir& d) { write_files(d, pressel_inputs()); },
       {"-qui",        "-k",     "a.ppm", "gone.ppm", "cut.ppm", "bad.bmp", "g.gif",
        "-outfile",    "nodir/", "b.ppm", "-outfile", "c.ppm",   "c.ppm",   "-outfile",
        "nodir/d.jpg", "d.ppm",  "-ex",   "s",        "e.ppm",   "f.ppm"},
       "",
       2,
       line(kPressel, "gone.ppm: can't open: " + kMissing) +
           line(kPressel, "cut.ppm: Premature end of input file") +
           line(kPressel, "bad.bmp: Invalid BMP file: biPlanes not equal to 1") +
           line(kPressel, "g.gif: GIF unsupported - CompuServe restriction. Sorry.") +
           line(kPressel, "b.ppm: can't write to the output folder nodir/: " + kMissing) +
           line(kPressel, "c.ppm: output c.ppm names the input itself") +
           line(kPressel, "d.ppm: can't create nodir/d.jpg: " + kMissing) +
           line(kPressel, "2 written, 1 skipped, 7 failed"),
       [] {
         // The 10 inputs give 2 written (a, f), 1 skipped (e) and 7 failed. Unlike a cut JPEG, a
         // cut PPM is a failure, so no cut.jpg may appear. This case also spells its switches
         // short: -qui, -k, -ex s.
         return with(pressel_inputs(), {file("a.jpg", compressed(good_ppm())),
                                        file("f.jpg", compressed(good_ppm()))});
       }},
      {"SpoolexGoesOnPastEveryKindOfFailure",
       kSpoolex,
       [](const TempDir& d) { write_files(d, spoolex_inputs()); },
       {"-quiet",   "-keepgoing", "a.jpg",  "gone.jpg", "bad.jpg",  "cut.jpg",     "tables.jpg",
        "cmyk.jpg", "-outfile",   "nodir/", "b.jpg",    "-outfile", "nodir/c.bmp", "c.jpg",
        "-outfile", "d.jpg",      "d.jpg",  "-outfile", "f.jpg",    "e.jpg",       "f.jpg"},
       "",
       2,
       line(kSpoolex, "gone.jpg: can't open: " + kMissing) +
           line(kSpoolex, "bad.jpg: Not a JPEG file: starts with 0x47 0x49") +
           line(kSpoolex, "cut.jpg: Premature end of JPEG file") +
           line(kSpoolex, "tables.jpg: Quantization table 0x00 was not defined") +
           line(kSpoolex, "cmyk.jpg: BMP output must be grayscale or RGB") +
           line(kSpoolex, "b.jpg: can't write to the output folder nodir/: " + kMissing) +
           line(kSpoolex, "c.jpg: can't create nodir/c.bmp: " + kMissing) +
           line(kSpoolex, "d.jpg: output d.jpg names the input itself") +
           line(kSpoolex, "e.jpg: output f.jpg names a later input") +
           line(kSpoolex, "3 written, 0 skipped, 8 failed"),
       [] {
         // The 11 inputs give 3 written (a, cut, f) and 8 failed. f.jpg must keep its bytes
         // although e.jpg named it as output, since it is read afterwards to make f.bmp.
         return with(spoolex_inputs(),
                     {file("a.bmp", decoded(good_jpeg())), file("cut.bmp", decoded(cut_jpeg())),
                      file("f.bmp", decoded(good_jpeg()))});
       }},
      {"OrveltCountsItsOneFailedInput",
       kOrvelt,
       [](const TempDir& d) { d.write("bad.jpg", not_a_jpeg()); },
       {"-quiet", "-keepgoing", "bad.jpg"},
       "",
       2,
       line(kOrvelt, "bad.jpg: Not a JPEG file: starts with 0x47 0x49") +
           line(kOrvelt, "0 written, 0 skipped, 1 failed"),
       [] { return std::vector<Entry>{file("bad.jpg", not_a_jpeg())}; }},
      {"OrveltCountsItsOneWrittenInput",
       kOrvelt,
       [](const TempDir& d) { d.write("a.jpg", good_jpeg()); },
       {"-quiet", "-keepgoing", "a.jpg"},
       "",
       0,
       line(kOrvelt, "1 written, 0 skipped, 0 failed"),
       [] {
         // Lists that don't go through with() must be typed in name order: a.jpg precedes
         // a_opt.jpg because "." sorts before "_".
         return std::vector<Entry>{file("a.jpg", good_jpeg()),
                                   file("a_opt.jpg", turned(kOrvelt, good_jpeg()))};
       }},
      {"OrvaneCountsAnOutputThatIsItsInput",
       kOrvane,
       [](const TempDir& d) { d.write("a.jpg", good_jpeg()); },
       {"-quiet", "-keepgoing", "a.jpg", "./a.jpg"},
       "",
       2,
       line(kOrvane, "a.jpg: input and output are the same file") +
           line(kOrvane, "0 written, 0 skipped, 1 failed"),
       [] { return std::vector<Entry>{file("a.jpg", good_jpeg())}; }},
      {"OrvaneCountsAnOutputItLeftAlone",
       kOrvane,
       [](const TempDir& d) {
         d.write("a.jpg", good_jpeg());
         // Named second on the command line, so it is the output. Its old bytes must survive the
         // skip, which counts as no failure: status 0.
         d.write("b.jpg", kOld);
       },
       {"-quiet", "-keepgoing", "-existing", "skip", "a.jpg", "b.jpg"},
       "",
       0,
       line(kOrvane, "0 written, 1 skipped, 0 failed"),
       [] {
         return std::vector<Entry>{file("a.jpg", good_jpeg()), file("b.jpg", kOld)};
       }},
      // A "no" at the prompt is the user's choice too.
      {"OrvexCountsANoAsSkipped",
       kOrvex,
       [](const TempDir& d) {
         d.write("a.jpg", good_jpeg());
         // The name orvex derives from a.jpg. It has to exist before the run, or the prompt would
         // never be shown.
         d.write("a_opt.jpg", kOld);
       },
       {"-keepgoing", "-quiet", "a.jpg"},
       "n",
       0,
       "\rOutput File: a_opt.jpg  already exists, overwrite it? [y/n/a/e] \n" +
           line(kOrvex, "0 written, 1 skipped, 0 failed"),
       [] {
         return std::vector<Entry>{file("a.jpg", good_jpeg()), file("a_opt.jpg", kOld)};
       }},
      // Like every switch it holds for the inputs after it: before it, a failure ends
      // the run as it always did, on a line that names the input under -quiet, and
      // without a pause.
      {"OrvexFailsAsBeforeAheadOfTheSwitch",
       kOrvex,
       [](const TempDir& d) { d.write("a.jpg", good_jpeg()); },
       {"-quiet", "gone.jpg", "-keepgoing", "a.jpg"},
       "",
       1,
       line(kOrvex, "gone.jpg: can't open: " + kMissing),
       [] { return std::vector<Entry>{file("a.jpg", good_jpeg())}; }},
  };
  return cases;
}

// The instantiated cases are listed under Cases/KeepGoing, which is why the plain TEST below can
// share the name. A filter of KeepGoing.* selects only that plain test.
class KeepGoing : public ::testing::TestWithParam<BatchCase> {};

TEST_P(KeepGoing, ReportsEachFailureAndCountsEveryInput) {
  const BatchCase& c = GetParam();
  TempDir dir;
  c.prepare(dir);
  // The run starts inside dir, so the relative names in args are also the ones the expected
  // messages contain.
  RunResult r = run_in(dir, c.program, c.args, RunOptions().keys(c.answers));
  EXPECT_EQ(r.status, c.status) << r.err;
  // Equality over the whole stream also fixes the order of the lines and fails on any extra
  // warning or a second summary.
  EXPECT_EQ(r.err, c.err);
  // Compares every entry, so a pending file left behind, a changed input or an output of a failed
  // input fails the case.
  EXPECT_EQ(folder_state(dir), c.after());
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepGoing, ::testing::ValuesIn(batch_cases()), hostile::CaseName());

// A command-line error still ends the run, with no summary: the inputs before it are
// written, the rest are not tried.
TEST(KeepGoing, ACommandLineErrorStillEndsTheRun) {
  TempDir dir;
  dir.write("a.jpg", good_jpeg());
  dir.write("b.jpg", good_jpeg());
  // Switches are read as the run reaches them: a.jpg is finished before 45, which is none of the
  // three angles, is met, and b.jpg is never reached.
  RunResult r = run_in(dir, kOrvex, {"-quiet", "-keepgoing", "a.jpg", "-rotate", "45", "b.jpg"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "-ROtate [90|180|270]")) << r.err;
  // The summary has the form "1 written, 0 skipped, 0 failed", so this fragment stands for the
  // whole line.
  EXPECT_FALSE(contains(r.err, "written,")) << r.err;
  // a_opt.jpg shows that finished work is kept; the absence of b_opt.jpg shows that nothing after
  // the error was tried.
  EXPECT_EQ(folder_state(dir), (std::vector<Entry>{file("a.jpg", good_jpeg()),
                                                   file("a_opt.jpg", turned(kOrvex, good_jpeg())),
                                                   file("b.jpg", good_jpeg())}));
}

}  // namespace
}  // namespace safety
