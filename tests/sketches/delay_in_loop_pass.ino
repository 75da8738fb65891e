// A pass of loop suspends at each delay and continues after it; the next pass starts afresh.
// passes: 2
int pass = 0;
void loop() {
  pass++;
  int local = pass * 100;
  Serial.println(local);
  delay(1000);
  local++;
  Serial.println(local);
}
// expect: 100
// expect: [delay 1000]
// expect: 101
// expect: 200
// expect: [delay 1000]
// expect: 201
