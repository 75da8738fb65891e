// break is not a statement of the language.
void loop() {
  while (true) {
    break;
  }
}
// expect error: Line 4: 'break' is not supported
