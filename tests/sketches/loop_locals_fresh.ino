// Locals of loop start afresh on every pass; globals keep their values.
// passes: 3
int g = 0;
int unsetGlobal;
void loop() {
  int n = 0;
  int fresh;
  n++;
  g++;
  Serial.println(g * 10 + n);   // expect: 11
  // expect: 21
  // expect: 31
}
