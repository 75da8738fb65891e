// constrain, min, max, abs, pow and sqrt work on numbers as Arduino's do.
void setup() {
  Serial.println(constrain(300, 0, 255));
  Serial.println(constrain(-5, 0, 255));
  Serial.println(constrain(7.5, 0, 255));
  Serial.println(min(3, -2));
  Serial.println(max(3, -2));
  Serial.println(max(2.5, 2));
  Serial.println(abs(-3));
  Serial.println(abs(4.25));
  Serial.println(pow(2, 10));
  Serial.println(pow(9, 0.5));
  Serial.println(sqrt(16));
  Serial.println(sqrt(-1));
  int brightness = map(constrain(analogRead(A0) + 2000, 0, 1023), 0, 1023, 0, 255);
  Serial.println(brightness);
}
// expect: 255
// expect: 0
// expect: 7.5
// expect: -2
// expect: 3
// expect: 2.5
// expect: 3
// expect: 4.25
// expect: 1024
// expect: 3
// expect: 4
// expect: NaN
// expect: 255
