// A batch says what it did: one output name is written once in a run, a name is
// taken as it stands, "--" ends the switches, a stream as output is not asked about,
// an unattended run never pauses, and a new output keeps its input's privacy. Each
// case shows every entry left with its bytes, the message and the status.
#include <sys/stat.h>

#include "tests/compressor/bmp_files.h"
#include "tests/safety/safety_support.h"

namespace safety {
namespace {

// The expected bytes come from a run of the same program on one input alone, so a batch's output
// that holds the wrong input's picture, or a damaged one, does not match.
std::string copied(const std::string& jpeg) {
  return lone_output(kOrvex, {"-outfile", "out.jpg", "in.jpg"}, "in.jpg", jpeg, "out.jpg");
}
// The caller names the input so that its extension fits the image. The name leaves the expected
// bytes alone: the output of -q.ppm is held against a run on in.ppm.
std::string compressed(const std::string& image, const std::string& name) {
  return lone_output(kPressel, {"-outfile", "out.jpg", name}, name, image, "out.jpg");
}
std::string decoded(const std::string& jpeg) {
  return lone_output(kSpoolex, {"-outfile", "out.bmp", "in.jpg"}, "in.jpg", jpeg, "out.bmp");
}

// Both inputs have the base name DSC_0000.jpg but different pictures, so coll/ has room for one
// output and its bytes tell which input it was made from.
void two_folders_of_one_name(const TempDir& d) {
  ::mkdir(d.file("Day 1").c_str(), 0755);
  ::mkdir(d.file("Friends").c_str(), 0755);
  ::mkdir(d.file("coll").c_str(), 0755);
  d.write("Day 1/DSC_0000.jpg", good_jpeg());
  d.write("Friends/DSC_0000.jpg", other_jpeg());
}

// Only the output's bytes vary between the collision cases. Both inputs must still hold their own
// pictures, and coll/ must hold a single file.
std::vector<Entry> two_folders_after(const std::string& written) {
  return {folder("Day 1"), file("Day 1/DSC_0000.jpg", good_jpeg()), folder("Friends"),
          file("Friends/DSC_0000.jpg", other_jpeg()), folder("coll"),
          file("coll/DSC_0000.jpg", written)};
}

// Starts at the colon because a case puts the program's path in front. It names the refused input
// first, then the shared output, then the input that output was made from.
const std::string kCollision =
    ": Friends/DSC_0000.jpg: coll/DSC_0000.jpg was written from Day 1/DSC_0000.jpg in this "
    "run\n";

// The entries left are given as lambdas because working them out takes runs of the programs:
// building the table starts none, and a run happens only when its case asks for it.
const std::vector<RunCase>& trust_cases() {
  static const std::vector<RunCase> cases = {
      {"TwoInputsOfOneOutputNameUnderReplace",
       kOrvex,
       two_folders_of_one_name,
       {"-keepgoing", "-existing", "replace", "-autorotate", "-outfile", "coll/",
        "Day 1/DSC_0000.jpg", "Friends/DSC_0000.jpg"},
       "",
       2,
       kOrvex + kCollision,
       // Upright already: copied byte for byte.
       [] { return two_folders_after(good_jpeg()); }},
      {"TwoInputsOfOneOutputNameUnderSkip",
       kOrvex,
       two_folders_of_one_name,
       {"-existing", "skip", "-outfile", "coll/", "Day 1/DSC_0000.jpg", "Friends/DSC_0000.jpg"},
       "",
       2,
       kOrvex + kCollision,
       [] { return two_folders_after(copied(good_jpeg())); }},
      {"TwoInputsOfOneOutputNameAreNotAskedAbout",
       kOrvex,
       two_folders_of_one_name,
       {"-quiet", "-outfile", "coll/", "Day 1/DSC_0000.jpg", "Friends/DSC_0000.jpg"},
       "y",
       2,
       kOrvex + kCollision,
       [] { return two_folders_after(copied(good_jpeg())); }},
      {"TwoImagesOfOneNameInPressel",
       kPressel,
       [](const TempDir& d) {
         // Two different files whose default outputs are both shot.jpg, as only the extension is
         // replaced.
         d.write("shot.ppm", good_ppm());
         d.write("shot.bmp", bmp_files::make_bmp(bmp_files::BmpFile{}));
       },
       {"-existing", "replace", "shot.ppm", "shot.bmp"},
       "",
       2,
       kPressel + ": shot.bmp: shot.jpg was written from shot.ppm in this run\n",
       [] {
         // The PPM comes first on the command line, so shot.jpg is its compression. Even -existing
         // replace does not let the BMP write over an output of the same run.
         return std::vector<Entry>{file("shot.bmp", bmp_files::make_bmp(bmp_files::BmpFile{})),
                                   file("shot.jpg", compressed(good_ppm(), "in.ppm")),
                                   file("shot.ppm", good_ppm())};
       }},
      {"OneFileUnderTwoNamesInSpoolex",
       kSpoolex,
       [](const TempDir& d) {
         d.write("a.jpg", good_jpeg());
         d.write("b.jpg", other_jpeg());
       },
       {"-existing", "replace", "-outfile", "x.bmp", "a.jpg", "-outfile", "./x.bmp", "b.jpg"},
       "",
       2,
       kSpoolex + ": b.jpg: ./x.bmp was written from a.jpg in this run\n",
       [] {
         // x.bmp and ./x.bmp differ as text but are one file, so comparing the spellings would
         // miss the clash and leave b.jpg's image here. The message keeps the later spelling.
         return std::vector<Entry>{file("a.jpg", good_jpeg()), file("b.jpg", other_jpeg()),
                                   file("x.bmp", decoded(good_jpeg()))};
       }},
      {"ANameHoldingWildcardsIsTakenAsItStands",
       kOrvex,
       [](const TempDir& d) {
         ::mkdir(d.file("out").c_str(), 0755);
         // As a pattern, a?.jpg would also match ab.jpg, and c*.jpg would also match cat.jpg.
         // Those two are there to be picked up if a name that exists were expanded.
         d.write("a?.jpg", good_jpeg());
         d.write("ab.jpg", other_jpeg());
         d.write("c*.jpg", other_jpeg());
         d.write("cat.jpg", good_jpeg());
       },
       {"-outfile", "out/", "a?.jpg", "c*.jpg"},
       "",
       0,
       "",
       [] {
         // out/ holds two files, not four: ab.jpg and cat.jpg were not taken as inputs.
         return std::vector<Entry>{
             file("a?.jpg", good_jpeg()),       file("ab.jpg", other_jpeg()),
             file("c*.jpg", other_jpeg()),      file("cat.jpg", good_jpeg()),
             folder("out"),                     file("out/a?.jpg", copied(good_jpeg())),
             file("out/c*.jpg", copied(other_jpeg()))};
       }},
      {"APatternThatNamesNothingIsStillExpanded",
       kOrvex,
       [](const TempDir& d) {
         // No file is called a?.jpg here, so the argument can only be a pattern, and it stands for
         // both of these.
         d.write("ab.jpg", good_jpeg());
         d.write("ac.jpg", other_jpeg());
       },
       {"-rotate", "90", "a?.jpg"},
       "",
       0,
       "=> ac_r090.jpg\n",
       [] {
         return std::vector<Entry>{file("ab.jpg", good_jpeg()),
                                   file("ab_r090.jpg", turned_by_90(good_jpeg())),
                                   file("ac.jpg", other_jpeg()),
                                   file("ac_r090.jpg", turned_by_90(other_jpeg()))};
       }},
      {"TwoDashesEndTheSwitches",
       kOrvex,
       [](const TempDir& d) { d.write("-a.jpg", good_jpeg()); },
       {"-rotate", "90", "--", "-a.jpg"},
       "",
       0,
       "\rTransforming -a.jpg  => -a_r090.jpg\n",
       [] {
         // The dash carries over into the default output name, -a_r090.jpg, which must be created
         // as a file like any other.
         return std::vector<Entry>{file("-a.jpg", good_jpeg()),
                                   file("-a_r090.jpg", turned_by_90(good_jpeg()))};
       }},
      {"TwoDashesEndTheSwitchesForEveryLaterInput",
       kPressel,
       [](const TempDir& d) {
         // Two inputs with a leading dash follow a single "--", so an end of switches that held
         // for just the next argument would fail on -x.ppm.
         d.write("-q.ppm", good_ppm());
         d.write("-x.ppm", good_ppm());
       },
       {"-quiet", "--", "-q.ppm", "-x.ppm"},
       "",
       0,
       "",
       [] {
         // The lone runs use in.ppm because they pass the name without "--", where a leading dash
         // would make it a switch.
         return std::vector<Entry>{file("-q.jpg", compressed(good_ppm(), "in.ppm")),
                                   file("-q.ppm", good_ppm()),
                                   file("-x.jpg", compressed(good_ppm(), "in.ppm")),
                                   file("-x.ppm", good_ppm())};
       }},
      {"NoPauseAfterACommandLineErrorOfAnUnattendedRun",
       kOrvex,
       [](const TempDir& d) { d.write("a.jpg", good_jpeg()); },
       {"-quiet", "-rotate", "45", "a.jpg"},
       "",
       1,
       "  -ROtate [90|180|270]         Rotate image (degrees clockwise)\n",
       [] { return std::vector<Entry>{file("a.jpg", good_jpeg())}; }},
      {"NoPauseAfterAFileErrorOfAnUnattendedRun",
       kOrvex,
       [](const TempDir&) {},
       {"-existing", "skip", "missing.jpg"},
       "",
       1,
       kOrvex + ": can't open missing.jpg\n   Path or File Not Found\n",
       [] { return std::vector<Entry>{}; }},
  };
  return cases;
}

// The plain TEST(Trust, ...) cases below do not use this fixture: googletest registers the table's
// tests under Cases/Trust, so the two kinds can share the name.
class Trust : public ::testing::TestWithParam<RunCase> {};

// Every case of the table, and none of them pauses.
TEST_P(Trust, ABatchSaysWhatItDid) {
  RunResult r = expect_run_case(GetParam());
  // Checked here for the whole table, so a new case is covered without having to mention the pause
  // in its expected message.
  EXPECT_FALSE(contains(r.err, "press any key")) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, Trust, ::testing::ValuesIn(trust_cases()), hostile::CaseName());

// A stream as output holds no file to protect: it is written without the question.
TEST(Trust, StandardOutputAsOutputIsNotAskedAbout) {
  TempDir dir;
  dir.write("x.jpg", good_jpeg());
  // /dev/stdout exists as a path, so a bare test for existence would ask here. No -existing switch
  // is given that would settle the question beforehand.
  RunResult r = run_in(dir, kSpoolex, {"-outfile", "/dev/stdout", "x.jpg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(contains(r.err, "already exists")) << r.err;
  // Compared inside EXPECT_TRUE so that a failure does not print two binary images. The stream
  // must carry the same bytes as a BMP written to a named file.
  EXPECT_TRUE(r.out == decoded(good_jpeg()));
}

// A new output takes its input's permission bits under the umask, with the owner's
// read and write added; one that replaces a file keeps that file's bits.
TEST(Trust, ANewOutputKeepsItsInputsPrivacy) {
  // Pairs of input mode and expected output mode. For 0444, the umask 022 takes nothing away and
  // the owner's 0600 is added, which gives 0644; 0640 passes through unchanged.
  const std::pair<mode_t, mode_t> modes[] = {{0600, 0600}, {0640, 0640}, {0444, 0644},
                                             {0644, 0644}};
  // The programs inherit this umask, so the expected modes do not depend on the one the tests were
  // started with.
  mode_t umask_before = ::umask(022);
  for (const Program& p : programs()) {
    for (const auto& [input_mode, output_mode] : modes) {
      // The mode appears in decimal in a failure's trace: 0600 reads as 384.
      SCOPED_TRACE(std::string(p.name) + " from " + std::to_string(input_mode));
      TempDir dir;
      // Written before the chmod, since a file of mode 0444 could not ordinarily be opened for
      // writing afterwards.
      dir.write(p.input, p.good());
      ::chmod(dir.file(p.input).c_str(), input_mode);
      const std::string out = "out" + p.extension;
      ASSERT_EQ(run_in(dir, p.path, p.args(p.input, out)).status, 0);
      struct stat info {};
      ASSERT_EQ(::stat(dir.file(out).c_str(), &info), 0);
      // The mask drops the file type bits that st_mode also holds.
      EXPECT_EQ(info.st_mode & 0777, output_mode);
    }
    SCOPED_TRACE(std::string(p.name) + " over an earlier file");
    TempDir dir;
    dir.write(p.input, p.good());
    ::chmod(dir.file(p.input).c_str(), 0600);
    const std::string out = "out" + p.extension;
    dir.write(out, kOld);
    ::chmod(dir.file(out).c_str(), 0664);
    std::vector<std::string> args = p.args(p.input, out);
    // A program that asks about an existing output is told to replace it, as this run supplies no
    // answer. The others replace it by default.
    if (p.asks) args.insert(args.begin(), {"-existing", "replace"});
    ASSERT_EQ(run_in(dir, p.path, args).status, 0);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file(out).c_str(), &info), 0);
    // 0664 can only be the earlier file's mode: the input has 0600, and a file newly created under
    // umask 022 could not have the group's write bit.
    EXPECT_EQ(info.st_mode & 0777, 0664u);
  }
  ::umask(umask_before);
}

}  // namespace
}  // namespace safety
