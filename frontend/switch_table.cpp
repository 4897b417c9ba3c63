#include "frontend/switch_table.h"

#include <cstdio>

void refuse_unknown_keyword(const UsageText& usage, const UnknownKeywordReply& reply,
                            const char* text) {
  if (reply.line != nullptr)
    std::fprintf(stderr, reply.line, shared_run.program_name.c_str(), text);
  show_usage(usage, reply.usage);
}
