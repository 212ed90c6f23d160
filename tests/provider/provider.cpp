// A stand-in password provider for the tests: records the four arguments it is called with.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) void PwdChangePasswordA(const char* keyName, void* window,
                                                                          unsigned reserved1, unsigned reserved2) {
  const char* log = getenv("QB_TEST_PROVIDER_LOG");
  if (!log) return;
  FILE* f = fopen(log, "a");
  if (!f) return;
  fprintf(f, "%s %ld %u %u\n", keyName, (long)(intptr_t)window, reserved1, reserved2);
  fclose(f);
}
