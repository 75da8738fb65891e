// Building ever longer texts spends the step budget by the bytes made.
void loop() {
  String s = "";
  while (true) {
    s = s + "hello ";
  }
}
// expect runtime error: Step limit exceeded inside a loop with no delay() — check for an infinite loop.
// expect runtime error line: 5
