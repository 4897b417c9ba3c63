/*
 * Helpers for the switch walk: a trailing-separator test for output targets, and the exit taken
 * when no row matches a keyword.
 */
#include "frontend/switch_table.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "frontend/printable_text.h"

bool names_folder(const char* target) {
  if (target == nullptr) return false;
  std::size_t length = std::strlen(target);
  // The length test comes first because an empty target has no last character.
  return length > 0 && target[length - 1] == kFolderSeparator;
}

void refuse_unknown_keyword(const UsageText& usage, const UnknownKeywordReply& reply,
                            const char* text) {
  if (reply.line != nullptr)
    std::fprintf(stderr, reply.line, shared_run.program_name.c_str(),
                 printable_name(text).c_str());
  show_usage(usage, reply.usage);
}
