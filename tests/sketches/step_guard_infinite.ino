// A loop without delay fails on the 200001st entry into its body.
void loop() { while (true) { } }
// expect runtime error: Step limit exceeded inside a loop with no delay() — check for an infinite loop.
// expect runtime error line: 2
