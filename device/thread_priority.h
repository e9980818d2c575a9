#pragma once
// Threads that work beside an operation, behind the operation's own threads.

namespace kestrel {

// Lowers the calling thread's scheduling priority, so that on busy processors the threads it
// works beside (a dump's reads) run first and it takes the time they leave. Nothing changes
// where the system refuses.
void run_behind_other_threads();

}  // namespace kestrel
