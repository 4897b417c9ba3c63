// Outputs land where the user said: the extension is the file name's own, a folder
// target holds after an input that was skipped, an output that names an input the
// run has yet to read is not written, and an input that is the standard input takes
// no answers from it. Each case shows every entry left with its bytes, the message
// and the status.
#include <sys/stat.h>

#include "tests/safety/safety_support.h"

namespace safety {
namespace {

// Gives the bytes pressel must produce for ppm by running it alone in a folder of its own. The
// fixed names in.ppm and out.jpg serve every case, so a comparison with a case's output holds only
// while the bytes don't depend on the file names.
std::string compressed(const std::string& ppm) {
  return lone_output(kPressel, {"-outfile", "out.jpg", "in.ppm"}, "in.ppm", ppm, "out.jpg");
}
// Does the same for spoolex. format is the switch itself, such as "-pnm" or "-bmp", and the output
// is read back under the bare name "out", so an explicit -outfile name must be used without an
// added extension.
std::string decoded(const std::string& jpeg, const std::string& format) {
  return lone_output(kSpoolex, {format, "-outfile", "out", "in.jpg"}, "in.jpg", jpeg, "out");
}

// Each expected folder state is a function, so the lone runs behind it happen when a case is
// checked, not when the table is built. Its entries must be listed in the order folder_state
// gives: sorted by name, with a folder's contents right after the folder. In the /dev/stdin cases
// the answers field holds the image itself, so no input file appears among the entries.
const std::vector<RunCase>& place_cases() {
  static const std::vector<RunCase> cases = {
      {"AFolderNamesDotIsNoExtension",
       kOrvex,
       [](const TempDir& d) {
         ::mkdir(d.file("pic.dir").c_str(), 0755);
         // The path's one dot is in the folder's name, so a search for the last dot of the whole
         // path would cut it inside pic.dir.
         d.write("pic.dir/photo", good_jpeg());
       },
       {"-rotate", "90", "pic.dir/photo"},
       "",
       0,
       "\rTransforming pic.dir/photo  => pic.dir/photo_r090.jpg\n",
       [] {
         return std::vector<Entry>{folder("pic.dir"), file("pic.dir/photo", good_jpeg()),
                                   file("pic.dir/photo_r090.jpg", turned_by_90(good_jpeg()))};
       }},
      {"TheDotOfDotSlashIsNoExtension",
       kPressel,
       [](const TempDir& d) { d.write("scan", good_ppm()); },
       {"./scan"},
       "",
       0,
       "\rJPEGing ./scan  => ./scan.jpg\n",
       [] {
         // The entries come from reading the folder, so they lack the "./" that the message shows.
         return std::vector<Entry>{file("scan", good_ppm()),
                                   file("scan.jpg", compressed(good_ppm()))};
       }},
      {"ALeadingDotIsNoExtension",
       kPressel,
       [](const TempDir& d) { d.write(".profile", good_ppm()); },
       {".profile"},
       "",
       0,
       "\rJPEGing .profile  => .profile.jpg\n",
       [] {
         // Were the leading dot taken for the start of an extension, nothing would be left before
         // it and the output would be named .jpg.
         return std::vector<Entry>{file(".profile", good_ppm()),
                                   file(".profile.jpg", compressed(good_ppm()))};
       }},
      {"AFolderTargetsDotIsNoExtension",
       kSpoolex,
       [](const TempDir& d) {
         ::mkdir(d.file("out.d").c_str(), 0755);
         // The input has no dot either, so the only one in out.d/img belongs to the target folder.
         d.write("img", good_jpeg());
       },
       {"-pnm", "-outfile", "out.d/", "img"},
       "",
       0,
       "\rDecompressing img  => out.d/img.ppm\n",
       [] {
         return std::vector<Entry>{file("img", good_jpeg()), folder("out.d"),
                                   file("out.d/img.ppm", decoded(good_jpeg(), "-pnm"))};
       }},
      // Every extension-less photo of a dated folder once mapped to the one name 2023.bmp.
      {"NamesWithoutExtensionInADottedFolderKeepTheirOwnOutputs",
       kSpoolex,
       [](const TempDir& d) {
         ::mkdir(d.file("2023.06").c_str(), 0755);
         d.write("2023.06/a", good_jpeg());
         // A different picture from a, so that swapped or overwritten outputs show in the bytes.
         d.write("2023.06/b", other_jpeg());
       },
       {"2023.06/a", "2023.06/b"},
       "",
       0,
       "\rDecompressing 2023.06/b  => 2023.06/b.bmp\n",
       [] {
         // The run names no format, so comparing with -bmp also checks that BMP is the default.
         // The expected message covers b alone; the output of a is checked here.
         return std::vector<Entry>{folder("2023.06"), file("2023.06/a", good_jpeg()),
                                   file("2023.06/a.bmp", decoded(good_jpeg(), "-bmp")),
                                   file("2023.06/b", other_jpeg()),
                                   file("2023.06/b.bmp", decoded(other_jpeg(), "-bmp"))};
       }},
      {"AFolderTargetHoldsAfterAnInputThatCouldNotBeOpened",
       kSpoolex,
       [](const TempDir& d) {
         ::mkdir(d.file("o").c_str(), 0755);
         // missing.jpg is never created. Its failure makes the status 2, yet a.jpg must still be
         // decoded into o/.
         d.write("a.jpg", good_jpeg());
       },
       {"-outfile", "o/", "missing.jpg", "a.jpg"},
       "",
       2,
       std::string(PROGRAM_SPOOLEX) + ": can't open missing.jpg\n",
       [] {
         return std::vector<Entry>{file("a.jpg", good_jpeg()), folder("o"),
                                   file("o/a.bmp", decoded(good_jpeg(), "-bmp"))};
       }},
      // "a" at the prompt once replaced the user's a_r090.jpg, then turned the result.
      {"AnOutputThatIsALaterInputIsNotWritten",
       kOrvex,
       [](const TempDir& d) {
         d.write("a.jpg", good_jpeg());
         // This is the name that -rotate 90 derives from a.jpg, and it is also the second input.
         d.write("a_r090.jpg", other_jpeg());
       },
       {"-rotate", "90", "a.jpg", "a_r090.jpg"},
       "a",
       2,
       "\rOUTPUT FILE NAMES A LATER INPUT FILE.\n"
       "This input is skipped, so that the later one is not overwritten\n"
       " In= a.jpg\nOut= a_r090.jpg\n",
       [] {
         // a.jpg gets no output. The last entry is other_jpeg turned once; had the first input
         // been written, it would hold good_jpeg turned twice.
         return std::vector<Entry>{file("a.jpg", good_jpeg()), file("a_r090.jpg", other_jpeg()),
                                   file("a_r090_r090.jpg", turned_by_90(other_jpeg()))};
       }},
      {"AnOutputThatIsALaterInputUnderAnotherSpellingIsNotWritten",
       kOrvex,
       [](const TempDir& d) {
         d.write("a.jpg", good_jpeg());
         d.write("a_r090.jpg", other_jpeg());
       },
       {"-rotate", "90", "a.jpg", "./a_r090.jpg"},
       "a",
       2,
       "OUTPUT FILE NAMES A LATER INPUT FILE.",
       [] {
         // "a_r090.jpg" and "./a_r090.jpg" differ as text, so the same result here needs more than
         // a comparison of the two strings.
         return std::vector<Entry>{file("a.jpg", good_jpeg()), file("a_r090.jpg", other_jpeg()),
                                   file("a_r090_r090.jpg", turned_by_90(other_jpeg()))};
       }},
      {"APresselOutputThatIsALaterInputIsNotWritten",
       kPressel,
       [](const TempDir& d) {
         d.write("a.ppm", good_ppm());
         d.write("b.ppm", compressor_test::color_ppm(8, 8));
       },
       {"-outfile", "b.ppm", "a.ppm", "b.ppm"},
       "y",
       2,
       "Out= b.ppm\n",
       [] {
         const std::string b = compressor_test::color_ppm(8, 8);
         // The -outfile name applies to the first input only: the second takes its output name
         // from its own, b.ppm giving b.jpg.
         return std::vector<Entry>{file("a.ppm", good_ppm()), file("b.jpg", compressed(b)),
                                   file("b.ppm", b)};
       }},
      {"ASpoolexOutputThatIsALaterInputIsNotWritten",
       kSpoolex,
       [](const TempDir& d) {
         d.write("a.jpg", good_jpeg());
         d.write("b.jpg", other_jpeg());
       },
       {"-outfile", "b.jpg", "a.jpg", "b.jpg"},
       "y",
       2,
       "Out= b.jpg\n",
       [] {
         // b.bmp must come from the untouched b.jpg, which the skipped first input would have
         // replaced.
         return std::vector<Entry>{file("a.jpg", good_jpeg()),
                                   file("b.bmp", decoded(other_jpeg(), "-bmp")),
                                   file("b.jpg", other_jpeg())};
       }},
      // The image's bytes are no key presses: the question ends the run.
      {"StandardInputAsAnInputAnswersNoQuestion",
       kOrvex,
       [](const TempDir& d) { d.write("x.jpg", kOld); },
       {"-outfile", "x.jpg", "/dev/stdin"},
       good_jpeg(),
       1,
       "Output File: x.jpg  already exists, overwrite it? [y/n/a/e] \n",
       [] { return std::vector<Entry>{file("x.jpg", kOld)}; }},
      {"StandardInputAsASpoolexInputAnswersNoQuestion",
       kSpoolex,
       [](const TempDir& d) { d.write("x.bmp", kOld); },
       {"-outfile", "x.bmp", "/dev/stdin"},
       good_jpeg(),
       1,
       "Output File: x.bmp  already exists, overwrite it? [y/n/a/e] \n",
       [] { return std::vector<Entry>{file("x.bmp", kOld)}; }},
      {"StandardInputAsAPresselInputAnswersNoQuestion",
       kPressel,
       [](const TempDir& d) { d.write("x.jpg", kOld); },
       {"-outfile", "x.jpg", "/dev/stdin"},
       good_ppm(),
       1,
       "Output File: x.jpg  already exists, overwrite it? [y/n/a/e] \n",
       [] { return std::vector<Entry>{file("x.jpg", kOld)}; }},
      {"StandardInputAsAnInputIsWrittenWhenNothingIsAsked",
       kOrvex,
       [](const TempDir&) {},
       {"-rotate", "90", "-outfile", "x.jpg", "/dev/stdin"},
       good_jpeg(),
       0,
       "=> x.jpg\n",
       [] { return std::vector<Entry>{file("x.jpg", turned_by_90(good_jpeg()))}; }},
  };
  return cases;
}

class Places : public ::testing::TestWithParam<RunCase> {};

// The folder is made inside expect_run_case, so no case sees another's files. That function also
// fails a case whose standard error contains "Keycode=", which matters for the inputs read from
// /dev/stdin.
TEST_P(Places, OutputsLandWhereTheUserSaid) { expect_run_case(GetParam()); }

// GoogleTest needs the names generated here to be distinct and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Places, ::testing::ValuesIn(place_cases()), hostile::CaseName());

}  // namespace
}  // namespace safety
