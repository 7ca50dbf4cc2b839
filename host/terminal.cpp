// The caller terminal's entry points: each goes to the terminal in force
// (the platform's real one, or a test's).
#include "host/host.h"

void host_out_byte(unsigned char byte) { host_term.out(byte); }
int host_key() { return host_term.key(); }
void host_wait_input(int ms) { host_term.wait(ms); }
int64_t host_now_ms() { return host_term.now_ms(); }
long host_time() { return static_cast<long>(host_term.now_ms() / 1000); }
void host_sleep_ms(int ms) { host_term.sleep_ms(ms); }
void host_drain_output() {
    if (host_term.drain) host_term.drain();
}
