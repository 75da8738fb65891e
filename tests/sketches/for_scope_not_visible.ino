// A for loop's variable is not visible after the loop when no global has its name.
void setup() {
  for (int j = 0; j < 1; j++) { }
  Serial.println("after");      // expect: after
  Serial.println(j);
}
// expect runtime error: 'j' is not declared in this scope.
// expect runtime error line: 5
