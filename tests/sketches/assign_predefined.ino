// Assigning to a predefined name fails when reached.
void setup() {
  Serial.println("before");     // expect: before
  HIGH = 0;
}
// expect runtime error: Cannot assign to 'HIGH': it is a predefined name.
// expect runtime error line: 4
