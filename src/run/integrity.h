// The program's check of its own executable file against the reference
// stamped at build time.
#pragma once

struct Run;

// True when the running program's file matches its stamped reference.
bool SelfIntegrityIntact(Run& run);
