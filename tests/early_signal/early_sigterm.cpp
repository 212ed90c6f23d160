// A library for the tests that sends its process SIGTERM from its constructor: preloaded into the
// player, the signal comes before any code of the player's libraries or its main has run.
#include <signal.h>
#include <unistd.h>

__attribute__((constructor)) static void SendSigtermAtLoad() { kill(getpid(), SIGTERM); }
