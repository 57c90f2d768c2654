// The viewer's entry point.
#pragma once

// Runs the viewer on the one model file named by argv[1]. Any other count of
// arguments returns 0 at once without output. Fatal model errors end the
// process with a failure status.
int QuenmarkMain(int argc, char** argv);
