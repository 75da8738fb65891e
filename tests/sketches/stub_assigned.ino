// An undeclared name that is assigned behaves as an ordinary global from then on.
// passes: 2
void setup() { count = 10; }
void loop() {
  count = count + 1;
  Serial.println(count);
}
// expect: 11
// expect: 12
