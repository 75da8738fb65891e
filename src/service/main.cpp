// voltwick-assistant: the assistant service on the learner's own machine, answering from the simulator's core.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include <malloc.h>
#include <pthread.h>

#include <CLI/CLI.hpp>

#include "assistant_server.h"
#include "voltwick_version.h"

namespace {

constexpr const char* SESSION_TOKEN_VARIABLE = "VOLTWICK_ASSISTANT_TOKEN";

// "HOST:PORT", "[V6ADDRESS]:PORT" or ":PORT" (loopback).
bool parseListen(const std::string& text, std::string& host, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) host = "127.0.0.1";
  try {
    size_t used = 0;
    port = std::stoi(text.substr(colon + 1), &used);
    return used == text.size() - colon - 1 && port >= 0 && port <= 65535;
  } catch (const std::exception&) {
    return false;
  }
}

bool isLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "::1" || host == "localhost" || host.rfind("127.", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"voltwick-assistant: the Voltwick assistant service, answering from the simulator itself"};
  std::string listen = "127.0.0.1:3000";
  vw::service::ServerOptions options;
  std::string modelUrl, modelName;
  int modelTimeoutMs = 20000;
  bool modelImages = false;
  app.add_option("--listen", listen, "HOST:PORT to listen on, port 0 for a free one (default 127.0.0.1:3000)");
  app.add_option("--rate-limit", options.ratePerMinute, "requests per minute per client, 0 for no limit (default 60)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--burst", options.burst, "requests a client may send at once (default 60)")->check(CLI::PositiveNumber);
  app.add_option("--threads", options.threads, "worker threads kept ready between connections (default 16)")
      ->check(CLI::Range(1, 512));
  app.add_option("--model-url", modelUrl, "an OpenAI-compatible chat-completions endpoint to improve the answers");
  app.add_option("--model", modelName, "the model name sent to --model-url");
  app.add_option("--model-timeout-ms", modelTimeoutMs, "how long to wait for the model (default 20000)")
      ->check(CLI::Range(1, 600000));
  app.add_flag("--model-images", modelImages, "the model reads images: use it to rebuild circuits from photos");
  app.set_version_flag("--version", std::string("voltwick-assistant ") + VOLTWICK_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  if (!parseListen(listen, options.host, options.port)) {
    std::cerr << "voltwick-assistant: --listen needs HOST:PORT, for example 127.0.0.1:3000\n";
    return 2;
  }
  // The window that starts the service hands it a token for its own requests. It is taken out of
  // the environment at once, and never printed.
  if (char* token = std::getenv(SESSION_TOKEN_VARIABLE)) {
    const size_t length = std::strlen(token);
    if (length >= 32) options.sessionToken.assign(token, length);
    else std::cerr << "voltwick-assistant: " << SESSION_TOKEN_VARIABLE << " is too short (32 characters at least); ignored\n";
    // Blanked where it stands too, so that the process's first environment no longer shows it.
    std::memset(token, 0, length);
    ::unsetenv(SESSION_TOKEN_VARIABLE);
  }
  // Few allocator pools: memory freed after a large request goes back instead of lingering in a
  // pool per thread.
  mallopt(M_ARENA_MAX, 2);
  if (!modelUrl.empty()) options.model = vw::service::ModelSettings{modelUrl, modelName, modelTimeoutMs, modelImages};

  // Signals are taken by one thread that stops the server, so that no handler runs inside the workers.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  vw::service::AssistantServer server(options);
  const auto bound = server.bind();
  if (!bound) {
    std::cerr << "voltwick-assistant: " << bound.error() << "\n";
    return 2;
  }
  std::cerr << "voltwick-assistant: listening on " << options.host << ":" << *bound
            << (options.model ? " (rule-based answers, improved by a model)" : " (rule-based answers)") << "\n";
  // The port bound, alone on a line of standard output, for the program that started the service
  // (with --listen HOST:0 it is the only way to learn it).
  std::cout << "port " << *bound << std::endl;
  if (!isLoopback(options.host)) {
    std::cerr << "voltwick-assistant: note: " << options.host
              << " is not a loopback address, so other machines can reach this service\n";
  }
  std::thread waiter([&] {
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
  });
  server.run();
  // run() also ends when listening fails; wake the waiter so it can finish.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return 0;
}
