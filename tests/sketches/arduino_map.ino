// map works in Arduino's long arithmetic: the arguments lose their fractions and the division truncates.
void setup() {
  Serial.println(map(512, 0, 1023, 0, 255));
  Serial.println(map(1023, 0, 1023, 0, 255));
  Serial.println(map(1, 0, 1023, 0, 255));
  Serial.println(map(-1, 0, 1023, 0, 255));
  Serial.println(map(300, 0, 1023, 255, 0));
  Serial.println(map(2000, 0, 1023, 0, 255));
  Serial.println(map(50.9, 0, 100.7, 0, 10));
  Serial.println(map(5, 3, 3, 0, 10));
  Serial.println(map(100000, 0, 10, 0, 100000));
}
// expect: 127
// expect: 255
// expect: 0
// expect: 0
// expect: 181
// expect: 498
// expect: 5
// expect: -1
// expect: 141006540
