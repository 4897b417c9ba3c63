/*
 * Defines the shared run state, which reset rebuilds from its default member initializers.
 */
#include "frontend/run_state.h"

SharedRunState shared_run;

void SharedRunState::reset() { *this = SharedRunState{program, program_name}; }
