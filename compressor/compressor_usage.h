// The compressor's usage text and its topics.
#pragma once

#include "frontend/usage_text.h"

namespace compressor {

// Topics besides kFullUsage: the lines of the switches each one names.
constexpr UsageTopics kSwitchLines = usage_topic(1);  // every switch line, no heading
constexpr UsageTopics kQualityTopic = usage_topic(2);
constexpr UsageTopics kSampleTopic = usage_topic(3);  // -smooth, -sample and -scans
constexpr UsageTopics kOutfileTopic = usage_topic(4);
constexpr UsageTopics kDctTopic = usage_topic(5);
constexpr UsageTopics kRestartTopic = usage_topic(6);
constexpr UsageTopics kMemoryTopic = usage_topic(7);

extern const UsageText kCompressorUsage;

// Prints the usage lines of topics, pauses and ends the run with status 1.
[[noreturn]] void show_compressor_usage(UsageTopics topics);

}  // namespace compressor
