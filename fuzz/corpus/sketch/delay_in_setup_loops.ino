// delay() in setup suspends inside nested loops and resumes with every counter intact.
void setup() {
  int total = 0;
  for (int i = 0; i < 2; i++) {
    int j = 0;
    while (j < 2) {
      total = total + 1;
      Serial.println(i * 10 + j);
      delay(1000);
      j++;
    }
  }
  Serial.println(total);
}
// expect: 0
// expect: [delay 1000]
// expect: 1
// expect: [delay 1000]
// expect: 10
// expect: [delay 1000]
// expect: 11
// expect: [delay 1000]
// expect: 4
