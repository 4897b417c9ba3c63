// A run's status tells whether every input was written, in all six programs: 0 when
// each was written or declined at the prompt, 2 when the run reached its end but an
// input was not written for another reason or the library warned, 1 when a fatal
// error ended it. Each case shows every entry left with its bytes, the message and
// the status.
#include "tests/safety/safety_support.h"

namespace safety {
namespace {

// The expected bytes come from the same program run alone in its own temporary folder, so a case
// shows that its run wrote what a lone run writes, not that the image is right. Status 2 is
// accepted there, so a cut input also has expected bytes.
std::string transformed(const std::string& program, const std::string& jpeg) {
  return lone_output(program, {"-outfile", "out.jpg", "in.jpg"}, "in.jpg", jpeg, "out.jpg");
}
// Orvane takes its output as a second plain argument, so it can't share the -outfile form above.
std::string by_orvane(const std::string& jpeg) {
  return lone_output(kOrvane, {"in.jpg", "out.jpg"}, "in.jpg", jpeg, "out.jpg");
}
// The program is a parameter because pressel and presselk are each held to their own output, never
// to the other's.
std::string compressed(const std::string& program, const std::string& ppm) {
  return lone_output(program, {"-outfile", "out.jpg", "in.ppm"}, "in.ppm", ppm, "out.jpg");
}
std::string decoded(const std::string& jpeg) {
  return lone_output(kSpoolex, {"-outfile", "out.bmp", "in.jpg"}, "in.jpg", jpeg, "out.bmp");
}

// Both files hold the same bytes, so one expected result serves for either output. Cases that name
// just a.jpg keep b.jpg as a bystander that must stay unchanged.
void two_jpegs(const TempDir& d) {
  d.write("a.jpg", good_jpeg());
  d.write("b.jpg", good_jpeg());
}
void two_ppms(const TempDir& d) {
  d.write("a.ppm", good_ppm());
  d.write("b.ppm", good_ppm());
}

// Second line of the can't open and can't create messages, after three spaces of indentation.
const std::string kNotWritten = "Path or File Not Found";

// The initializers are positional: name, program, prepare, args, answers, status, message, after.
// Each after is a function, so its lone runs happen when its case runs and not while the table is
// built. Its entries must stand in byte order of their names, because folder_state sorts them and
// the vectors are compared element by element.
const std::vector<RunCase>& status_cases() {
  static const std::vector<RunCase> cases = {
      // --- orvex
      {"OrvexWroteEveryInput",
       kOrvex,
       two_jpegs,
       {"a.jpg", "b.jpg"},
       "",
       0,
       "=> b_opt.jpg\n",
       [] {
         // a.jpg stands before a_opt.jpg because '.' (0x2E) sorts before '_' (0x5F).
         return std::vector<Entry>{
             file("a.jpg", good_jpeg()), file("a_opt.jpg", transformed(kOrvex, good_jpeg())),
             file("b.jpg", good_jpeg()), file("b_opt.jpg", transformed(kOrvex, good_jpeg()))};
       }},
      {"OrvexDeclinedAtThePrompt",
       kOrvex,
       [](const TempDir& d) {
         d.write("a.jpg", good_jpeg());
         // The earlier file sits at the name orvex derives from a.jpg, which is what brings up the
         // prompt that "n" answers.
         d.write("a_opt.jpg", kOld);
       },
       {"a.jpg"},
       "n",
       0,
       "already exists, overwrite it? [y/n/a/e] ",
       [] {
         return std::vector<Entry>{file("a.jpg", good_jpeg()), file("a_opt.jpg", kOld)};
       }},
      {"OrvexSkippedAnOutputThatIsALaterInput",
       kOrvex,
       two_jpegs,
       {"-outfile", "b.jpg", "a.jpg", "b.jpg"},
       "",
       2,
       "OUTPUT FILE NAMES A LATER INPUT FILE.",
       [] {
         // The -outfile name goes with a.jpg alone, and b.jpg gets its derived name. There is no
         // a_opt.jpg: a refused output name is not replaced by the derived one.
         return std::vector<Entry>{file("a.jpg", good_jpeg()), file("b.jpg", good_jpeg()),
                                   file("b_opt.jpg", transformed(kOrvex, good_jpeg()))};
       }},
      {"OrvexWarned",
       kOrvex,
       [](const TempDir& d) { d.write("a.jpg", cut_jpeg()); },
       {"a.jpg"},
       "",
       2,
       "Premature end of JPEG file\n",
       [] {
         // A warning raises the status to 2 but the output stays, equal to what a lone run makes
         // of the same cut file.
         return std::vector<Entry>{file("a.jpg", cut_jpeg()),
                                   file("a_opt.jpg", transformed(kOrvex, cut_jpeg()))};
       }},
      {"OrvexEndedAtAnInputItCouldNotOpen",
       kOrvex,
       two_jpegs,
       {"a.jpg", "gone.jpg", "b.jpg"},
       "",
       1,
       ": can't open gone.jpg\n   " + kNotWritten + "\n",
       [] {
         // The output finished before the fatal error stays, while b.jpg, which comes after the
         // missing input, gets none.
         return std::vector<Entry>{file("a.jpg", good_jpeg()),
                                   file("a_opt.jpg", transformed(kOrvex, good_jpeg())),
                                   file("b.jpg", good_jpeg())};
       }},
      // --- orvelt and orvane
      {"OrveltWroteItsInput",
       kOrvelt,
       two_jpegs,
       {"a.jpg"},
       "",
       0,
       "=> a_opt.jpg\n",
       [] {
         return std::vector<Entry>{file("a.jpg", good_jpeg()),
                                   file("a_opt.jpg", transformed(kOrvelt, good_jpeg())),
                                   file("b.jpg", good_jpeg())};
       }},
      {"OrveltWarned",
       kOrvelt,
       [](const TempDir& d) { d.write("a.jpg", cut_jpeg()); },
       {"a.jpg"},
       "",
       2,
       "Premature end of JPEG file\n",
       [] {
         return std::vector<Entry>{file("a.jpg", cut_jpeg()),
                                   file("a_opt.jpg", transformed(kOrvelt, cut_jpeg()))};
       }},
      {"OrveltEndedAtADamagedInput",
       kOrvelt,
       [](const TempDir& d) { d.write("a.jpg", not_a_jpeg()); },
       {"a.jpg"},
       "",
       1,
       "Not a JPEG file: starts with 0x47 0x49\n",
       [] { return std::vector<Entry>{file("a.jpg", not_a_jpeg())}; }},
      {"OrvaneWroteItsOutput",
       kOrvane,
       two_jpegs,
       {"a.jpg", "c.jpg"},
       "",
       0,
       "",
       [] {
         // b.jpg is not among the arguments and must come through unchanged beside the new c.jpg.
         return std::vector<Entry>{file("a.jpg", good_jpeg()), file("b.jpg", good_jpeg()),
                                   file("c.jpg", by_orvane(good_jpeg()))};
       }},
      {"OrvaneWarned",
       kOrvane,
       [](const TempDir& d) { d.write("a.jpg", cut_jpeg()); },
       {"a.jpg", "c.jpg"},
       "",
       2,
       "Premature end of JPEG file\n",
       [] {
         return std::vector<Entry>{file("a.jpg", cut_jpeg()), file("c.jpg", by_orvane(cut_jpeg()))};
       }},
      {"OrvaneEndedAtADamagedInput",
       kOrvane,
       [](const TempDir& d) {
         d.write("a.jpg", not_a_jpeg());
         // Orvane replaces an existing output without asking, so no prompt protects this file; the
         // case shows that a failed run does not cost the user the earlier bytes.
         d.write("c.jpg", kOld);
       },
       {"a.jpg", "c.jpg"},
       "",
       1,
       "Not a JPEG file: starts with 0x47 0x49\n",
       [] {
         return std::vector<Entry>{file("a.jpg", not_a_jpeg()), file("c.jpg", kOld)};
       }},
      // --- pressel and presselk
      {"PresselWroteEveryInput",
       kPressel,
       two_ppms,
       {"a.ppm", "b.ppm"},
       "",
       0,
       "=> b.jpg\n",
       [] {
         return std::vector<Entry>{
             file("a.jpg", compressed(kPressel, good_ppm())), file("a.ppm", good_ppm()),
             file("b.jpg", compressed(kPressel, good_ppm())), file("b.ppm", good_ppm())};
       }},
      {"PresselDeclinedAtThePrompt",
       kPressel,
       [](const TempDir& d) {
         d.write("a.ppm", good_ppm());
         d.write("a.jpg", kOld);
       },
       {"a.ppm"},
       "n",
       0,
       "already exists, overwrite it? [y/n/a/e] ",
       [] {
         return std::vector<Entry>{file("a.jpg", kOld), file("a.ppm", good_ppm())};
       }},
      {"PresselSkippedAnOutputNamingItsInput",
       kPressel,
       two_ppms,
       {"-outfile", "a.ppm", "a.ppm", "b.ppm"},
       "",
       2,
       "SAME INPUT AND OUTPUT FILE NAMES.\n",
       [] {
         // a.ppm keeps its bytes and gets no a.jpg in place of the refused name, and the run goes
         // on to b.ppm.
         return std::vector<Entry>{file("a.ppm", good_ppm()),
                                   file("b.jpg", compressed(kPressel, good_ppm())),
                                   file("b.ppm", good_ppm())};
       }},
      {"PresselkSkippedAnOutputItCouldNotCreate",
       kPresselk,
       two_ppms,
       {"-outfile", "nodir/a.jpg", "a.ppm", "b.ppm"},
       "",
       2,
       ": can't create nodir/a.jpg\n   " + kNotWritten + "\n",
       [] {
         // No nodir entry is listed, so the run must not create the missing folder either.
         return std::vector<Entry>{file("a.ppm", good_ppm()),
                                   file("b.jpg", compressed(kPresselk, good_ppm())),
                                   file("b.ppm", good_ppm())};
       }},
      {"PresselEndedAtADamagedInput",
       kPressel,
       [](const TempDir& d) {
         // A good input on each side of the damaged one separates what was done before the fatal
         // error from what was never reached.
         d.write("a.ppm", good_ppm());
         d.write("b.ppm", ppm_cut_in_its_pixels());
         d.write("c.ppm", good_ppm());
       },
       {"a.ppm", "b.ppm", "c.ppm"},
       "",
       1,
       "Premature end of input file\n",
       [] {
         // a.jpg was complete and stays. Nothing may be left at b.jpg, though its output was
         // begun, and c.ppm has no output because the run ended with status 1.
         return std::vector<Entry>{
             file("a.jpg", compressed(kPressel, good_ppm())), file("a.ppm", good_ppm()),
             file("b.ppm", ppm_cut_in_its_pixels()), file("c.ppm", good_ppm())};
       }},
      // --- spoolex
      {"SpoolexWroteEveryInput",
       kSpoolex,
       two_jpegs,
       {"a.jpg", "b.jpg"},
       "",
       0,
       "=> b.bmp\n",
       [] {
         return std::vector<Entry>{file("a.bmp", decoded(good_jpeg())), file("a.jpg", good_jpeg()),
                                   file("b.bmp", decoded(good_jpeg())), file("b.jpg", good_jpeg())};
       }},
      {"SpoolexDeclinedAtThePrompt",
       kSpoolex,
       [](const TempDir& d) {
         d.write("a.jpg", good_jpeg());
         // a.bmp is the name spoolex derives from a.jpg, so this file brings up the prompt.
         d.write("a.bmp", kOld);
       },
       {"a.jpg"},
       "n",
       0,
       "already exists, overwrite it? [y/n/a/e] ",
       [] {
         return std::vector<Entry>{file("a.bmp", kOld), file("a.jpg", good_jpeg())};
       }},
      // spoolex *.jpg && rm *.jpg must not delete a photo that was never converted.
      {"SpoolexSkippedAnInputItCouldNotOpen",
       kSpoolex,
       two_jpegs,
       {"a.jpg", "gone.jpg", "b.jpg"},
       "",
       2,
       ": can't open gone.jpg\n   " + kNotWritten + "\n",
       [] {
         // A missing input is skipped here and b.jpg is still decoded, giving status 2; the same
         // arguments end orvex's run with status 1 before b.jpg.
         return std::vector<Entry>{file("a.bmp", decoded(good_jpeg())), file("a.jpg", good_jpeg()),
                                   file("b.bmp", decoded(good_jpeg())), file("b.jpg", good_jpeg())};
       }},
      {"SpoolexSkippedAnUnwritableFolder",
       kSpoolex,
       two_jpegs,
       {"-outfile", "nodir/", "a.jpg", "-outfile", "b.bmp", "b.jpg"},
       "",
       2,
       "Cannot access output folder. Err=2\nOut= nodir/\n",
       [] {
         // The second -outfile takes the place of the first for b.jpg, so the bad folder costs
         // a.jpg alone its output.
         return std::vector<Entry>{file("a.jpg", good_jpeg()), file("b.bmp", decoded(good_jpeg())),
                                   file("b.jpg", good_jpeg())};
       }},
      {"SpoolexSkippedAnOutputNamingItsInput",
       kSpoolex,
       two_jpegs,
       {"-outfile", "a.jpg", "a.jpg", "b.jpg"},
       "",
       2,
       "SAME INPUT AND OUTPUT FILE NAMES.\n",
       [] {
         // Had the output been opened over its own input, a.jpg would no longer hold its original
         // bytes.
         return std::vector<Entry>{file("a.jpg", good_jpeg()), file("b.bmp", decoded(good_jpeg())),
                                   file("b.jpg", good_jpeg())};
       }},
      {"SpoolexSkippedAnOutputItCouldNotCreate",
       kSpoolex,
       two_jpegs,
       {"-outfile", "nodir/a.bmp", "a.jpg", "b.jpg"},
       "",
       2,
       ": can't create nodir/a.bmp\n",
       [] {
         return std::vector<Entry>{file("a.jpg", good_jpeg()), file("b.bmp", decoded(good_jpeg())),
                                   file("b.jpg", good_jpeg())};
       }},
      {"SpoolexWarned",
       kSpoolex,
       [](const TempDir& d) { d.write("a.jpg", cut_jpeg()); },
       {"a.jpg"},
       "",
       2,
       "Premature end of JPEG file\n",
       [] {
         // The bitmap is kept although part of its scan was filled in by the library; status 2 is
         // what tells a script so.
         return std::vector<Entry>{file("a.bmp", decoded(cut_jpeg())), file("a.jpg", cut_jpeg())};
       }},
      {"SpoolexEndedAtADamagedInput",
       kSpoolex,
       [](const TempDir& d) {
         // The damaged file comes first, so a missing b.bmp shows that the run stopped there.
         // Spoolex skips an input it can't open, but not one it can't decode.
         d.write("a.jpg", not_a_jpeg());
         d.write("b.jpg", good_jpeg());
       },
       {"a.jpg", "b.jpg"},
       "",
       1,
       "Not a JPEG file: starts with 0x47 0x49\n",
       [] {
         return std::vector<Entry>{file("a.jpg", not_a_jpeg()), file("b.jpg", good_jpeg())};
       }},
  };
  return cases;
}

class Status : public ::testing::TestWithParam<RunCase> {};

// Each case gets a new temporary folder from expect_run_case, so cases don't depend on each other
// or on their order.
TEST_P(Status, TellsWhetherEveryInputWasWritten) { expect_run_case(GetParam()); }

// CaseName makes the name field the last part of the test name, as in
// Cases/Status.TellsWhetherEveryInputWasWritten/OrvexWarned. GoogleTest therefore needs names that
// are unique in the table and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Status, ::testing::ValuesIn(status_cases()), hostile::CaseName());

}  // namespace
}  // namespace safety
