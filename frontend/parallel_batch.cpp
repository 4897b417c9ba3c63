#include "frontend/parallel_batch.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "codec/progress.h"
#include "frontend/console.h"
#include "frontend/file_names.h"
#include "frontend/printable_text.h"
#include "frontend/run_end.h"
#include "frontend/switch_probe.h"
#include "platform/platform.h"

namespace {

// One input as the parent plans it.
struct PlannedInput {
  int index;            // in argv
  std::string output;   // its output's name, as its cycle will name it
  int waits_for = -1;   // the earlier input (in the plan) whose outcome it waits for
  bool collides = false;  // that input writes the same output: written, this one fails
  bool started = false;
  bool done = false;
  InputResult result{};
};

// What a worker sends back for an input.
struct WorkerReport {
  std::int32_t index;
  std::int32_t outcome;  // an InputOutcome, or kFatalEnd
  std::int32_t warned;
  std::int32_t in_place;
};

// The outcome of an input whose fatal error ended its worker's run.
constexpr std::int32_t kFatalEnd = -1;

// What a worker's fatal end needs, which the run's end hook cannot be handed: the
// pipe to its parent and the input in hand.
int report_pipe = -1;
std::int32_t input_in_hand = 0;

// Tells the parent at once, before exit's clean-up, so that no new input is started.
[[noreturn]] void report_fatal_end(int status) {
  WorkerReport report{input_in_hand, kFatalEnd, 0, 0};
  write_exactly(report_pipe, &report, sizeof report);
  std::exit(status);
}

// The file a name stands for, as far as its folder exists: two spellings of one
// output meet here.
std::string file_key(const std::string& path) {
  std::size_t name_start = split_path(path).name_start;
  const std::string folder = name_start == 0 ? "." : path.substr(0, name_start);
  std::string resolved = resolved_path(folder + ".");
  return resolved + kFolderSeparator + path.substr(name_start);
}

std::vector<PlannedInput> plan_inputs(const ProgramDefinition& program, int argc, char** argv,
                                      const BatchRecord& record) {
  std::vector<PlannedInput> plan;
  std::map<std::string, int> by_output, by_input;
  for (int i = 1; i < argc; ++i) {
    if (!is_name(record.roles[i])) continue;
    ProbedSwitches probed = probe_switches(program, argc, argv, i);
    auto place = record.places.find(i);
    OutputName name = name_output(argv[i], probed.common.output_target, probed.rule,
                                  place != record.places.end() ? &place->second : nullptr);
    PlannedInput input{i, name.path};
    int position = static_cast<int>(plan.size());
    if (!name.path.empty()) {
      const std::string key = file_key(name.path);
      auto same_output = by_output.find(key);
      auto earlier_input = by_input.find(key);
      if (same_output != by_output.end()) {
        input.waits_for = same_output->second;
        input.collides = !probed.common.in_place;
      }
      if (earlier_input != by_input.end() && earlier_input->second > input.waits_for &&
          earlier_input->second != position) {
        input.waits_for = earlier_input->second;
        input.collides = false;
      }
      by_output[key] = position;
    }
    by_input[file_key(argv[i])] = position;
    plan.push_back(input);
  }
  return plan;
}

// A worker's life: the indexes it is handed, one cycle each, a report back each.
void serve_inputs(const ProgramDefinition& program, int argc, char** argv, BatchRecord record, int in,
                  int out) {
  shared_run.quiet = true;  // the parent alone draws on the console
  shared_run.no_questions = true;
  report_pipe = out;
  set_run_end_hook(report_fatal_end);
  std::int32_t index = 0;
  while (read_exactly(in, &index, sizeof index) && index > 0) {
    input_in_hand = index;
    InputResult result = run_one_input(program, argc, argv, index - 1, &record);
    WorkerReport report{result.index, static_cast<std::int32_t>(result.outcome), result.warned,
                        result.in_place};
    if (!write_exactly(out, &report, sizeof report)) return;
  }
}

class WorkerPool {
 public:
  WorkerPool(const ProgramDefinition& program, int argc, char** argv, BatchRecord* record,
             std::vector<PlannedInput>* plan, InputTally* tally)
      : program_(program), argc_(argc), argv_(argv), record_(record), plan_(*plan), tally_(*tally) {}

  bool run(unsigned workers);

 private:
  bool start(unsigned workers);
  int next_ready();
  void refuse_written_before(PlannedInput& input);
  void hand_out();
  void take_report(std::size_t worker);
  void finish(PlannedInput& input, const InputResult& result);
  void draw_count() const;

