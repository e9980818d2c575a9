#pragma once
// The simulated dumper as a mounted file system (libfuse 3): its three files in the root,
// every read served from the model at the moment it is made.

#include "sim/command_stream.h"
#include "sim/sim_dumper.h"
#include "sim/sim_options.h"

namespace kestrel::sim {

// Mounts `dumper` at options.mount_point with the type "fuse.kestrel-sim" and
// options.label as the source, detaches unless options.foreground, and serves requests
// until unmounted or stopped by SIGINT, SIGTERM or SIGHUP; then unmounts. Returns the
// process exit code.
int serve_dumper(SimDumper& dumper, CommandLog& log, const SimOptions& options);

}  // namespace kestrel::sim
