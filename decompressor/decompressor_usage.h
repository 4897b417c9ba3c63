// The decompressor's usage text and its topics.
#pragma once

#include "frontend/usage_text.h"

namespace decompressor {

// Topics besides kFullUsage: the lines of the switches each one names.
constexpr UsageTopics kOutfileTopic = usage_topic(1);
constexpr UsageTopics kScaleTopic = usage_topic(2);  // -scale and -nosmooth
constexpr UsageTopics kDctTopic = usage_topic(3);
constexpr UsageTopics kDitherTopic = usage_topic(4);
constexpr UsageTopics kMapTopic = usage_topic(5);
constexpr UsageTopics kMemoryTopic = usage_topic(6);
constexpr UsageTopics kScanLimitTopic = usage_topic(7);

// A missing input name shows no line, only the pause.
constexpr UsageTopics kMissingNameTopic = kNoUsageLines;

extern const UsageText kDecompressorUsage;

// Prints the lines of topics, the pause line, waits for a key and ends the program
// with status 1.
[[noreturn]] void show_decompressor_usage(UsageTopics topics);

}  // namespace decompressor
