// A delay ends the resume, and the count starts again at the next one.
void setup() {
  for (int i = 0; i < 150000; i++) { }
  delay(1);
  for (int i = 0; i < 150000; i++) { }
  Serial.println("done");
}
// expect: [delay 1]
// expect: done
