// The command line shared by voltwick-sim and its picture renderer: one top-level app and its error handling.
#include "cli_app.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <streambuf>

#include <unistd.h>

#include "cli_message.h"
#include "voltwick_version.h"

namespace vw::cli {

const CLI::Validator NOT_NAN(
    [](std::string& text) {
      double value = 0;
      if (CLI::detail::lexical_cast(text, value) && std::isnan(value)) return "Value " + text + " is not a number";
      return std::string();
    },
    "NUMBER");

void setUpApp(CLI::App& app) {
  app.description("voltwick-sim: simulate Voltwick circuits and sketches without the window");
  app.require_subcommand(1);
  // The program's own file name (the app takes argv[0] as its name when it parses) and the version.
  app.set_version_flag("--version", [&app] {
    return std::filesystem::path(app.get_name()).filename().string() + " " + VOLTWICK_VERSION;
  });
}

namespace {

// Standard output as the tool writes it: gathered, written with write(2), every write checked,
// and the first failure's errno kept for the message.
class CheckedOutput final : public std::streambuf {
 public:
  CheckedOutput() { setp(buffer_, buffer_ + sizeof buffer_); }
  // 0 while everything was written, else the errno of the first write that failed.
  int failure() const { return failure_; }

 protected:
  int_type overflow(int_type ch) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const char* at = pbase();
    const char* end = pptr();
    while (failure_ == 0 && at < end) {
      const ssize_t n = ::write(STDOUT_FILENO, at, static_cast<size_t>(end - at));
      if (n > 0) {
        at += n;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        failure_ = n < 0 ? errno : EIO;
      }
    }
    // After a failure nothing more is written: the output already lacks a piece.
    setp(buffer_, buffer_ + sizeof buffer_);
    return failure_ == 0;
  }
  char buffer_[64 * 1024];
  int failure_ = 0;
};

// The code to exit with once standard output is flushed: 2 when some of it could not be written.
int afterOutput(const CheckedOutput& output, int code) {
  std::cout.flush();
  if (output.failure() == 0 && std::cout.good()) return code;
  // A command that already said why it failed says nothing more.
  if (!errorPrinted) {
    const int err = output.failure();
    printError(std::string("cannot write the standard output") + (err != 0 ? ": " + std::string(std::strerror(err)) : ""));
  }
  return 2;
}

int parseAndRun(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line, like every other message of the tool.
    printError(e.what());
    return 2;
  } catch (const std::exception& e) {
    printError(e.what());
    return 2;
  }
  return 0;
}

}  // namespace

int runApp(CLI::App& app, int argc, char** argv) {
  // A reader that goes away makes the write fail, reported like any other failed write, rather
  // than ending the program unheard.
  std::signal(SIGPIPE, SIG_IGN);
  CheckedOutput output;
  std::streambuf* const before = std::cout.rdbuf(&output);
  // On a terminal each piece shows as soon as it is written.
  if (::isatty(STDOUT_FILENO)) std::cout.setf(std::ios::unitbuf);
  const int code = afterOutput(output, parseAndRun(app, argc, argv));
  std::cout.rdbuf(before);
  return code;
}

void requireStandardOutput() {
  if (!std::cout.good()) throw CLI::RuntimeError(2);
}

}  // namespace vw::cli
