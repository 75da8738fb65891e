// The step count is shared by all loops of one resume, nested or in called functions.
int spin(int n) { int k = 0; for (int i = 0; i < n; i++) { k++; } return k; }
void setup() {
  Serial.println(spin(150000));   // expect: 150000
  for (int i = 0; i < 150000; i++) { }
}
// expect runtime error: Step limit exceeded inside a loop with no delay() — check for an infinite loop.
// expect runtime error line: 5
