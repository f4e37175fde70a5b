// The process entry: the host start-up code runs the game's main.
#include "host/native/startup.h"

int main(int argc, char** argv) { return host::host_run(argc, argv); }
