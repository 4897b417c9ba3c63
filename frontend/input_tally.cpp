/*
 * Adds up the results of a run's inputs one at a time and turns them into an exit status and a
 * closing line. The warned and in-place flags are sticky: once a result sets one, later results
 * cannot clear it.
 */
#include "frontend/input_tally.h"

void InputTally::count(const InputResult& result) {
  warned_ = warned_ || result.warned;
  in_place_ = in_place_ || result.in_place;
  switch (result.outcome) {
    case InputOutcome::Written:
      ++written_;
      break;
    case InputOutcome::Unchanged:
      ++unchanged_;
      break;
    case InputOutcome::Skipped:
      ++skipped_;
      break;
    case InputOutcome::Failed:
      ++failed_;
      break;
  }
}

std::string InputTally::summary() const {
  std::string text = std::to_string(written_) + " written, ";
  if (in_place_) text += std::to_string(unchanged_) + " unchanged, ";
  return text + std::to_string(skipped_) + " skipped, " + std::to_string(failed_) + " failed";
}
