// Tests of the sketch VM: runtime errors, the step guard's exact count, the safety bounds, activation lifetimes
// and the remainder.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "runtime/sketch_compiler.h"
#include "runtime/standin_board_environment.h"

namespace vw {
namespace {

// A compiled sketch with its environment, resumed as a board would.
class SketchFixture : public testing::Test {
 protected:
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
  // compilation the failure is recorded and the caller gets an empty CompiledSketch.
  CompiledSketch compile(const std::string& text) {
    SketchResult<CompiledSketch> compiled = compileSketch(text, env);
    EXPECT_TRUE(compiled.ok()) << compiled.error().message;
    return compiled.ok() ? std::move(compiled.value()) : CompiledSketch{};
  }

  // Runs setup, then passes of loop, until something fails; returns the failure (or "").
  std::string runUntilFailure(const CompiledSketch& sketch, int passes) {
    SketchActivation setup = sketch.setup.start();
    guard.reset();
    SketchRunResult result = setup.resume(guard);
    for (int pass = 0; pass < passes && result.status != SketchRunStatus::Failed; ++pass) {
      SketchActivation loop = sketch.loop.start();
      do {
        guard.reset();
        result = loop.resume(guard);
      } while (result.status == SketchRunStatus::Suspended);
    }
    return result.status == SketchRunStatus::Failed ? result.message : "";
  }

  // Finds the position of the name in globalNames and reads the same position in globals, so the
  // two lists must run parallel. An unknown name gives the position past the last name, which at()
  // rejects when the lists are equally long. The reference points into the machine, so the sketch
  // must outlive its use.
  const SketchValue& global(const CompiledSketch& sketch, const std::string& name) {
    const auto& names = sketch.machine->globalNames;
    const size_t index = static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    return sketch.machine->globals.at(index);
  }

