// A loop of costly display calls spends the step budget by their work: it stops at the call that
// spends it, long before 200000 entries.
void loop() {
  for (long i = 0; i < 10000000; i++) {
    display.println("hello");
    display.display();
  }
}
// expect runtime error: Step limit exceeded inside a loop with no delay() — check for an infinite loop.
// expect runtime error line: 6