  const ProgramDefinition& program_;
  int argc_;
  char** argv_;
  BatchRecord* record_;
  std::vector<PlannedInput>& plan_;
  InputTally& tally_;
  std::vector<WorkerProcess> workers_;
  std::vector<int> in_hand_;  // by worker: the input it works on, -1 when free
  std::size_t done_ = 0;
  int failed_ = 0;
  bool stopped_ = false;
};

bool WorkerPool::start(unsigned workers) {
  for (unsigned w = 0; w < workers; ++w) {
    std::optional<WorkerProcess> worker = start_worker([this](int in, int out) {
      serve_inputs(program_, argc_, argv_, *record_, in, out);
    });
    if (!worker) break;
    workers_.push_back(*worker);
    in_hand_.push_back(-1);
  }
  return !workers_.empty();
}

// The first input in order that may start now: the one it waits for is done.
int WorkerPool::next_ready() {
  for (std::size_t i = 0; i < plan_.size(); ++i) {
    PlannedInput& input = plan_[i];
    if (input.started) continue;
    if (input.waits_for >= 0 && !plan_[input.waits_for].done) continue;
    if (input.collides && plan_[input.waits_for].result.outcome == InputOutcome::Written) {
      refuse_written_before(input);
      continue;
    }
    return static_cast<int>(i);
  }
  return -1;
}

// As the cycle refuses it: the earlier input was written to this one's output.
void WorkerPool::refuse_written_before(PlannedInput& input) {
  input.started = true;
  const PlannedInput& first = plan_[input.waits_for];
  print_message_line(shared_run.program_name + ": " + printable_name(argv_[input.index]) + ": " +
                     written_before_line(input.output, argv_[first.index]));
  finish(input, {input.index, InputOutcome::Failed, false, false});
}

void WorkerPool::hand_out() {
  for (std::size_t w = 0; w < workers_.size() && !stopped_; ++w) {
    if (in_hand_[w] >= 0) continue;
    int next = next_ready();
    if (next < 0) return;
    std::int32_t index = plan_[next].index;
    plan_[next].started = true;
    if (!write_exactly(workers_[w].to, &index, sizeof index)) {
      finish(plan_[next], {index, InputOutcome::Failed, false, false});
      continue;
    }
    in_hand_[w] = next;
  }
}

void WorkerPool::take_report(std::size_t w) {
  PlannedInput& input = plan_[in_hand_[w]];
  in_hand_[w] = -1;
  WorkerReport report{};
  if (read_exactly(workers_[w].from, &report, sizeof report) && report.outcome != kFatalEnd) {
    finish(input, {report.index, static_cast<InputOutcome>(report.outcome), report.warned != 0,
                   report.in_place != 0});
    return;
  }
  // The worker ended in the input's cycle: a fatal error ends the run, as it would
  // without -jobs, once the other workers finish theirs.
  finish(input, {input.index, InputOutcome::Failed, false, false});
  wait_for_worker(workers_[w]);
  workers_[w].pid = -1;
  stopped_ = true;
}

void WorkerPool::finish(PlannedInput& input, const InputResult& result) {
  input.done = true;
  input.result = result;
  tally_.count(result);
  ++done_;
  if (result.outcome == InputOutcome::Failed) ++failed_;
  draw_count();
}

// One line kept up to date, on a terminal only.
void WorkerPool::draw_count() const {
  if (shared_run.quiet || !is_terminal_error_stream()) return;
  write_to_error_stream("\r" + shared_run.program_name + ": " + std::to_string(done_) + " of " +
                        std::to_string(plan_.size()) + " done, " + std::to_string(failed_) +
                        " failed ");
}

bool WorkerPool::run(unsigned workers) {
  if (!start(workers)) return false;
  for (;;) {
    hand_out();
    std::vector<int> busy;
    std::vector<std::size_t> of_worker;
    for (std::size_t w = 0; w < workers_.size(); ++w) {
      if (in_hand_[w] < 0) continue;
      busy.push_back(workers_[w].from);
      of_worker.push_back(w);
    }
    if (busy.empty()) break;
    int ready = wait_for_readable(busy);
    if (ready < 0) break;
    take_report(of_worker[static_cast<std::size_t>(ready)]);
  }
  for (const WorkerProcess& worker : workers_)
    if (worker.pid > 0) wait_for_worker(worker);
  if (!shared_run.quiet && is_terminal_error_stream()) write_to_error_stream("\n");
  return !stopped_;
}

}  // namespace

bool run_in_workers(const ProgramDefinition& program, int argc, char** argv, BatchRecord* record,
                    unsigned workers, InputTally* tally) {
  if (record->roles.empty()) record->roles = program.argument_roles(argc, argv);
  std::vector<PlannedInput> plan = plan_inputs(program, argc, argv, *record);
  // Each worker takes its share of the default memory limit (JPEGMEM, in thousands of
  // bytes, which every codec object reads); -maxmemory still sets each one's own.
  std::uint64_t share = physical_memory_bytes() / 4 / workers / 1000;
  if (share > 0) set_environment_default("JPEGMEM", std::to_string(share));
  WorkerPool pool(program, argc, argv, record, &plan, tally);
  return pool.run(std::min<unsigned>(workers, static_cast<unsigned>(plan.size())));
}
