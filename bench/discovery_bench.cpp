// Prints the wall time of discovery for a corporate domain whose MX records
// match no provider, so that all eight probes run: once with candidate hosts
// that refuse at once, once with hosts that never answer (each probe waits its
// full limit). Runs the real dig against a local dnsmasq inside a private
// network namespace. Figures only.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/median_timing.hpp"
#include "credentials/discovery.hpp"
#include "runtime/runtime.hpp"
#include "support/netns.hpp"

namespace {

using namespace pendrel;

void report(const char* name, const std::string& email, int rounds) {
  std::string incoming;
  double ms = bench::median_ms(
      [&] {
        auto m = runtime::block_on(
            credentials::discover_mail_settings(email, credentials::discovery_settings()));
        incoming = m ? m->incoming_host + ":" + std::to_string(m->incoming_port) : m.error();
      },
      rounds);
  std::printf("discovery, corporate domain, %-26s median %8.1f ms  (incoming %s)\n", name, ms,
              incoming.c_str());
}

}  // namespace

int main(int, char** argv) {
  if (int status = testing::rerun_program_in_private_netns(argv); status >= 0) return status;
  testing::LocalDns dns(
      {"--mx-host=refusing.test,mx.refusing.test,10", "--host-record=imap.refusing.test,127.0.0.2",
       "--host-record=mail.refusing.test,127.0.0.2", "--host-record=smtp.refusing.test,127.0.0.2",
       "--mx-host=silent.test,mx.silent.test,10", "--host-record=imap.silent.test,127.0.0.3",
       "--host-record=mail.silent.test,127.0.0.3", "--host-record=smtp.silent.test,127.0.0.3"});
  report("hosts refusing:", "me@refusing.test", 15);
  std::vector<std::unique_ptr<testing::SilentListener>> silent;
  for (uint16_t port : {993, 143, 465, 587})
    silent.push_back(std::make_unique<testing::SilentListener>(port, "127.0.0.3"));
  report("hosts never answering:", "me@silent.test", 1);
  return 0;
}
