/*
 * Filters a program's usage lines by topic bits and funnels command-line mistakes into one exit
 * with status 1.
 */
#include "frontend/usage_text.h"

#include <cstdio>

#include "frontend/console.h"
#include "frontend/prompt.h"
#include "frontend/run_end.h"

void print_usage_lines(std::FILE* stream, const UsageText& usage, UsageTopics topics) {
  for (const UsageLine& line : usage) {
    // One shared bit is enough: a line with mask 9 prints for topics 8, not for 2.
    if ((line.topics & topics) != 0)
      std::fprintf(stream, line.text, shared_run.program_name.c_str());
  }
}

void show_usage(const UsageText& usage, UsageTopics topics) {
  print_usage_lines(stderr, usage, topics);
  wait_for_key();
  end_run(1);
}

void refuse_missing_input(const UsageText& usage, UsageTopics topics) {
  std::fprintf(stderr, "%s: missing input file name\n", shared_run.program_name.c_str());
  show_usage(usage, topics);
}
