// Standard input, output and error as a command-line tool keeps them: none
// left closed for a file or a connection to take, and standard output
// checked when the run ends.
#pragma once

namespace simhost {

// Opens each of the three that is closed on /dev/null, the other way round
// (input for writing, output and error for reading), so that nothing the
// process opens takes its number and every use of it fails as it would have
// on the closed one. False when /dev/null cannot be opened.
bool open_closed_standard_streams();

// Flushes and closes standard output; nothing may write to it after. A
// write, flush or close of it that failed is said on standard error,
// "simhost: standard output: REASON", and fails a run that `status` tells
// succeeded with 1; a failed run keeps its own status.
int close_standard_output(int status);

}  // namespace simhost