  // Shared by all sketches a test compiles. gtest builds a new fixture for each test, so the
  // serial log does not carry over from one test to the next.
  StandInBoardEnvironment env;
  // Keeps its count after a resume, which lets a test read how far the run got.
  SketchStepGuard guard;
};

// Every body must compile: these errors appear only when the statement runs. A called value
// without a name is reported by its type, so 5() names 'number' while n() names 'n'.
TEST_F(SketchFixture, RuntimeErrorsStopTheSketch) {
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {"Serial.available();", "'Serial.available' is not a function."},
      {"display.fillCircle(1, 2, 3);", "'display.fillCircle' is not a function."},
      {"int n = 5; n();", "'n' is not a function."},
      {"5();", "'number' is not a function."},
      {"int x; x.y;", "Cannot read 'y' of undefined."},
      {"null.y();", "Cannot read 'y' of null."},
      {"int x; x.y = 1;", "Cannot set 'y' of undefined."},
      {"String s = \"a\"; s.size = 1;", "Cannot set 'size': only members of Serial and display can be assigned."},
      {"OUTPUT++;", "Cannot assign to 'OUTPUT': it is a predefined name."},
  };
  for (const auto& c : cases) {
    const CompiledSketch sketch = compile(std::string("void loop() { ") + c.body + " }");
    EXPECT_EQ(runUntilFailure(sketch, 1), c.message) << c.body;
  }
}

// The guard refuses the 200001st entry into the loop body before n++ runs, so the count reads
// 200001 while n has reached 200000. The count can still be read because runUntilFailure clears it
// before a resume and not after.
TEST_F(SketchFixture, StepGuardFailsOnEntry200001) {
  const CompiledSketch sketch = compile("int n = 0; void loop() { while (true) { n++; } }");
  EXPECT_EQ(runUntilFailure(sketch, 1), STEP_LIMIT_MESSAGE);
  EXPECT_EQ(guard.steps, 200001);
  EXPECT_EQ(global(sketch, "n").asNumber(), 200000);
}

// Costly calls and long runs of code spend the budget by their work: each of these loops stops far
// sooner than 200000 entries, at the same entry and line every time, alike on the stand-in board and
// on a board.
TEST_F(SketchFixture, CostlyWorkSpendsTheBudgetByItsWork) {
  const struct {
    const char* body;
    int most;  // entries at most before the stop
  } cases[] = {
      {"display.println(\"hello\"); display.display();", 2000},
      {"display.fillRect(0, 0, 128, 64, SSD1306_WHITE);", 20000},
      {"display.fillScreen(SSD1306_BLACK);", 20000},
      {"display.drawCircle(64, 32, 4000, 1);", 500},
      {"display.drawLine(-4000, -4000, 4100, 4100, 1); display.drawRect(0, 0, 128, 64, 1);", 2000},
      {"s = s + \"hello \";", 10000},
      {"Serial.println(s + n);", 100000},
      {"digitalWrite(13, n % 2); analogWrite(D5, n % 256); int v = analogRead(A0);", 100000},
      {"x = x + 1; x = x + 1; x = x + 1; x = x + 1; x = x + 1; x = x + 1; x = x + 1; x = x + 1;"
       "x = x + 1; x = x + 1; x = x + 1; x = x + 1; x = x + 1; x = x + 1; x = x + 1; x = x + 1;", 100000},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("int n = 0; long x = 0; String s = \"\";\nvoid loop() {\n  while (true) {\n    ") +
                             c.body + "\n    n++;\n  }\n}\n";
    std::vector<std::pair<double, int>> stops;  // entries, line
    for (int run = 0; run < 2; ++run) {
      StandInBoardEnvironment fresh;
      SketchResult<CompiledSketch> sketch = compileSketch(text, fresh);
      ASSERT_TRUE(sketch.ok()) << sketch.error().message;
      SketchStepGuard own;
      SketchActivation pass = sketch->loop.start();
      const SketchRunResult result = pass.resume(own);
      EXPECT_EQ(result.message, STEP_LIMIT_MESSAGE) << c.body;
      EXPECT_GT(own.spent(), own.budget()) << c.body;
      stops.emplace_back(global(*sketch, "n").asNumber(), result.line);
    }
    EXPECT_EQ(stops[0], stops[1]) << c.body;
    EXPECT_GT(stops[0].first, 0) << c.body;
    EXPECT_LE(stops[0].first, c.most) << c.body;
    EXPECT_GE(stops[0].second, 3) << c.body;
    EXPECT_LE(stops[0].second, 4) << c.body;
  }
}

// The guard is one budget: resumes run under it without a reset spend it together, as the passes of
// one step do.
TEST_F(SketchFixture, OneBudgetBoundsSeveralResumes) {
  const CompiledSketch sketch = compile("int n = 0; void loop() { for (int i = 0; i < 150000; i++) { n++; } }");
  guard.reset();
  SketchActivation first = sketch.loop.start();
  EXPECT_EQ(first.resume(guard).status, SketchRunStatus::Finished);
  SketchActivation second = sketch.loop.start();
  EXPECT_EQ(second.resume(guard).message, STEP_LIMIT_MESSAGE);
  EXPECT_EQ(global(sketch, "n").asNumber(), 200000);
}

// Initializers of globals run while compileSketch is at work, so the endless loop surfaces as a
// compile error, without any activation being started or the fixture's guard being involved.
TEST_F(SketchFixture, StepGuardCountsLoopsOfTopLevelInitializers) {
  SketchResult<CompiledSketch> compiled = compileSketch("int spin() { while (true) { } } int x = spin();", env);
  ASSERT_FALSE(compiled.ok());
  EXPECT_EQ(compiled.error().message, STEP_LIMIT_MESSAGE);
}

// Checks the limit from both sides. The call depth(998) nests 999 calls, for n from 998 down to 0;
// with loop itself that makes 1000 levels, which still fits.
TEST_F(SketchFixture, UnboundedRecursionEndsAtTheCallDepth) {
  const CompiledSketch deep = compile("int f(int n) { return f(n + 1); } void loop() { f(0); }");
  EXPECT_EQ(runUntilFailure(deep, 1), "Too much recursion: more than 1000 nested calls.");
  const CompiledSketch fits = compile(
      "int depth(int n) { if (n == 0) return 0; return 1 + depth(n - 1); }"
      "void loop() { Serial.println(depth(998)); }");
  EXPECT_EQ(runUntilFailure(fits, 1), "");
  EXPECT_EQ(env.serialLog.back(), "998");
}

// The text doubles on each pass, from 1 character to 2^20 after 20 passes. Pass 21 fails while
// building 2^21 characters, before the assignment and before n++, so both globals keep their
// values from pass 20.
TEST_F(SketchFixture, TextsStopAtOneMebibyte) {
  const CompiledSketch sketch = compile("String s = \"x\"; int n = 0; void loop() { s = s + s; n++; }");
  EXPECT_EQ(runUntilFailure(sketch, 100), "Text too long: a text may hold at most 1048576 characters.");
  EXPECT_EQ(global(sketch, "n").asNumber(), 20);  // 2^20 characters is still allowed
  EXPECT_EQ(global(sketch, "s").textView().size(), 1u << 20);
}

// Setup doubles the text 19 times to 2^19 characters, half the limit for a single text. Each level
// of hold keeps its own slightly longer copy, so at a byte a character about 128 levels fill 64
// MiB. That comes before the 200 levels asked for, and well before the call depth limit.
TEST_F(SketchFixture, MemoryPerSketchIsBounded) {
  const CompiledSketch sketch = compile(
      "String big = \"x\";\n"
      "void hold(String t, int n) { if (n > 0) hold(t + \"y\", n - 1); }\n"
      "void setup() { for (int i = 0; i < 19; i++) { big = big + big; } }\n"
      "void loop() { hold(big, 200); }");
  EXPECT_EQ(runUntilFailure(sketch, 1), "Out of memory: the sketch would hold more than 64 MiB.");
}

TEST_F(SketchFixture, TextBuiltInOneResumeSpendsTheBudget) {
  const CompiledSketch sketch = compile(
      "String big = \"x\"; int n = 0;\n"
      "void setup() { for (int i = 0; i < 19; i++) { big = big + big; } }\n"
      "void loop() { for (int i = 0; i < 100000; i++) { String t = big + i; n++; } }");
  EXPECT_EQ(runUntilFailure(sketch, 1), STEP_LIMIT_MESSAGE);
  // Each text of half a mebibyte is worth 2^19 / TEXT_BYTES_PER_UNIT units.
  const double most = static_cast<double>(guard.budget() / textUnits(1 << 19));
  EXPECT_LE(global(sketch, "n").asNumber(), most);
  EXPECT_GE(global(sketch, "n").asNumber(), most - 5);
}

TEST_F(SketchFixture, RunawayRecursionWithoutLoopsSpendsTheBudget) {
  const CompiledSketch sketch =
      compile("int f(int n) { if (n == 0) return 0; return f(n - 1) + f(n - 1); } void loop() { f(60); }");
  EXPECT_EQ(runUntilFailure(sketch, 1), STEP_LIMIT_MESSAGE);
  EXPECT_EQ(guard.steps, 0);
  EXPECT_GT(guard.instructions, guard.budget());
}

// Resuming a finished activation reports Finished again without running the body a second time,
// which is why n stays at 1.
TEST_F(SketchFixture, EndedActivationsRepeatTheirOutcome) {
  const CompiledSketch sketch = compile("int n = 0; void loop() { n++; }");
  SketchActivation pass = sketch.loop.start();
  EXPECT_EQ(pass.resume(guard).status, SketchRunStatus::Finished);
  EXPECT_EQ(pass.resume(guard).status, SketchRunStatus::Finished);
  EXPECT_EQ(global(sketch, "n").asNumber(), 1);
  EXPECT_EQ(sketch.setup.start().resume(guard).status, SketchRunStatus::Finished);  // no setup: empty routine
}

TEST_F(SketchFixture, UnknownInstructionFailsTheRun) {
  // Only a fault of the compiler could emit one: the run stops with an error
  // instead of reading on from the next word.
  CompiledSketch sketch = compile("void loop() { Serial.println(1); }");
  // The loop handle holds an index into the machine's functions; the sketch is not const here so
  // that its code can be changed before a pass starts.
  auto& code = sketch.machine->functions[static_cast<size_t>(sketch.loop.function)].code;
  // Placed in front, this is the first word the run reads. The words behind it move up by one,
  // which does no harm because the run ends before reaching them.
  code.insert(code.begin(), static_cast<std::uint32_t>(OPCODE_COUNT) + 7);
  SketchActivation pass = sketch.loop.start();
  const SketchRunResult result = pass.resume(guard);
  EXPECT_EQ(result.status, SketchRunStatus::Failed);
  EXPECT_EQ(result.message, "Internal error: unknown instruction " + std::to_string(OPCODE_COUNT + 7) + ".");
  // Shows that the println behind the bad word did not run.
  EXPECT_TRUE(env.serialLog.empty());
}

TEST_F(SketchFixture, DroppedActivationsGiveBackTheirMemory) {
  const CompiledSketch sketch = compile(
      "String s = \"abc\";\n"
      "void loop() { String t = s + millis(); Motor m; delay(5); Serial.println(t); }");
  // Taken after compiling, so the global s counts in both readings and the comparison covers just
  // what the pass allocates.
  const size_t before = sketch.machine->heap.liveBytes;
  {
    SketchActivation pass = sketch.loop.start();
    EXPECT_EQ(pass.resume(guard).status, SketchRunStatus::Suspended);
    // Without this check the test could pass with a sketch that held no memory while suspended.
    EXPECT_GT(sketch.machine->heap.liveBytes, before);
  }  // dropped while suspended, as a board reset does
  EXPECT_EQ(sketch.machine->heap.liveBytes, before);
}

TEST_F(SketchFixture, ActivationOutlivesItsCompiledSketch) {
  // The lambda destroys the compiled sketch on return while the activation is suspended in its
  // delay. The activation must therefore keep alive by itself the code and the text t that its
  // next resume needs; env belongs to the fixture and is still there.
  SketchActivation pass = [&] {
    const CompiledSketch sketch = compile("void loop() { String t = \"a\" + 1; delay(1); Serial.println(t); }");
    SketchActivation activation = sketch.loop.start();
    EXPECT_EQ(activation.resume(guard).status, SketchRunStatus::Suspended);
    return activation;
  }();
  EXPECT_EQ(pass.resume(guard).status, SketchRunStatus::Finished);
  EXPECT_EQ(env.serialLog.back(), "a1");
}

// The variables d and i must survive each delay, although every pass nests its calls deeper than
// the one before. The passes print 40 + 0, 60 + 1 and 80 + 2. Three resumes end in a delay and the
// fourth finishes the pass.
TEST_F(SketchFixture, DeepCallsBetweenSuspensionsKeepTheLoopState) {
  const CompiledSketch sketch = compile(
      "int depth(int n) { if (n < 1) return 0; return 1 + depth(n - 1); }\n"
      "void loop() { for (int i = 0; i < 3; i++) { int d = depth(40 + i * 20); delay(1); Serial.println(d + i); } }");
  SketchActivation pass = sketch.loop.start();
  int suspensions = 0;
  while (pass.resume(guard).status == SketchRunStatus::Suspended) ++suspensions;
  EXPECT_EQ(suspensions, 3);
  EXPECT_EQ(env.serialLog, (std::vector<std::string>{"40", "61", "82"}));
}

// The remainder must give exactly what fmod gives, sign of zero included.
TEST(SketchRemainder, MatchesFmodBitForBit) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double denormal = std::numeric_limits<double>::denorm_min();
  // Holds the edges of the number range: both zeros, infinities, NaN, the smallest denormal, the
  // neighbours of 3, and numbers too large to have a fractional part.
  const std::vector<double> special = {0.0, -0.0, 1.0, -1.0, 0.5, 2.5, -2.5, 0.1, 0.3, 1.1, 5.5, 7.0, -7.0,
                                       3.0000000000000004, 2.9999999999999996, 1e-300, 1e300, 0x1p500, 0x1p-500,
                                       9007199254740993.0, 4503599627370496.5, 1e16, -1e16, denormal, inf, -inf, nan};
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937_64 random(16);
  std::vector<double> values = special;
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-60, 60);
  // Spreads the magnitudes over some 120 powers of two, so that quotients range from tiny to huge.
  for (int k = 0; k < 400; ++k) values.push_back(std::ldexp(unit(random), exponent(random)));
  for (int k = 0; k < 100; ++k) values.push_back(std::round(unit(random) * 1000) / 8);  // whole and eighths
  for (int k = 0; k < 50; ++k) {  // near whole multiples of 1.1, where x / y rounds to the next whole number
    const double multiple = 1.1 * std::round(unit(random) * 1e6);
    // The two neighbouring doubles lie just above and just below the multiple, where a quotient
    // rounded the wrong way would give a remainder near 1.1 instead of near 0, or the reverse.
    values.insert(values.end(), {multiple, std::nextafter(multiple, inf), std::nextafter(multiple, -inf)});
  }
  int compared = 0;
  for (const double x : values) {
    for (const double y : values) {
      const double expected = std::fmod(x, y);
      const double got = sketchRemainder(x, y);
      // The bits of a NaN are not fixed, so here it is enough that both results are NaN. This
      // covers an infinite x, a zero y and a NaN on either side.
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << x << " % " << y;
      } else {
        // Compares bits because == takes 0.0 and -0.0 as equal: -7 % 7 must give -0.0. ASSERT ends
        // the test at the first difference instead of reporting thousands.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
            << std::hexfloat << x << " % " << y << " gave " << got << ", not " << expected;
      }
      ++compared;
    }
  }
  // The 27 special and 650 generated values make 677 * 677 = 458329 pairs; a list that shrank by
  // accident would show here.
  EXPECT_GT(compared, 400000);
}

}  // namespace
}  // namespace vw
