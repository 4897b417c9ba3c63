// The usage text shape every program shares: lines, each with the topics that
// print it, and the one printer that ends the run after them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/table_rows.h"

// A set of usage topics, one bit each: topic 0 is every program's whole text, and
// each program names its own from 1 to 31.
using UsageTopics = std::uint32_t;

constexpr UsageTopics usage_topic(int n) { return UsageTopics{1} << n; }

constexpr UsageTopics kFullUsage = usage_topic(0);
constexpr UsageTopics kNoUsageLines = 0;              // no line: the pause alone
constexpr UsageTopics kEveryTopic = ~UsageTopics{0};  // a line that every topic prints

struct UsageLine {
  const char* text;    // printf format: "%s" stands for the program's name
  UsageTopics topics;  // the topics that print the line
};

using UsageText = TableRows<UsageLine>;

// Prints every line of usage that shares a topic with topics on stream.
void print_usage_lines(std::FILE* stream, const UsageText& usage, UsageTopics topics);

// Prints every line of usage that shares a topic with topics, waits for a key
// where the program pauses, and ends the run with status 1.
[[noreturn]] void show_usage(const UsageText& usage, UsageTopics topics);

// Prints "<program>: missing input file name", then the usage of topics, and ends the
// run as show_usage does.
[[noreturn]] void refuse_missing_input(const UsageText& usage, UsageTopics topics);
